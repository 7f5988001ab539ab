// The engine's picture of the one help file that is loaded: the file, its menus, the items of
// one pull-down, the current entry with the offsets of its lines, its Related Topics, and the
// state that navigation keeps. Fixed tables: whatever a file holds beyond them is ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

namespace qx {

inline constexpr std::size_t ReadBufferSize = 3072;
inline constexpr std::size_t HeaderReadSize = 256;
inline constexpr std::size_t MenuReadSize = 1024;
inline constexpr std::size_t MenuSlots = 11;  // slot 0 is "Expand", slots 1..10 the file's menus
inline constexpr std::size_t MaxMenus = 10;
inline constexpr std::size_t MaxMenuItems = 8;
inline constexpr std::size_t MenuTitleSize = 67;  // 66 characters and the NUL
inline constexpr std::size_t ItemTextSize = 71;   // 70 characters and the NUL
inline constexpr std::size_t MaxLines = 2000;
inline constexpr std::size_t MaxRelated = 20;
inline constexpr std::size_t HelpPathSize = 80;  // 79 characters and the NUL
inline constexpr std::uint32_t FirstRecordOffset = 378;

enum class ViewMode : std::uint8_t { ShortMode, LongMode, FileListMode };

struct HelpFile {
  std::array<char, HelpPathSize> path{};
  FileHandle helpFileHandle = NoHandle;
  bool helpFileClosed = true;
  DosDateTime loadedStamp{0xFFFF, 0xFFFF};  // matches no file
  std::uint32_t filePosition = 0;
};

// The one read buffer; valid says how many of its bytes the last read brought, and no byte
// beyond them is ever used.
struct ReadBuffer {
  std::array<std::uint8_t, ReadBufferSize> bytes{};
  std::size_t valid = 0;
};

struct MenuTable {
  std::uint8_t menuCount = 0;
  std::array<std::array<char, MenuTitleSize>, MenuSlots> menuTitles{};
  std::array<std::int8_t, MenuSlots> lastItem{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<std::int16_t, MenuSlots> menuRecordOffset{};
  std::array<std::uint16_t, MaxMenus> firstItemText{};
  std::array<std::array<std::uint32_t, MaxMenuItems>, MaxMenus> itemTargets{};
  std::uint8_t currentMenu = 1;
  std::uint8_t checkMarkMenu = 1;
  std::int8_t checkMarkItem = 0;
  std::array<std::uint8_t, MenuSlots> menuColumns{};
};

struct MenuItems {
  std::array<std::array<char, ItemTextSize>, MaxMenuItems> itemTexts{};
  int pullDownWidth = 0;
};

struct Entry {
  ViewMode viewMode = ViewMode::ShortMode;
  std::uint32_t entryOffset = FirstRecordOffset;
  std::uint16_t dataSize = 0;
  std::uint16_t lineCount = 0;
  std::uint16_t seeAlsoOffset = 0;
  std::uint16_t parentLine = 0;
  std::uint32_t parentOffset = 0xFFFFFFFF;
  std::uint16_t parentMenu = 0xFFFF;
  std::uint16_t parentItem = 0xFFFF;
  std::uint32_t previousOffset = 0;
  std::uint32_t nextOffset = 0;
  std::array<std::uint16_t, MaxLines + 1> LineOffsets{};
};

// The Related Topics of a long entry and the PREVIOUS ENTRY row that may follow them.
struct RelatedTopics {
  bool relatedPresent = false;
  int relatedCount = 0;
  bool relatedListOpen = false;
  int relatedSelection = 0;
  int relatedWidth = 0;
  std::array<std::uint32_t, MaxRelated + 1> relatedTargets{};
  std::array<std::array<char, ItemTextSize>, MaxRelated + 1> relatedTexts{};
  bool previousEntryPresent = false;
  std::uint32_t backLink = 0;
  std::int16_t returnLine = 0;
  bool returning = false;
};

struct CameFrom {
  std::uint32_t from = 0xFFFFFFFF;
  std::int16_t line = -1;
  std::uint32_t parent = 0xFFFFFFFF;
  std::int16_t parentLine = -1;
  bool valid = false;
};

struct Navigation {
  std::uint32_t fromEntry = FirstRecordOffset;
  std::int16_t selectedLine = 0;
  CameFrom cameFrom;
  bool startPending = true;
};

// The menu bar's highlight and open pull-down, which a reload resets, and the title shown.
struct MenuBarState {
  int highlightedSlot = 0;
  int highlightedItem = 0;
  int openSlot = 0;  // 0: no pull-down
  int targetItem = 0;
  std::array<char, 41> titleText{};
};

}  // namespace qx
