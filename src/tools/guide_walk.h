// The walk over a whole guide that the shell commands share: every entry reachable from the
// menus (the menus' items, the lines of short entries, the Related Topics of long entries),
// each handed to a visitor once, with the place a user walks to it by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qx {

struct DocumentEngine;

enum class EntryKind : std::uint8_t { Menu, Short, Long };

// A Related Topic of a long entry: its text (decoded bytes) and the entry it leads to.
struct RelatedLink {
  std::string text;
  std::uint32_t target = 0;
};

struct WalkedEntry {
  EntryKind kind = EntryKind::Long;
  // The record's offset in the file (for a menu: the menu record's).
  std::uint32_t offset = 0;
  // Its place, part by part in UTF-8: the menu's title, the item, then the line (or Related
  // Topic) followed from each entry passed through. A menu's place is its title alone.
  std::span<const std::string> parts;
  // Each line's decoded bytes up to its NUL, styles and blank runs kept as the file has them
  // (code page bytes). A menu's lines are its items.
  std::span<const std::string_view> lines;
  // Short entry and menu: where each line leads (NoLink: nowhere). Long entry: empty.
  std::span<const std::uint32_t> targets;
  // Long entry: its Related Topics.
  std::span<const RelatedLink> related;
};

// false from the visitor ends the walk.
using EntryVisitor = std::function<bool(const WalkedEntry&)>;

struct WalkReport {
  bool opened = false;  // false: the file is no guide or did not open; message says which
  std::string message;
  std::size_t entries = 0;      // handed to the visitor, menus included
  std::size_t brokenLinks = 0;  // links that lead to no entry the file holds
  bool stopped = false;         // the visitor ended the walk
};

// Walks the guide at path through the engine's reader: the menus in order, each followed by
// the entries below its items depth first, then the entries that only Related Topics reach.
// An entry reached along several paths is visited once, with the first place; links that
// lead back (cycles) are not followed again. The engine's help file and entry are left as the
// walk left them (the file closed).
WalkReport WalkGuide(DocumentEngine& engine, std::string_view path, const EntryVisitor& visit);

// A line or title as a part of a place: styles and control codes dropped, UTF-8, blanks
// trimmed at both ends.
std::string PlaceText(std::string_view decoded);

}  // namespace qx
