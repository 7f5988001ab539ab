// The walk over a whole guide that the shell commands share: every entry reachable from the
// menus (the menus' items, the lines of short entries, the Related Topics of long entries),
// each handed to a visitor once, with the place a user walks to it by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  // All the lines' bytes one after the other, each ended by its NUL: lines are views into it.
  std::string_view text;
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

// The same in two steps, for a walk that starts at a place found in the open guide.
// OpenGuide opens the file at path as the engine's help file and loads its menus; the reason
// when it does not open or is no help file.
std::optional<std::string> OpenGuide(DocumentEngine& engine, std::string_view path);
// Where a walk starts instead of at the menus: a menu (its index), or an entry and its place.
// From there the walk takes what the lines lead to, not what Related Topics lead to beside it.
struct WalkStart {
  int menu = -1;
  std::uint32_t entry = 0;
  std::vector<std::string> parts;
};
// Walks the guide OpenGuide opened, from start or (null) from the menus, and closes it.
WalkReport WalkOpenGuide(DocumentEngine& engine, const EntryVisitor& visit, const WalkStart* start);

}  // namespace qx
