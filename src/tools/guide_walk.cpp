#include "tools/guide_walk.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_set>
#include <vector>

#include "document/document_engine.h"
#include "document/entry_text.h"
#include "document/entry_window.h"
#include "document/help_format.h"
#include "document/reader.h"
#include "platform/cp437.h"
#include "tools/place.h"

namespace qx {
namespace {

constexpr std::uint16_t ShortType = 0;
constexpr std::uint16_t LongType = 1;

// One entry as read: its lines in one buffer, each line a view into it.
struct EntryRead {
  EntryKind kind = EntryKind::Long;
  std::uint32_t offset = 0;
  std::string data;
  std::vector<std::size_t> starts;  // of each line in data; lines end at their NUL
  std::vector<std::string_view> lines;
  std::vector<std::uint32_t> targets;
  std::vector<RelatedLink> related;
  std::vector<std::size_t> chunkOffsets;  // of the lines of one chunk read

  void Clear(EntryKind k, std::uint32_t at) {
    kind = k;
    offset = at;
    data.clear();
    starts.clear();
    lines.clear();
    targets.clear();
    related.clear();
  }
  void AddLine(std::string_view bytes) {
    starts.push_back(data.size());
    data.append(bytes.substr(0, bytes.find('\0')));
    data.push_back('\0');
  }
  // Lines that lie one behind the other in bytes, at the offsets given from its start: taken
  // in one copy, each cut at its NUL when the views are made.
  void AddLines(std::string_view bytes, std::span<const std::size_t> offsets) {
    const std::size_t base = data.size();
    data.append(bytes);
    data.push_back('\0');  // the last line ends here at the latest
    for (const std::size_t at : offsets)
      starts.push_back(base + at);
  }
  // The views, once data no longer grows: each line up to its NUL, within its own bytes.
  void Seal() {
    lines.clear();
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : data.size();
      const std::string_view bytes(data.data() + starts[i], end - starts[i]);
      lines.push_back(bytes.substr(0, bytes.find('\0')));
    }
  }
};

// The lines of the current entry, read in chunks as the drawing reads them.
void ReadLines(DocumentEngine& engine, EntryRead& into) {
  const Entry& entry = engine.entry;
  const int n = entry.lineCount;
  int line = 0;
  while (line < n) {
    const int first = line;
    line = ReadLineChunk(engine, first, n - 1);
    const auto bytes =
        std::span<const std::uint8_t>(engine.readBuffer.bytes).first(engine.readBuffer.valid);
    // The lines whose bytes the chunk holds (the first always, cut or not), in one copy.
    std::vector<std::size_t>& offsets = into.chunkOffsets;
    offsets.clear();
    std::size_t start = 0;
    for (int i = first; i < line && start < bytes.size(); ++i) {
      offsets.push_back(start);
      start += LineLength(entry, i);
    }
    into.AddLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  offsets);
    // Lines past the bytes the file gave are empty.
    for (int i = first + static_cast<int>(offsets.size()); i < line; ++i)
      into.AddLine({});
  }
}

// Reads the record at offset as an entry; false when the file holds no entry there.
bool ReadEntry(DocumentEngine& engine, std::uint32_t offset, EntryRead& into) {
  const std::uint16_t type = OpenRecord(engine, offset);
  if (type == ShortType) {
    ReadShortEntry(engine);
    into.Clear(EntryKind::Short, offset);
    engine.entry.viewMode = ViewMode::ShortMode;
  } else if (type == LongType) {
    // The PREVIOUS ENTRY row belongs to the viewer's way back, not to the entry.
    engine.related.previousEntryPresent = false;
    ReadLongEntry(engine);
    into.Clear(EntryKind::Long, offset);
    engine.entry.viewMode = ViewMode::LongMode;
  } else {
    return false;
  }
  if (into.kind == EntryKind::Long) {
    const RelatedTopics& related = engine.related;
    for (int i = 0; i < related.relatedCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      into.related.push_back({related.relatedTexts[k].data(), related.relatedTargets[k]});
    }
  }
  ReadLines(engine, into);
  if (into.kind == EntryKind::Short) {
    for (int i = 0; i < engine.entry.lineCount; ++i) {
      engine.entry.entryOffset = offset;
      into.targets.push_back(ReadItemTarget(engine, i));
    }
  }
  into.Seal();
  return true;
}

// An entry still to be entered, and the place it is reached by.
struct Pending {
  std::uint32_t offset = 0;
  std::vector<std::string> parts;
};

struct Walker {
  DocumentEngine& engine;
  const EntryVisitor& visit;
  WalkReport report;
  std::unordered_set<std::uint32_t> seen;
  // The entries reached only by Related Topics, in the order they were met.
  std::deque<Pending> related;
  EntryRead read;

  bool Hand(const EntryRead& entry, std::span<const std::string> parts) {
    WalkedEntry walked;
    walked.kind = entry.kind;
    walked.offset = entry.offset;
    walked.parts = parts;
    walked.lines = entry.lines;
    walked.text = entry.data;
    walked.targets = entry.targets;
    walked.related = entry.related;
    ++report.entries;
    if (visit(walked)) return true;
    report.stopped = true;
    return false;
  }

  // Enters the entry at start and, depth first, every entry its lines lead to that has not
  // been seen. Short entries pending are kept on a stack of their own: the depth of a guide
  // is outside data.
  bool Enter(Pending start) {
    std::vector<Pending> stack;
    stack.push_back(std::move(start));
    while (!stack.empty()) {
      Pending here = std::move(stack.back());
      stack.pop_back();
      if (!ReadEntry(engine, here.offset, read)) {
        ++report.brokenLinks;
        continue;
      }
      if (!Hand(read, here.parts)) return false;
      for (const RelatedLink& link : read.related) {
        std::vector<std::string> parts = here.parts;
        parts.push_back(PartText(engine.settings.codePage, link.text));
        related.push_back({link.target, std::move(parts)});
      }
      // Pushed last first, so that the first line's entry comes out first.
      for (std::size_t i = read.targets.size(); i-- > 0;) {
        const std::uint32_t target = read.targets[i];
        if (target == NoLink || !seen.insert(target).second) continue;
        std::vector<std::string> parts = here.parts;
        parts.push_back(PartText(engine.settings.codePage, read.lines[i]));
        stack.push_back({target, std::move(parts)});
      }
    }
    return true;
  }

  bool WalkMenu(int menu) {
    LoadMenuItems(engine, menu);
    const auto k = static_cast<std::size_t>(menu);
    EntryRead items;
    items.Clear(EntryKind::Menu, static_cast<std::uint32_t>(
                                     static_cast<std::int32_t>(engine.menus.menuRecordOffset[k])));
    const int last = engine.menus.lastItem[k + 1];
    for (int i = 0; i <= last; ++i) {
      const auto item = static_cast<std::size_t>(i);
      items.AddLine(engine.menuItems.itemTexts[item].data());
      items.targets.push_back(engine.menus.itemTargets[k][item]);
    }
    items.Seal();
    const std::vector<std::string> title{
        PartText(engine.settings.codePage, engine.menus.menuTitles[k + 1].data())};
    if (!Hand(items, title)) return false;
    for (std::size_t i = 0; i < items.targets.size(); ++i) {
      const std::uint32_t target = items.targets[i];
      if (target == NoLink || !seen.insert(target).second) continue;
      std::vector<std::string> parts = title;
      parts.push_back(PartText(engine.settings.codePage, items.lines[i]));
      if (!Enter({target, std::move(parts)})) return false;
    }
    return true;
  }

  // From one place: the entry (or menu) and what its lines lead to, not what Related Topics
  // lead to beside it.
  void RunFrom(const WalkStart& start) {
    if (start.menu >= 0) {
      if (start.menu < engine.menus.menuCount) WalkMenu(start.menu);
    } else {
      seen.insert(start.entry);
      Enter({start.entry, start.parts});
    }
  }

  void Run() {
    const int menus = engine.menus.menuCount;
    if (menus == 0) {
      // A guide without menus opens at its first record.
      seen.insert(FirstRecordOffset);
      if (!Enter({FirstRecordOffset, {}})) return;
    }
    for (int menu = 0; menu < menus; ++menu) {
      if (!WalkMenu(menu)) return;
    }
    while (!related.empty()) {
      Pending next = std::move(related.front());
      related.pop_front();
      if (!seen.insert(next.offset).second) continue;
      if (!Enter(std::move(next))) return;
    }
  }
};

}  // namespace

std::optional<std::string> OpenGuide(DocumentEngine& engine, std::string_view path) {
  HelpFile& file = engine.helpFile;
  CloseHelpFile(engine);
  // The path is opened as given: the engine's path field would cut a long one.
  Dos& dos = engine.platform.dos;
  const FileHandle handle = dos.Open(path, open_mode::ReadOnlyDenyWrite);
  if (dos.lastError() != DosError::None) return "cannot be opened";
  file.helpFileHandle = handle;
  file.helpFileClosed = false;
  file.filePosition = 0;
  ReadBlock(engine, 0, RecognitionSize);
  if (!IsHelpFile(
          std::span<const std::uint8_t>(engine.readBuffer.bytes).first(engine.readBuffer.valid))) {
    CloseHelpFile(engine);
    return "is not a help file";
  }
  LoadMenus(engine);
  return std::nullopt;
}

WalkReport WalkOpenGuide(DocumentEngine& engine, const EntryVisitor& visit,
                         const WalkStart* start) {
  Walker walker{engine, visit, {}, {}, {}, {}};
  walker.report.opened = true;
  if (start != nullptr) {
    walker.RunFrom(*start);
  } else {
    walker.Run();
  }
  CloseHelpFile(engine);
  if (walker.report.brokenLinks != 0) {
    walker.report.message = "is damaged: " + std::to_string(walker.report.brokenLinks) +
                            (walker.report.brokenLinks == 1 ? " link leads" : " links lead") +
                            " to no entry";
  }
  return walker.report;
}

WalkReport WalkGuide(DocumentEngine& engine, std::string_view path, const EntryVisitor& visit) {
  if (auto refused = OpenGuide(engine, path)) {
    WalkReport report;
    report.message = *refused;
    return report;
  }
  return WalkOpenGuide(engine, visit, nullptr);
}

}  // namespace qx
