/*
 * Moves the viewer between entries: from a menu or a short entry's line to its target, back to the
 * parent, and along neighbouring long entries. A move opens the record at an offset, checks its
 * type, reads it as short or long, sets the view mode and draws through ScrollEntry. When the type
 * does not fit, most moves put the saved entryOffset back, so that it again names the entry on the
 * screen. The way back rests on fromEntry and selectedLine, the short entry and line last used,
 * and on cameFrom, which stands in when a long entry's own parent is a different one.
 */
#include "document/navigation.h"

#include <algorithm>

#include "document/document_engine.h"
#include "document/entry_window.h"
#include "document/help_format.h"
#include "document/reader.h"

namespace qx {
namespace {

constexpr std::uint16_t ShortType = 0;
constexpr std::uint16_t LongType = 1;

void DrawWindowAnew(DocumentEngine& engine) {
  engine.hooks.drawWindow(engine);
}

// Init draws only the text and the bar, so the window has to be drawn first.
void ShowFromFirstLine(DocumentEngine& engine) {
  DrawWindowAnew(engine);
  ScrollEntry(engine, ScrollCommand::Init, 0);
}

// Center draws the window itself, so no separate call is needed.
void ShowCentred(DocumentEngine& engine, int line) {
  ScrollEntry(engine, ScrollCommand::Center, line);
}

}  // namespace

void ShowStartingEntry(DocumentEngine& engine) {
  MenuTable& menus = engine.menus;
  // Menus count from 1 and the table from 0; a currentMenu of 0 uses the first menu.
  const int slot = std::clamp<int>(menus.currentMenu, 1, static_cast<int>(MaxMenus));
  const std::uint32_t target = menus.itemTargets[static_cast<std::size_t>(slot - 1)][0];
  engine.navigation.fromEntry = target;
  menus.checkMarkMenu = menus.currentMenu;
  menus.checkMarkItem = 0;
  const std::uint16_t type = OpenRecord(engine, target);
  if (type == ShortType) {
    ReadShortEntry(engine);
    engine.entry.viewMode = ViewMode::ShortMode;
  } else if (type == LongType) {
    ReadLongEntry(engine);
    engine.entry.viewMode = ViewMode::LongMode;
  } else {
    // A starting link to nothing shows an entry without lines.
    engine.entry.lineCount = 0;
    // With no lines, ScrollEntry draws no light bar.
    engine.entry.viewMode = ViewMode::ShortMode;
  }
  ShowFromFirstLine(engine);
  engine.navigation.startPending = false;
}

// Follows the line in selectedLine. A short target becomes the new fromEntry, but a long one
// leaves fromEntry and selectedLine alone, as they are the way back to this list.
void FollowShortEntryItem(DocumentEngine& engine) {
  Navigation& navigation = engine.navigation;
  const std::uint32_t shown = engine.entry.entryOffset;
  const std::uint32_t target = ReadItemTarget(engine, navigation.selectedLine);
  if (target == NoLink) return;
  const std::uint16_t type = OpenRecord(engine, target);
  if (type == ShortType) {
    navigation.fromEntry = target;
    navigation.selectedLine = 0;
    ReadShortEntry(engine);
    engine.entry.viewMode = ViewMode::ShortMode;
    ShowFromFirstLine(engine);
    UpdateCheckMark(engine);
  } else if (type == LongType) {
    ReadLongEntry(engine);
    engine.entry.viewMode = ViewMode::LongMode;
    ShowFromFirstLine(engine);
    // Needs the new entry loaded, because it compares that entry's parent with fromEntry.
    RememberCameFrom(engine);
  } else {
    engine.entry.entryOffset = shown;
  }
}

// Slots count from 1 and items from 0, so slot 1, item 0 reads itemTargets[0][0]. A long entry
// opened here leaves fromEntry and selectedLine at the last short entry.
void FollowMenuItem(DocumentEngine& engine, int slot, int item) {
  if (slot < 1 || slot > static_cast<int>(MaxMenus) || item < 0 ||
      item >= static_cast<int>(MaxMenuItems))
    return;
  const std::uint32_t shown = engine.entry.entryOffset;
  const std::uint32_t target =
      engine.menus.itemTargets[static_cast<std::size_t>(slot - 1)][static_cast<std::size_t>(item)];
  if (target == NoLink) return;
  const std::uint16_t type = OpenRecord(engine, target);
  if (type == ShortType) {
    ReadShortEntry(engine);
    engine.entry.viewMode = ViewMode::ShortMode;
    engine.navigation.fromEntry = target;
    UpdateCheckMark(engine);
    engine.navigation.selectedLine = 0;
  } else if (type == LongType) {
    ReadLongEntry(engine);
    engine.entry.viewMode = ViewMode::LongMode;
  } else {
    engine.entry.entryOffset = shown;
    return;
  }
  ShowFromFirstLine(engine);
}

namespace {

// Shows the entry's parent short entry with the line that leads back centred; a parent that
// is not a short entry changes nothing.
void ShowParent(DocumentEngine& engine) {
  Entry& entry = engine.entry;
  Navigation& navigation = engine.navigation;
  const std::uint32_t shown = entry.entryOffset;
  // Line and parent are copied first, because loading the parent refills the same Entry with its
  // own links.
  const int line = entry.parentLine;
  const std::uint32_t parent = entry.parentOffset;
  if (OpenRecord(engine, parent) != ShortType) {
    entry.entryOffset = shown;
    return;
  }
  navigation.fromEntry = parent;
  engine.related.relatedPresent = false;
  navigation.selectedLine = static_cast<std::int16_t>(line);
  ReadShortEntry(engine);
  entry.viewMode = ViewMode::ShortMode;
  UpdateCheckMark(engine);
  ShowCentred(engine, line);
}

}  // namespace

// False means there is nowhere to go back to. True means the request was handled, even if the
// target was no short entry and the display stayed as it was.
bool GoToParent(DocumentEngine& engine) {
  Entry& entry = engine.entry;
  Navigation& navigation = engine.navigation;
  if (engine.menus.menuCount == 0 && entry.parentOffset == NoLink) return false;
  if (entry.viewMode == ViewMode::ShortMode) {
    if (entry.parentOffset == NoLink) return false;
    ShowParent(engine);
    return true;
  }
  // Has to run before the parent test below, as it can replace parentOffset or fromEntry.
  ApplyCameFrom(engine);
  if (entry.parentOffset != NoLink) {
    ShowParent(engine);
    return true;
  }
  // A long entry without a parent goes back to the short entry it was reached from; the check
  // mark stays as it is on this way.
  const std::uint32_t shown = entry.entryOffset;
  if (OpenRecord(engine, navigation.fromEntry) != ShortType) {
    entry.entryOffset = shown;
    return true;
  }
  engine.related.relatedPresent = false;
  ReadShortEntry(engine);
  entry.viewMode = ViewMode::ShortMode;
  ShowCentred(engine, navigation.selectedLine);
  return true;
}

void RememberCameFrom(DocumentEngine& engine) {
  Navigation& navigation = engine.navigation;
  const Entry& entry = engine.entry;
  if (navigation.fromEntry == entry.parentOffset) return;
  navigation.cameFrom = {navigation.fromEntry, navigation.selectedLine, entry.parentOffset,
                         static_cast<std::int16_t>(entry.parentLine), true};
}

void ApplyCameFrom(DocumentEngine& engine) {
  Navigation& navigation = engine.navigation;
  Entry& entry = engine.entry;
  const CameFrom came = navigation.cameFrom;
  // The record counts only while the entry shown has the remembered parent and line. After a step
  // to a neighbour on another line of the parent it no longer matches, and that entry's own parent
  // is used. The cast mirrors the one in RememberCameFrom, so 0xFFFF is -1 on both sides.
  if (came.valid && static_cast<std::int16_t>(entry.parentLine) == came.parentLine &&
      entry.parentOffset == came.parent) {
    entry.parentOffset = came.from;
    entry.parentLine = static_cast<std::uint16_t>(came.line);
  } else if (came.valid && entry.parentOffset == NoLink) {
    // parentOffset stays NoLink here, so GoToParent takes its last way, through fromEntry.
    navigation.fromEntry = came.from;
    entry.parentLine = static_cast<std::uint16_t>(came.line);
  }
  // Cleared whether it matched or not, so a record serves one step back at most.
  navigation.cameFrom = CameFrom{};
}

bool NextLongEntry(DocumentEngine& engine) {
  Entry& entry = engine.entry;
  RelatedTopics& related = engine.related;
  // Refuses both 0 and NoLink, which is -1 as a signed value.
  if (!IsNeighbourLink(entry.nextOffset)) return false;
  // Kept for the comparison below, since reading the neighbour overwrites parentOffset.
  const std::uint32_t parent = entry.parentOffset;
  const std::uint32_t shown = entry.entryOffset;
  related.backLink = shown;
  if (OpenRecord(engine, entry.nextOffset) != LongType) {
    entry.entryOffset = shown;
    return false;
  }
  related.previousEntryPresent = false;
  related.relatedPresent = false;
  ReadLongEntry(engine);
  // The parent is known only after the read, so the neighbour is loaded first and undone if need
  // be. Nothing has been drawn yet, so the screen needs no repair.
  if (entry.parentOffset == NoLink || entry.parentOffset != parent) {
    // Another parent's entries are not this group's: the old entry comes back.
    OpenRecord(engine, shown);
    related.relatedPresent = false;
    ReadLongEntry(engine);
    related.backLink = entry.previousOffset;
    return false;
  }
  entry.viewMode = ViewMode::LongMode;
  ShowFromFirstLine(engine);
  // Keeps the selected line in step with the entry now shown, so the short entry can be centred on
  // it later.
  engine.navigation.selectedLine = static_cast<std::int16_t>(entry.parentLine);
  return true;
}

// Mirrors NextLongEntry through previousOffset, but does not compare parents: any long entry found
// there is shown.
bool PreviousLongEntry(DocumentEngine& engine) {
  Entry& entry = engine.entry;
  RelatedTopics& related = engine.related;
  if (!IsNeighbourLink(entry.previousOffset)) return false;
  const std::uint32_t shown = entry.entryOffset;
  related.backLink = shown;
  if (OpenRecord(engine, entry.previousOffset) != LongType) {
    entry.entryOffset = shown;
    engine.navigation.selectedLine = static_cast<std::int16_t>(entry.parentLine);
    return false;
  }
  related.previousEntryPresent = false;
  related.relatedPresent = false;
  ReadLongEntry(engine);
  entry.viewMode = ViewMode::LongMode;
  ShowFromFirstLine(engine);
  engine.navigation.selectedLine = static_cast<std::int16_t>(entry.parentLine);
  return true;
}

}  // namespace qx
