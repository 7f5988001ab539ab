/*
 * Builds a help file in memory from chained calls. The setters only collect menus and entries,
 * where Item fills the last menu and the entry calls fill the last entry begun, so the order of
 * calls matters. A call with nothing suitable to act on leaves its complaint in misuse_, which
 * Build reports before any other check. Build validates, takes the offsets from Layout so that
 * targets may point forward, works out parents, menus and neighbours, and then writes the header,
 * the menus and the entries. Labels are resolved partly during writing, so an unknown one fails
 * the build only at the end.
 */
#include "tools/guide_builder.h"

#include <algorithm>

namespace qx::build {
namespace {

// The sum of the fields Build writes first: 2 for the magic, 4 filler, 2 for the menu count, 40
// for the title and 5 * 66 for the credits make 378. Layout starts counting here, so a change to
// those fields must change this number too.
constexpr std::size_t HeaderSize = 378;
// Both record kinds fill 26 bytes before their contents: a menu 2 + 2 + 2 + 20, an entry five
// 16-bit fields, a 32-bit one, two 16-bit and two 32-bit. The stored record sizes leave these
// bytes out.
constexpr std::size_t RecordHeaderSize = 26;
constexpr std::size_t TitleSize = 40;
constexpr std::size_t CreditSize = 66;
constexpr std::size_t CreditCount = 5;
constexpr std::uint16_t NoMenu = 0xFFFF;

// Low byte first, so 0x1234 becomes 34 12. Bits above the lowest 16 are dropped silently, which is
// why Build checks sizes and counts before writing.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

void PutString(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// Writes exactly size bytes: shorter text is padded with zeros and longer text is cut. A field
// that is filled completely has no closing zero.
void PutField(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  }
}

// The links worked out for one entry, held at the same index as in entries_. The defaults are what
// gets written for a long entry that nothing leads to.
struct Resolved {
  std::uint32_t parentOffset = NoTarget;
  std::uint16_t parentLine = 0xFFFF;
  std::uint16_t parentMenu = NoMenu;
  std::uint16_t parentItem = NoMenu;
  std::uint32_t previous = NoTarget;
  std::uint32_t next = NoTarget;
  // Kept apart from the value because an explicit empty target also counts as set: it stores
  // NoTarget and still keeps automatic linking away from that side.
  bool previousSet = false;
  bool nextSet = false;
};

}  // namespace

GuideBuilder& GuideBuilder::Magic(std::string magic) {
  magic_ = std::move(magic);
  return *this;
}

GuideBuilder& GuideBuilder::Title(std::string title) {
  title_ = std::move(title);
  return *this;
}

GuideBuilder& GuideBuilder::Credit(std::string line) {
  credits_.push_back(std::move(line));
  return *this;
}

GuideBuilder& GuideBuilder::CompressBlanks(int minimumRun) {
  minimumRun_ = minimumRun;
  return *this;
}

GuideBuilder& GuideBuilder::AutoNeighbours(bool on) {
  autoNeighbours_ = on;
  return *this;
}

GuideBuilder& GuideBuilder::Menu(std::string title) {
  menus_.push_back({std::move(title), {}});
  return *this;
}

GuideBuilder& GuideBuilder::Item(std::string text, Target target) {
  if (menus_.empty()) {
    // Only the first misuse is kept, since later ones are often its consequences. Nothing resets
    // it, so every later Build on this builder fails as well.
    if (misuse_.empty()) misuse_ = "an item needs a menu";
    return *this;
  }
  menus_.back().items.push_back({std::move(text), std::move(target)});
  return *this;
}

GuideBuilder& GuideBuilder::Short(std::string label) {
  entries_.emplace_back();
  entries_.back().label = std::move(label);
  return *this;
}

GuideBuilder& GuideBuilder::Long(std::string label) {
  entries_.emplace_back();
  entries_.back().label = std::move(label);
  entries_.back().isLong = true;
  return *this;
}

// Gives the last entry begun if it is of the wanted kind, otherwise notes the misuse and returns
// null so that the caller skips its change. The pointer goes into entries_ and must not be kept,
// because the next Short or Long may move the elements.
GuideBuilder::EntryRecord* GuideBuilder::Current(bool wantLong) {
  if (entries_.empty() || entries_.back().isLong != wantLong) {
    if (misuse_.empty()) {
      misuse_ = wantLong ? "text, related topics and neighbours need a long entry"
                         : "a line needs a short entry";
    }
    return nullptr;
  }
  return &entries_.back();
}

GuideBuilder& GuideBuilder::Line(std::string text, Target target) {
  if (auto* entry = Current(false)) entry->lines.push_back({std::move(text), std::move(target)});
  return *this;
}

GuideBuilder& GuideBuilder::Text(std::string line) {
  if (auto* entry = Current(true)) entry->lines.push_back({std::move(line), {}});
  return *this;
}

GuideBuilder& GuideBuilder::RawText(std::string line) {
  if (auto* entry = Current(true)) entry->lines.push_back({std::move(line), {}, true});
  return *this;
}

GuideBuilder& GuideBuilder::SeeAlso(std::string text, Target target) {
  if (auto* entry = Current(true)) entry->seeAlso.push_back({std::move(text), std::move(target)});
  return *this;
}

GuideBuilder& GuideBuilder::Previous(Target target) {
  if (auto* entry = Current(true)) entry->previous = std::move(target);
  return *this;
}

GuideBuilder& GuideBuilder::Next(Target target) {
  if (auto* entry = Current(true)) entry->next = std::move(target);
  return *this;
}

GuideBuilder& GuideBuilder::Parent(Target shortEntry, std::uint16_t line) {
  if (entries_.empty()) {
    if (misuse_.empty()) misuse_ = "a parent needs an entry";
    return *this;
  }
  // Applies to the last entry of either kind, so unlike Line or Text it doesn't go through
  // Current. A second call replaces the first.
  entries_.back().parent = std::make_pair(std::move(shortEntry), line);
  return *this;
}

GuideBuilder& GuideBuilder::ParentMenu(std::uint16_t menu, std::uint16_t item) {
  if (entries_.empty()) {
    if (misuse_.empty()) misuse_ = "a parent menu needs an entry";
    return *this;
  }
  entries_.back().parentMenu = std::make_pair(menu, item);
  return *this;
}

// Stores a long enough run of blanks as 0xFF and a count. With a minimum of 3, "a", four blanks
// and "b" become a, FF, 04, b, while two blanks stay as they are.
std::string GuideBuilder::EncodeLine(const std::string& text) const {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c == ' ' && minimumRun_ > 0) {
      std::size_t run = 1;
      // The count must fit one byte, so a run stops at 255 and the loop takes up the rest afresh:
      // 300 blanks become counts of 255 and 45. The count is at least 1, so it can't be mistaken
      // for the closing zero.
      while (i + run < text.size() && text[i + run] == ' ' && run < 255)
        ++run;
      if (run >= static_cast<std::size_t>(minimumRun_)) {
        out.push_back(static_cast<char>(0xFF));
        out.push_back(static_cast<char>(run));
        i += run;
        continue;
      }
    }
    // A NUL would end the line and 0xFF would start a blank run: both go as character codes.
    if (c == 0x00) {
      out += "^C00";
    } else if (c == 0xFF) {
      out += "^CFF";
    } else {
      out.push_back(static_cast<char>(c));
    }
    ++i;
  }
  return out;
}

// Must mirror the menu loop in Build: header, 4 bytes per item target, 8 bytes for each of the n
// strings, then the strings with their zeros. The title counts as a string, hence the + 1. For
// "Topics" with "Keys" and "Nothing here", n is 3 and the size 26 + 8 + 24 + 7 + 5 + 13 = 83.
std::size_t GuideBuilder::MenuSize(const MenuRecord& menu) {
  const std::size_t n = menu.items.size() + 1;
  std::size_t size = RecordHeaderSize + 4 * (n - 1) + 8 * n + menu.title.size() + 1;
  for (const auto& item : menu.items)
    size += item.text.size() + 1;
  return size;
}

std::size_t GuideBuilder::EntrySize(const EntryRecord& entry) const {
  std::size_t size = RecordHeaderSize;
  // Each line of a short entry has a 6-byte item, a 16-bit text position and a 32-bit target.
  // Lines "Moving around" and "A heading" give 26 + 12 + 14 + 10 = 62.
  if (!entry.isLong) size += 6 * entry.lines.size();
  for (const auto& line : entry.lines)
    size += EncodeLine(line.text).size() + 1;
  // A 16-bit count, one 32-bit target per topic, then the texts. Topic texts are counted unencoded
  // because Build writes them that way.
  if (!entry.seeAlso.empty()) {
    size += 2 + 4 * entry.seeAlso.size();
    for (const auto& topic : entry.seeAlso)
      size += topic.text.size() + 1;
  }
  return size;
}

// Adds up sizes in the order Build writes: all menus, then the entries as they were defined. With
// one menu of 83 bytes the first entry lies at 378 + 83 = 461. Menus have no label and so get no
// offset here. Of two entries with the same label the first is kept, though Build rejects such a
// pair before it calls this.
std::map<std::string, std::uint32_t> GuideBuilder::Layout() const {
  std::map<std::string, std::uint32_t> offsets;
  std::size_t at = HeaderSize;
  for (const auto& menu : menus_)
    at += MenuSize(menu);
  for (const auto& entry : entries_) {
    offsets.emplace(entry.label, static_cast<std::uint32_t>(at));
    at += EntrySize(entry);
  }
  return offsets;
}

BuildResult GuideBuilder::Build() const {
  BuildResult result;
  // Drops bytes already written and returns a copy of the result. Offsets are filled in only on
  // success, so a failed result holds nothing but its message.
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    result.bytes.clear();
    return result;
  };
  if (!misuse_.empty()) return fail(misuse_);
  if (magic_.size() != 2) return fail("the magic must be two characters");
  if (title_.size() > TitleSize) return fail("the title is longer than 40 characters");
  if (credits_.size() > CreditCount) return fail("there are more than five credit lines");
  for (const auto& credit : credits_) {
    if (credit.size() > CreditSize) return fail("a credit line is longer than 66 characters");
  }
  // At most 65535 menus means a highest index of 65534, so a real menu number never equals NoMenu.
  if (menus_.size() > 0xFFFF) return fail("too many menus");

  std::map<std::string, std::size_t> index;  // label -> entry number
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    if (entries_[e].label.empty()) return fail("an entry has no label");
    if (!index.emplace(entries_[e].label, e).second) {
      return fail("the label '" + entries_[e].label + "' is used twice");
    }
    // The record stores its size without the header in 16 bits, so 65535 is the largest that fits.
    if (EntrySize(entries_[e]) - RecordHeaderSize > 0xFFFF) {
      return fail("the entry '" + entries_[e].label + "' holds 64 KB or more");
    }
    if (entries_[e].lines.size() > 0xFFFF)
      return fail("too many lines in '" + entries_[e].label + "'");
    // The topics' position counts from the end of the record header. Without a line it would be 0,
    // the very value that stands for no topics.
    if (entries_[e].isLong && entries_[e].lines.empty() && !entries_[e].seeAlso.empty()) {
      return fail("the long entry '" + entries_[e].label +
                  "' needs a line before its related topics");
    }
  }
  for (const auto& menu : menus_) {
    if (MenuSize(menu) - RecordHeaderSize > 0xFFFF) return fail("a menu holds 64 KB or more");
  }
  const auto offsets = Layout();

  std::string unknown;
  // A raw offset wins over a label, and an empty target becomes NoTarget. For an unknown label it
  // remembers the first one and carries on with NoTarget, leaving the failure to the check after
  // writing.
  auto resolve = [&](const Target& target) -> std::uint32_t {
    if (target.raw) return *target.raw;
    if (target.label.empty()) return NoTarget;
    auto it = offsets.find(target.label);
    if (it == offsets.end()) {
      if (unknown.empty()) unknown = target.label;
      return NoTarget;
    }
    return it->second;
  };
  // Finds the entry a target names, for linking in both directions. A raw offset gives none, even
  // if it happens to equal an entry's offset, so raw targets create no parents or neighbours by
  // themselves.
  auto entryOf = [&](const Target& target) -> std::optional<std::size_t> {
    if (target.raw || target.label.empty()) return std::nullopt;
    auto it = index.find(target.label);
    if (it == index.end()) return std::nullopt;
    return it->second;
  };

  std::vector<Resolved> links(entries_.size());

  // Parents: the first short entry line that leads to the record.
  for (const auto& parent : entries_) {
    if (parent.isLong) continue;
    for (std::size_t line = 0; line < parent.lines.size(); ++line) {
      const auto child = entryOf(parent.lines[line].target);
      if (!child || links[*child].parentOffset != NoTarget) continue;
      links[*child].parentOffset = offsets.at(parent.label);
      links[*child].parentLine = static_cast<std::uint16_t>(line);
    }
  }
  // Runs after the automatic search so that an explicit parent replaces what was found. An empty
  // target here removes the parent offset but still stores the given line.
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    if (!entries_[e].parent) continue;
    links[e].parentOffset = resolve(entries_[e].parent->first);
    links[e].parentLine = entries_[e].parent->second;
  }

  // Menus: the first item that leads to the record, else the parent's menu.
  std::vector<bool> menuGiven(entries_.size(), false);
  for (std::size_t m = 0; m < menus_.size(); ++m) {
    for (std::size_t i = 0; i < menus_[m].items.size(); ++i) {
      const auto child = entryOf(menus_[m].items[i].target);
      if (!child || menuGiven[*child]) continue;
      links[*child].parentMenu = static_cast<std::uint16_t>(m);
      links[*child].parentItem = static_cast<std::uint16_t>(i);
      menuGiven[*child] = true;
    }
  }
  // Must come before the inheriting passes, so that entries below this one inherit the override.
  // Because menuGiven is set whatever the values, an explicit NoMenu also stops the entry from
  // inheriting.
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    if (!entries_[e].parentMenu) continue;
    links[e].parentMenu = entries_[e].parentMenu->first;
    links[e].parentItem = entries_[e].parentMenu->second;
    menuGiven[e] = true;
  }
  // Parents are looked up by offset, not label, so an explicit raw parent that hits an entry's
  // start passes its menu on too. Offsets are distinct because an entry takes at least 26 bytes.
  std::map<std::uint32_t, std::size_t> byOffset;
  for (const auto& [label, offset] : offsets)
    byOffset.emplace(offset, index.at(label));
  // Inheriting along parent chains: each pass settles one more level, so as many passes as
  // entries settle every chain, and a circle of parents cannot loop.
  for (std::size_t pass = 0; pass < entries_.size(); ++pass) {
    bool changed = false;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      if (menuGiven[e]) continue;
      auto parent = byOffset.find(links[e].parentOffset);
      if (parent == byOffset.end() || !menuGiven[parent->second]) continue;
      links[e].parentMenu = links[parent->second].parentMenu;
      links[e].parentItem = links[parent->second].parentItem;
      menuGiven[e] = true;
      changed = true;
    }
    if (!changed) break;
  }

  // Neighbours: explicit ones first, each also setting the other side when that is free.
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const auto& entry = entries_[e];
    const std::uint32_t self = offsets.at(entry.label);
    // An entry's own choice is stored unconditionally, so it replaces a link that an earlier entry
    // set on this side. The other side is filled only when free: if two entries name the same
    // previous one, the first of them becomes its next unless it has chosen otherwise.
    if (entry.previous) {
      links[e].previous = resolve(*entry.previous);
      links[e].previousSet = true;
      if (auto other = entryOf(*entry.previous); other && !links[*other].nextSet) {
        links[*other].next = self;
        links[*other].nextSet = true;
      }
    }
    if (entry.next) {
      links[e].next = resolve(*entry.next);
      links[e].nextSet = true;
      if (auto other = entryOf(*entry.next); other && !links[*other].previousSet) {
        links[*other].previous = self;
        links[*other].previousSet = true;
      }
    }
  }
  if (autoNeighbours_) {
    for (const auto& entry : entries_) {
      if (entry.isLong) continue;
      // Writing line + 1 on the left keeps an entry without lines from wrapping below zero.
      for (std::size_t line = 0; line + 1 < entry.lines.size(); ++line) {
        const auto a = entryOf(entry.lines[line].target);
        const auto b = entryOf(entry.lines[line + 1].target);
        // Only directly adjacent lines pair up, so a heading without a target breaks the chain:
        // for lines a, b, heading, c, only a and b are linked.
        if (!a || !b || *a == *b || !entries_[*a].isLong || !entries_[*b].isLong) continue;
        // Both sides must be free, otherwise the pair would be linked in one direction only. It
        // also means the first short entry to list a pair decides.
        if (links[*a].nextSet || links[*b].previousSet) continue;
        links[*a].next = offsets.at(entries_[*b].label);
        links[*b].previous = offsets.at(entries_[*a].label);
        links[*a].nextSet = true;
        links[*b].previousSet = true;
      }
    }
  }

  std::vector<std::uint8_t>& out = result.bytes;
  PutField(out, magic_, 2);
  PutField(out, "", 4);
  PutU16(out, static_cast<std::uint32_t>(menus_.size()));
  PutField(out, title_, TitleSize);
  for (std::size_t c = 0; c < CreditCount; ++c) {
    PutField(out, c < credits_.size() ? credits_[c] : std::string{}, CreditSize);
  }

  for (const auto& menu : menus_) {
    const std::size_t n = menu.items.size() + 1;
    PutU16(out, 2);
    // The size excludes the 26-byte record header, as it does for entries.
    PutU16(out, static_cast<std::uint32_t>(MenuSize(menu) - RecordHeaderSize));
    PutU16(out, static_cast<std::uint32_t>(n));
    PutField(out, "", 20);
    for (const auto& item : menu.items)
      PutU32(out, resolve(item.target));
    PutField(out, "", 8 * n);
    PutString(out, menu.title);
    for (const auto& item : menu.items)
      PutString(out, item.text);
  }

  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const auto& entry = entries_[e];
    const auto& link = links[e];
    std::vector<std::string> lines;
    std::size_t textSize = 0;
    for (const auto& line : entry.lines) {
      lines.push_back(line.raw ? line.text : EncodeLine(line.text));
      textSize += lines.back().size() + 1;
    }
    const std::size_t itemsSize = entry.isLong ? 0 : 6 * lines.size();
    // Topics follow the items and the texts. A long entry with one line of 19 stored characters
    // has them at 20, counting the closing zero.
    const std::size_t seeAlsoAt = entry.seeAlso.empty() ? 0 : itemsSize + textSize;
    PutU16(out, entry.isLong ? 1 : 0);
    PutU16(out, static_cast<std::uint32_t>(EntrySize(entry) - RecordHeaderSize));
    PutU16(out, static_cast<std::uint32_t>(lines.size()));
    PutU16(out, static_cast<std::uint32_t>(seeAlsoAt));
    PutU16(out, link.parentLine);
    PutU32(out, link.parentOffset);
    PutU16(out, link.parentMenu);
    PutU16(out, link.parentItem);
    // Short entries have no neighbours; help compilers leave the fields 0.
    PutU32(out, entry.isLong ? link.previous : 0);
    PutU32(out, entry.isLong ? link.next : 0);
    if (!entry.isLong) {
      // Text positions count from the end of the record header and start after all items. With two
      // lines, the first of 13 characters, they are 12 and 12 + 14 = 26.
      std::size_t textAt = itemsSize;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        PutU16(out, static_cast<std::uint32_t>(textAt));
        PutU32(out, resolve(entry.lines[i].target));
        textAt += lines[i].size() + 1;
      }
    }
    for (const auto& line : lines)
      PutString(out, line);
    if (!entry.seeAlso.empty()) {
      PutU16(out, static_cast<std::uint32_t>(entry.seeAlso.size()));
      for (const auto& topic : entry.seeAlso)
        PutU32(out, resolve(topic.target));
      for (const auto& topic : entry.seeAlso)
        PutString(out, topic.text);
    }
  }
  // Can't be checked earlier, because the item, line and topic targets are resolved only while
  // they are written.
  if (!unknown.empty()) return fail("no record is labelled '" + unknown + "'");

  // Has to come last, once all records are in place. The header stays readable, and applying the
  // same XOR again restores the records.
  for (std::size_t i = HeaderSize; i < out.size(); ++i)
    out[i] ^= 0x1A;
  result.offsets = offsets;
  return result;
}

}  // namespace qx::build
