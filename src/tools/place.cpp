/*
 * Turns the written form of a place into steps through the open guide, and parts back into text. A
 * colon with digits may belong to a name, so one text can have several readings; ResolvePlaceText
 * tries them, longest place first, and takes the first that resolves. For each one Walker matches
 * part after part against menu titles, items, lines or Related Topics, reading every entry it
 * reaches into the engine. The guide must be open, its menus loaded and the code page set before
 * resolving, since parts are compared as text decoded in that page.
 */
#include "tools/place.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "document/document_engine.h"
#include "document/entry_text.h"
#include "document/entry_window.h"
#include "document/help_format.h"
#include "document/reader.h"
#include "platform/ascii.h"

namespace qx {
namespace {

// Record types as OpenRecord returns them; any other value counts as no entry.
constexpr std::uint16_t ShortType = 0;
constexpr std::uint16_t LongType = 1;
// A line number has at most this many digits: more is no line number but part of a name.
constexpr std::size_t MaxLineDigits = 5;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Past this test a character other than a space exists, so find_last_not_of below finds one too.
  // Tabs are not cut.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A blank place has no parts at all, but nothing between two separators gives an empty part, so
// the parts behind it keep their index.
std::vector<std::string> SplitParts(std::string_view place) {
  std::vector<std::string> parts;
  if (Trim(place).empty()) return parts;
  for (;;) {
    const std::size_t at = place.find(PlaceSeparator);
    parts.emplace_back(Trim(place.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    place.remove_prefix(at + PlaceSeparator.size());
  }
}

// The value of the digits of a line number, or 0 when they are not one.
int LineNumberIn(std::string_view digits) {
  // The digit limit keeps the value at 99999 or below, so it cannot overflow. "0" gives 0 as well
  // and so is no line number; "007" is 7.
  if (digits.empty() || digits.size() > MaxLineDigits) return 0;
  int value = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool EndsWithGuideExtension(std::string_view name) {
  constexpr std::string_view Extension = ".ng";
  // A name must stand before the extension: ".ng" alone is no file.
  if (name.size() <= Extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - Extension.size());
  return std::equal(tail.begin(), tail.end(), Extension.begin(),
                    [](char a, char b) { return LowerAscii(a) == b; });
}

ParsedPlace Reading(std::string_view place, int line, std::string_view text) {
  ParsedPlace parsed;
  parsed.parts = SplitParts(place);
  parsed.line = line;
  parsed.text = std::string(Trim(text));
  return parsed;
}

// Where the ":N:" of a --find line might be: the positions of each ':' that starts one, the
// first few only (each is a reading to resolve, and a text of many would cost without end).
std::vector<std::size_t> LineMarks(std::string_view text) {
  constexpr std::size_t MaxMarks = 16;
  std::vector<std::size_t> marks;
  for (std::size_t at = text.find(':'); at != std::string_view::npos && marks.size() < MaxMarks;
       at = text.find(':', at + 1)) {
    // The ':' that closes one mark may open the next: "a:1:2:b" has marks at 1 and 3. Once no
    // further ':' follows, no later mark can be closed either.
    const std::size_t end = text.find(':', at + 1);
    if (end == std::string_view::npos) break;
    if (LineNumberIn(text.substr(at + 1, end - at - 1)) > 0) marks.push_back(at);
  }
  return marks;
}

// The line of a ":N" that ends text, and where its ':' is.
std::optional<std::pair<std::size_t, int>> TrailingLine(std::string_view text) {
  const std::size_t at = text.rfind(':');
  if (at == std::string_view::npos) return std::nullopt;
  const int line = LineNumberIn(text.substr(at + 1));
  if (line == 0) return std::nullopt;
  return std::pair{at, line};
}

// A place without a file: the first ":N:" ends it, else a ":N" at its end gives the line.
ParsedPlace ParseBody(std::string_view text) {
  const std::vector<std::size_t> marks = LineMarks(text);
  if (!marks.empty()) {
    const std::size_t at = marks.front();
    const std::size_t end = text.find(':', at + 1);
    return Reading(text.substr(0, at), LineNumberIn(text.substr(at + 1, end - at - 1)),
                   text.substr(end + 1));
  }
  if (const auto trailing = TrailingLine(text)) {
    return Reading(text.substr(0, trailing->first), trailing->second, {});
  }
  return Reading(text, 0, {});
}

// ---------------------------------------------------------------- matching

// Exact, then folded as Text Search folds; last, a part that is only the first column of a
// line ("chmod" for "chmod    Change permissions"), as a user types a keyword.
enum class Compare : std::uint8_t { Exact, Folded, FirstColumn };

bool FoldedEqual(std::string_view a, std::string_view b) {
  // Both ends are given, so texts of different length are unequal and neither is read past its
  // end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool Same(std::string_view text, std::string_view part, Compare compare) {
  switch (compare) {
    case Compare::Exact:
      return text == part;
    case Compare::Folded:
      return FoldedEqual(text, part);
    case Compare::FirstColumn:
      // The size test must come before text[part.size()]. The space behind the part makes it a
      // whole word, so "ch" does not match "chmod  Change"; an empty part would match any line
      // that starts with a space.
      return !part.empty() && text.size() > part.size() && text[part.size()] == ' ' &&
             FoldedEqual(text.substr(0, part.size()), part);
  }
  return false;
}

// The first of the texts equal to the part, exactly and then folded, that accept takes; -1.
template <typename Accept>
int FirstMatch(const std::vector<std::string>& texts, std::string_view part, Accept accept) {
  // The kind of comparison is the outer loop, so a better match further down wins: for "copy", the
  // texts "COPY" and "copy" give 1. accept runs only on texts that match, and when it refuses one
  // the search goes on, so a heading that leads nowhere does not hide a later line of the same
  // text.
  for (const Compare compare : {Compare::Exact, Compare::Folded, Compare::FirstColumn}) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (Same(texts[i], part, compare) && accept(static_cast<int>(i))) return static_cast<int>(i);
    }
  }
  return -1;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::vector<std::string> MenuTitles(const DocumentEngine& engine) {
  std::vector<std::string> titles;
  // Titles are stored from slot 1, so index i of the result is slot i + 1.
  for (std::size_t slot = 1; slot <= engine.menus.menuCount; ++slot)
    titles.push_back(PartText(engine.settings.codePage, engine.menus.menuTitles[slot].data()));
  return titles;
}

std::vector<std::string> ItemTexts(DocumentEngine& engine, int slot) {
  // A slot counts from 1, but LoadMenuItems and itemTargets count menus from 0. lastItem goes by
  // slot and is the index of the last item, hence the <= below.
  LoadMenuItems(engine, slot - 1);
  std::vector<std::string> items;
  for (int i = 0; i <= engine.menus.lastItem[static_cast<std::size_t>(slot)]; ++i)
    items.push_back(PartText(engine.settings.codePage,
                             engine.menuItems.itemTexts[static_cast<std::size_t>(i)].data()));
  return items;
}

// The record at offset read as the current entry: its type, 0xFFFF when none lies there.
std::uint16_t ReadEntry(DocumentEngine& engine, std::uint32_t offset) {
  // The Related Topics as the file holds them, without a PREVIOUS ENTRY row.
  engine.related.previousEntryPresent = false;
  const std::uint16_t type = OpenRecord(engine, offset);
  if (type == ShortType) ReadShortEntry(engine);
  if (type == LongType) ReadLongEntry(engine);
  return type == ShortType || type == LongType ? type : 0xFFFF;
}

bool IsEntry(DocumentEngine& engine, std::uint32_t offset) {
  // NoLink is ruled out before it could be taken for an offset. The record is opened but its entry
  // is not read.
  if (offset == NoLink) return false;
  const std::uint16_t type = OpenRecord(engine, offset);
  return type == ShortType || type == LongType;
}

// The target of a line of the short entry at offset, whatever the reads since moved.
std::uint32_t LineTarget(DocumentEngine& engine, std::uint32_t shortEntry, int line) {
  // ReadItemTarget is given no entry, only a line, so the short entry it belongs to is set before
  // each call.
  engine.entry.entryOffset = shortEntry;
  return ReadItemTarget(engine, line);
}

// The state of one resolution. Each step matches one part, notes it in result.walk and, through
// Reach, leaves the engine on the entry in which the next part is looked up. A step that returns
// false has already filled in the failure through Fail, so callers just pass the false on.
struct Walker {
  DocumentEngine& engine;
  std::span<const std::string> parts;
  PlaceResolution result;

  bool Fail(std::size_t part, std::string reason) {
    result.found = false;
    result.failedPart = part;
    // An index past the last part is allowed and leaves failedText empty: no menu was named, or
    // the parts were found but the line was not.
    result.failedText = part < parts.size() ? parts[part] : std::string{};
    result.reason = std::move(reason);
    return false;
  }

  // Reads the entry a step reached; false when none lies there.
  bool Reach(std::size_t part, std::uint32_t offset) {
    // The entry is read in full here, because the next step needs its lines or its Related Topics.
    const std::uint16_t type = ReadEntry(engine, offset);
    if (type == 0xFFFF) return Fail(part, Quoted(parts[part]) + " leads to no entry");
    result.entry = offset;
    result.longEntry = type == LongType;
    result.lineCount = engine.entry.lineCount;
    return true;
  }

  bool Menu(int& slot) {
    const int match = FirstMatch(MenuTitles(engine), parts[0], [](int) { return true; });
    if (match < 0) return Fail(0, "no menu " + Quoted(parts[0]));
    slot = match + 1;
    result.walk.slot = slot;
    return true;
  }

  bool Item(int slot) {
    const auto& targets = engine.menus.itemTargets[static_cast<std::size_t>(slot - 1)];
    const int match = FirstMatch(ItemTexts(engine, slot), parts[1], [&](int i) {
      // Items that lead to no entry are passed over, so the match is one that Reach can go on
      // from.
      return IsEntry(engine, targets[static_cast<std::size_t>(i)]);
    });
    if (match < 0)
      return Fail(1, "no item " + Quoted(parts[1]) + " in the menu " + Quoted(parts[0]));
    result.walk.item = match;
    return Reach(1, targets[static_cast<std::size_t>(match)]);
  }

  // A part after a long entry: one of its Related Topics.
  bool Topic(std::size_t part, const std::string& shown) {
    const RelatedTopics& related = engine.related;
    std::vector<std::string> topics;
    std::vector<std::uint32_t> targets;
    for (int i = 0; i < related.relatedCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      topics.push_back(PartText(engine.settings.codePage, related.relatedTexts[k].data()));
      targets.push_back(related.relatedTargets[k]);
    }
    const int match = FirstMatch(topics, parts[part], [&](int i) {
      return IsEntry(engine, targets[static_cast<std::size_t>(i)]);
    });
    if (match < 0) return Fail(part, "no Related Topic " + Quoted(parts[part]) + " in " + shown);
    // The index counts the Related Topics alone, from 0, since ReadEntry turned the PREVIOUS ENTRY
    // row off.
    result.walk.steps.push_back({StepKind::RelatedTopic, match});
    return Reach(part, targets[static_cast<std::size_t>(match)]);
  }

  bool Line(std::size_t part) {
    // Part 0 gets here only in a guide without menus, where no earlier part names the entry.
    const std::string shown = part == 0 ? "the first entry" : Quoted(parts[part - 1]);
    if (result.longEntry) return Topic(part, shown);
    const std::uint32_t here = result.entry;
    // The texts are all taken before matching starts, because testing a match opens other records.
    const std::vector<std::string> lines = EntryLineTexts(engine);
    const int match = FirstMatch(
        lines, parts[part], [&](int i) { return IsEntry(engine, LineTarget(engine, here, i)); });
    if (match < 0) return Fail(part, "no line " + Quoted(parts[part]) + " in " + shown);
    result.walk.steps.push_back({StepKind::Line, match});
    return Reach(part, LineTarget(engine, here, match));
  }

  // The starting entry of a guide without menus, as the viewer shows it first.
  bool Start() {
    // With no menus, the first target of the first menu's row holds the starting entry.
    const std::uint16_t type = ReadEntry(engine, engine.menus.itemTargets[0][0]);
    if (type == 0xFFFF) return Fail(0, "the guide has no first entry");
    result.entry = engine.menus.itemTargets[0][0];
    result.longEntry = type == LongType;
    result.lineCount = engine.entry.lineCount;
    return true;
  }

  // In a guide with menus the first two parts are the title and the item, so "Files > chmod >
  // Examples" goes through Menu, Item and then Line for part 2. Without menus part 0 is already a
  // line of the first entry, and no parts at all mean that entry itself.
  bool Walk() {
    std::size_t next = 0;
    if (engine.menus.menuCount == 0) {
      if (!Start()) return false;
    } else {
      if (parts.empty()) return Fail(0, "no menu named");
      int slot = 0;
      if (!Menu(slot)) return false;
      if (parts.size() == 1) return MenuItself(slot);
      if (!Item(slot)) return false;
      next = 2;
    }
    for (; next < parts.size(); ++next) {
      if (!Line(next)) return false;
    }
    return true;
  }

  // "Title:N": the menu pulled down at item N.
  bool MenuItself(int slot) {
    result.walk.pullDownOnly = true;
    // The item count stands in for the line count, so that ResolvePlace checks N the same way for
    // menus and entries: a last index of 4 allows 1 to 5.
    result.lineCount = engine.menus.lastItem[static_cast<std::size_t>(slot)] + 1;
    result.entry = engine.menus.itemTargets[static_cast<std::size_t>(slot - 1)][0];
    return true;
  }
};

}  // namespace

std::string FormatPlace(std::span<const std::string> parts, int line) {
  std::string place;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) place += PlaceSeparator;
    place += parts[i];
  }
  if (line > 0) place += ":" + std::to_string(line);
  return place;
}

ParsedPlace ParsePlace(std::string_view text) {
  std::string file;
  // Text before the first ':' is a file only if it ends in the guide extension and holds no
  // separator. So "dos.ng:Files > copy:3" has the file "dos.ng", but in "copy:3" the name stays a
  // part.
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos &&
      text.substr(0, colon).find(PlaceSeparator) == std::string_view::npos &&
      EndsWithGuideExtension(text.substr(0, colon))) {
    file = std::string(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  ParsedPlace parsed = ParseBody(text);
  parsed.file = std::move(file);
  return parsed;
}

std::vector<ParsedPlace> PlaceReadings(std::string_view text) {
  std::vector<ParsedPlace> readings;
  readings.push_back(Reading(text, 0, {}));
  if (const auto trailing = TrailingLine(text))
    readings.push_back(Reading(text.substr(0, trailing->first), trailing->second, {}));
  std::vector<std::size_t> marks = LineMarks(text);
  std::reverse(marks.begin(), marks.end());
  for (const std::size_t at : marks) {
    const std::size_t end = text.find(':', at + 1);
    readings.push_back(Reading(text.substr(0, at), LineNumberIn(text.substr(at + 1, end - at - 1)),
                               text.substr(end + 1)));
  }
  // Longest place first: where a name holds ":digits", the longest parts that resolve win.
  std::stable_sort(readings.begin(), readings.end(),
                   [](const ParsedPlace& a, const ParsedPlace& b) {
                     // Measured without line and text, so only the parts count. Readings of equal
                     // size keep the order in which they were added.
                     return FormatPlace(a.parts, 0).size() > FormatPlace(b.parts, 0).size();
                   });
  return readings;
}

std::vector<std::string> EntryLineTexts(DocumentEngine& engine) {
  std::vector<std::string> lines;
  const Entry& entry = engine.entry;
  for (int i = 0; i < entry.lineCount; ++i) {
    // Reading one line at a time puts its bytes at the start of the buffer.
    ReadLineChunk(engine, i, i);
    // A file that ends early gives fewer bytes than the line's length; only those read are taken.
    const std::size_t length = std::min(LineLength(entry, i), engine.readBuffer.valid);
    lines.push_back(
        PartText(engine.settings.codePage, std::span(engine.readBuffer.bytes).first(length)));
  }
  return lines;
}

PlaceResolution ResolvePlace(DocumentEngine& engine, std::span<const std::string> parts, int line) {
  Walker walker{engine, parts, {}};
  if (!walker.Walk()) return walker.result;
  PlaceResolution& result = walker.result;
  const int wanted = std::max(line, 1);
  if (wanted > result.lineCount) {
    const std::string what = result.walk.pullDownOnly ? " items" : " lines";
    // The index behind the last part says that the line failed, not a part. Fail writes to
    // walker.result, which result refers to, so the reason is in what is returned.
    walker.Fail(parts.size(), "no line " + std::to_string(wanted) + ": " +
                                  (parts.empty() ? "the first entry" : Quoted(parts.back())) +
                                  " has " + std::to_string(result.lineCount) + what);
    return result;
  }
  if (result.walk.pullDownOnly) {
    result.walk.item = wanted - 1;
  } else {
    result.walk.line = wanted - 1;
  }
  result.found = true;
  return result;
}

PlaceResolution ResolvePlaceText(DocumentEngine& engine, std::string_view text) {
  for (const ParsedPlace& reading : PlaceReadings(text)) {
    PlaceResolution resolution = ResolvePlace(engine, reading.parts, reading.line);
    if (resolution.found) return resolution;
  }
  // No reading resolved, so the plain one is resolved once more for its reason: the message then
  // speaks of the place as ParseBody splits it and not of whichever reading was tried last.
  const ParsedPlace parsed = ParseBody(text);
  return ResolvePlace(engine, parsed.parts, parsed.line);
}

}  // namespace qx
