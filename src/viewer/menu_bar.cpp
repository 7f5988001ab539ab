/*
 * Draws the viewer's framed window with its title row, menu bar and key legend, and works the
 * pull-downs under the bar. Slot 0 of the bar is the engine's own and slots 1 to menuCount are the
 * guide's menus, so menu n of an entry is slot n + 1. The state shared through engine.menuBar
 * pairs a wanted place (openSlot, targetItem) with the painted one (highlightedSlot,
 * highlightedItem), and the two Move functions repaint both and make them equal. Pull-downs lie
 * over the entry's text and go away through RestoreTextArea, so the text area must have been saved
 * before one opens.
 */
#include "viewer/menu_bar.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/entry_window.h"
#include "document/reader.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "viewer/viewer_engine.h"
#include "viewer/window.h"

namespace qx {
namespace {

// The key legend's width, from its blank before the Auto-Lookup mark to the blank after Exit,
// and the position indicator's.
constexpr int LegendWidth = 48;
constexpr int PositionWidth = 9;

int WindowWidth(const ViewerEngine& engine) {
  return engine.screen.layoutColumns;
}

// The last column inside the window's right border.
int LastInside(const ViewerEngine& engine) {
  return WindowWidth(engine) - 2;
}

// The legend starts at column 14, or further left where the window is too narrow for it, a
// border cell before the position indicator.
int LegendColumn(const ViewerEngine& engine) {
  // With the position indicator at column 60 this gives 60 - 1 - 48 = 11: the legend fills 11 to
  // 58, and 59 stays a border cell.
  return std::min(14, PositionColumn(engine) - 1 - LegendWidth);
}

// Above the text lie the title row, the bar and the rule, so with windowTop 0 and 18 text rows the
// border is row 21.
int BottomRow(const ViewerEngine& engine) {
  return engine.window.windowTop + engine.window.textRows + 3;
}

void WriteAt(ViewerEngine& engine, int column, int row, std::uint8_t attribute,
             std::string_view text) {
  SetPen(engine, column, row);
  engine.screen.currentAttribute = attribute;
  PutString(engine, text);
}

// Recolours the bar title of a slot.
void PaintSlot(ViewerEngine& engine, int slot, std::uint8_t attribute) {
  const MenuTable& menus = engine.menus;
  // The upper bound is inclusive because slot 0 comes on top of the menuCount menus.
  if (slot < 0 || slot > menus.menuCount) return;
  const auto s = static_cast<std::size_t>(slot);
  // The bar colours one blank on each side of the title: a four-letter title at column 10 gives
  // the six cells 9 to 14, cut off at the right border.
  const int column = menus.menuColumns[s] - 1;
  SetPen(engine, column, engine.window.windowTop + 1);
  engine.screen.currentAttribute = attribute;
  const int width = static_cast<int>(std::strlen(menus.menuTitles[s].data())) + 2;
  FillAttribute(engine, std::min(width, LastInside(engine) - column + 1));
}

// The leftmost column of a pull-down: inside the window's left border, a column off it.
constexpr int PullDownMinLeft = 2;

// A pull-down and its shadow stay inside the window's borders whatever widths the file gives:
// at most from PullDownMinLeft to three columns before the right edge (75 at 80 columns, the
// widest the format makes).
int PullDownWidth(const ViewerEngine& engine) {
  return std::max(0, std::min(static_cast<int>(engine.menuItems.pullDownWidth),
                              WindowWidth(engine) - 3 - PullDownMinLeft));
}

// Below its title, moved left to end three columns before the window's right edge.
int PullDownLeft(const ViewerEngine& engine, int slot) {
  const int width = PullDownWidth(engine);
  const int last = WindowWidth(engine) - 3;
  int x = engine.menus.menuColumns[static_cast<std::size_t>(slot)] - 2;
  // At 80 columns a box 30 wide under a title at column 60 would start at 58 and end past 77, so
  // it moves to 47 and fills 47 to 76. Columns 77 and 78 stay free before the border at 79.
  if (x + width > last) x = last - width;
  return std::max(x, PullDownMinLeft);
}

// The last item of the open pull-down that it shows: its box and shadow end above the
// window's bottom border, however many items the file gives.
int LastShownItem(const ViewerEngine& engine, int slot) {
  const int last = engine.menus.lastItem[static_cast<std::size_t>(slot)];
  // With 18 text rows the last item is at most 15. Counted from windowTop it lies on row 18, the
  // box closes on 19, the shadow takes 20 and the border is 21. A menu without items keeps its
  // negative number here.
  return std::min(last, std::max(0, engine.window.textRows - 3));
}

// Recolours the item's cells between the box's sides. The place is worked out from openSlot, so
// the slot must still be the one whose box is on the screen.
void PaintItem(ViewerEngine& engine, int item, std::uint8_t attribute) {
  const int slot = engine.menuBar.openSlot;
  SetPen(engine, PullDownLeft(engine, slot) + 1, engine.window.windowTop + 3 + item);
  engine.screen.currentAttribute = attribute;
  FillAttribute(engine, PullDownWidth(engine) - 2);
}

void KeyLegend(ViewerEngine& engine) {
  const ColorSet& colors = engine.screen.activeColors;
  const int row = BottomRow(engine);
  const int column = LegendColumn(engine);
  WriteAt(engine, column, row, colors.normal, " ");
  // The mark sets its own pen and colour, so the text after it is placed and coloured anew.
  DrawAutoLookupMark(engine);
  WriteAt(engine, column + 2, row, colors.bold, ":Auto-Lookup");
  engine.screen.currentAttribute = colors.normal;
  PutString(engine, " \xCD\xCD ");
  engine.screen.currentAttribute = colors.highlight;
  PutString(engine, "F1");
  engine.screen.currentAttribute = colors.bold;
  PutString(engine, " Options / Help ");
  engine.screen.currentAttribute = colors.normal;
  PutString(engine, "\xCD\xCD ");
  engine.screen.currentAttribute = colors.highlight;
  PutString(engine, "F10");
  engine.screen.currentAttribute = colors.bold;
  PutString(engine, " Exit ");
  // Only the column moves, since the row is still that of the legend. The blanks clear whatever
  // position was shown there before.
  engine.screen.writeColumn = PositionColumn(engine);
  RepeatHorizontal(engine, ' ', PositionWidth);
}

}  // namespace

// A key without a character gives 0x100 or more, which no first byte of a text can equal, so
// cursor and function keys match no title or item. The key 0x1265 has the character 0x65, 'e', and
// gives 'E'; 0x4B00 gives 0x14B.
int LetterOf(KeyCode key) {
  const int character = key & 0xFF;
  if (character == 0) return (key >> 8) + 0x100;
  if (character >= 'a' && character <= 'z') return character - 'a' + 'A';
  return character;
}

int LetterOf(std::string_view text) {
  if (text.empty()) return -1;
  // Read as unsigned, so that letters above 0x7F compare equal to the key's character, which is
  // 0x80 to 0xFF and not negative. The -1 for an empty text equals no key.
  const auto c = static_cast<unsigned char>(text[0]);
  return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// An open slot alone is not enough: slot 0 has no pull-down, and a menu without items has its
// title highlighted with no box drawn under it.
bool PullDownOpen(const ViewerEngine& engine) {
  const int slot = engine.menuBar.openSlot;
  return engine.entry.viewMode == ViewMode::ShortMode && slot > 0 &&
         slot <= engine.menus.menuCount &&
         engine.menus.lastItem[static_cast<std::size_t>(slot)] >= 0;
}

void DrawAutoLookupMark(ViewerEngine& engine) {
  WriteAt(engine, LegendColumn(engine) + 1, BottomRow(engine), engine.screen.activeColors.highlight,
          engine.settings.autoLookup ? "\xFB" : " ");
}

// Builds the window from the outside in. The legend and the title row are written over the box's
// borders, so the box must come first. A short entry also gets its bar at rest, and a caller that
// wants an open pull-down kept must put the slot back afterwards.
void DrawWindow(ViewerEngine& engine, bool rereadTitle) {
  TextScreen& screen = engine.screen;
  const ColorSet& colors = screen.activeColors;
  const int top = engine.window.windowTop;
  const int height = engine.window.textRows + 4;
  SetPen(engine, 0, top);
  screen.currentAttribute = colors.normal;
  const int width = WindowWidth(engine);
  DrawBox(engine, width, height, DoubleLine);
  KeyLegend(engine);
  screen.currentAttribute = colors.normal;
  ClearRect(engine, {1, top + 1, width - 2, height - 2});
  // The rule under the bar joins the double sides. The pen runs on from the left joint over the
  // line to the right joint, so these three calls belong together.
  WriteAt(engine, 0, top + 2, colors.normal, "\xC7");
  RepeatHorizontal(engine, 0xC4, width - 2);
  PutChar(engine, 0xB6);
  DrawTitleRow(engine, rereadTitle);
  if (engine.entry.viewMode == ViewMode::ShortMode) {
    // DrawMenuBar highlights slot 0 whatever the state says, so the state is set to match it.
    engine.menuBar.highlightedSlot = 0;
    engine.menuBar.openSlot = 0;
    DrawMenuBar(engine);
  } else if (engine.entry.viewMode == ViewMode::LongMode) {
    DrawRelatedMarker(engine);
  }
}

// Writes the title into the top border, followed by the menu and item the entry hangs from, as far
// as they are known. The title is kept in menuBar, so a redraw without rereadTitle, or with the
// help file closed, needs no file access.
void DrawTitleRow(ViewerEngine& engine, bool rereadTitle) {
  MenuBarState& bar = engine.menuBar;
  if (rereadTitle && !engine.helpFile.helpFileClosed) {
    ReadBlock(engine, 8, 40);
    std::memcpy(bar.titleText.data(), engine.readBuffer.bytes.data(), 40);
    bar.titleText[40] = '\0';
  }
  TextScreen& screen = engine.screen;
  const std::string_view title = bar.titleText.data();
  const int T = static_cast<int>(title.size());
  // Read as signed, so that 0xFFFF becomes -1 and fails the range test: the entry then has no
  // menu, or no item.
  const int menu = static_cast<std::int16_t>(engine.entry.parentMenu);
  const int item = static_cast<std::int16_t>(engine.entry.parentItem);
  const bool hasMenu = menu >= 0 && menu < engine.menus.menuCount;
  screen.currentAttribute = screen.activeColors.normal;
  screen.writeRow = engine.window.windowTop;
  const int width = WindowWidth(engine);
  const int inside = width - 2;
  ClearTextMarks(engine, {1, screen.writeRow, inside, 1});
  if (!hasMenu) {
    screen.writeColumn = (width - (T + 3)) / 2;
    PutString(engine, " ");
    PutGuideText(engine, title);
    PutString(engine, " ");
    return;
  }
  const std::string_view menuTitle =
      engine.menus.menuTitles[static_cast<std::size_t>(menu) + 1].data();
  const int M = static_cast<int>(menuTitle.size());
  const bool hasItem =
      item >= 0 && item <= engine.menus.lastItem[static_cast<std::size_t>(menu) + 1];
  if (!hasItem) {
    const int total = T + 3 + M + 3;
    // A line that fits is centred: at 80 columns a title of 20 and a menu of 10 make a total of 36
    // and start at column 22. One wider than the 78 inside cells starts at column 2 and is cut at
    // the right border.
    screen.writeColumn = total > inside ? 2 : (width - total) / 2;
    PutString(engine, " ");
    PutGuideText(engine, title);
    PutString(engine, " \xAF ");  // a blank, the », a blank
    screen.penDrawsText = true;
    for (const char c : menuTitle) {
      if (total > inside && screen.writeColumn >= width - 1) break;
      PutChar(engine, static_cast<std::uint8_t>(c));
    }
    screen.penDrawsText = false;
    return;
  }
  // menuItems holds the items of one menu at a time, so the parent menu's must be loaded before
  // the item's text is taken from it.
  LoadMenuItems(engine, menu);
  const std::string_view itemText =
      engine.menuItems.itemTexts[static_cast<std::size_t>(item)].data();
  const int I = static_cast<int>(itemText.size());
  const int total = T + 3 + M + I + 6;
  screen.writeColumn = total > inside ? 2 : (width - total) / 2;
  PutString(engine, " ");
  PutGuideText(engine, title);
  PutString(engine, " \xAF ");
  // A menu title too long to leave room is cut to half of what the guide's title leaves: with both
  // 40 long at 80 columns, (78 - 43) / 2 = 17 characters. The lower limit of 0 keeps a very long
  // guide title from giving a negative length, which would turn into a huge one.
  PutGuideText(engine, T + M + 7 <= inside ? menuTitle
                                           : menuTitle.substr(0, static_cast<std::size_t>(std::max(
                                                                     (inside - (T + 3)) / 2, 0))));
  PutString(engine, " \xAF ");
  screen.penDrawsText = true;
  for (const char c : itemText) {
    // At 80 columns the item's last character is at column 76 at most, which leaves 77 for the
    // closing blank.
    if (screen.writeColumn >= width - 3) break;
    PutChar(engine, static_cast<std::uint8_t>(c));
  }
  screen.penDrawsText = false;
  PutChar(engine, ' ');
}

void DrawMenuBar(ViewerEngine& engine) {
  if (engine.entry.viewMode == ViewMode::LongMode) return;
  const MenuTable& menus = engine.menus;
  const int row = engine.window.windowTop + 1;
  ClearTextMarks(engine, {1, row, WindowWidth(engine) - 2, 1});
  for (int slot = 0; slot <= menus.menuCount; ++slot) {
    SetPen(engine, menus.menuColumns[static_cast<std::size_t>(slot)], row);
    engine.screen.currentAttribute = engine.screen.activeColors.bold;
    // The first slot is the engine's own; the others are the guide's menus.
    engine.screen.penDrawsText = slot > 0;
    PutStringUpTo(engine, menus.menuTitles[static_cast<std::size_t>(slot)].data(),
                  LastInside(engine));
    engine.screen.penDrawsText = false;
  }
  PaintSlot(engine, 0, engine.screen.activeColors.highlight);
}

// The old slot is painted before the new one, so that a slot that is both ends up highlighted.
void MoveBarHighlight(ViewerEngine& engine) {
  MenuBarState& bar = engine.menuBar;
  PaintSlot(engine, bar.highlightedSlot, engine.screen.activeColors.bold);
  PaintSlot(engine, bar.openSlot, engine.screen.activeColors.highlight);
  bar.highlightedSlot = bar.openSlot;
}

// Steps round the ring of slots 0 to menuCount: with three menus, right from 3 gives 0 and left
// from 0 gives 3. The old pull-down is taken off before the slot changes, and a menu without items
// only has its title highlighted.
void StepMenu(ViewerEngine& engine, int direction) {
  MenuBarState& bar = engine.menuBar;
  const int n = engine.menus.menuCount;
  if (bar.openSlot > 0) RestoreTextArea(engine);
  bar.openSlot += direction;
  if (bar.openSlot > n) bar.openSlot = 0;
  if (bar.openSlot < 0) bar.openSlot = n;
  MoveBarHighlight(engine);
  if (bar.openSlot > 0 && engine.menus.lastItem[static_cast<std::size_t>(bar.openSlot)] >= 0)
    OpenPullDown(engine);
}

// Needs openSlot on a menu that has items. It saves nothing of what it covers and starts with item
// 0 highlighted.
void OpenPullDown(ViewerEngine& engine) {
  MenuBarState& bar = engine.menuBar;
  const MenuTable& menus = engine.menus;
  const int m = bar.openSlot;
  bar.highlightedItem = 0;
  bar.targetItem = 0;
  // Menus are loaded by their number from 0, so slot 3 loads menu 2. This comes before the box is
  // measured, because its width is read from menuItems.
  LoadMenuItems(engine, m - 1);
  const int x = PullDownLeft(engine, m);
  const int width = PullDownWidth(engine);
  const int last = LastShownItem(engine, m);
  const std::uint8_t menuColor = engine.screen.activeColors.menu;
  // The height is last + 1 items and the two frame rows.
  DrawFrame(engine, {x, engine.window.windowTop + 2, width, last + 3}, SingleLine, menuColor, true);
  for (int i = 0; i <= last; ++i) {
    const int row = engine.window.windowTop + 3 + i;
    if (menus.checkMarkMenu == m && menus.checkMarkItem == i) {
      WriteAt(engine, x + 1, row, menuColor, "\xFB");  // the check mark
    }
    // Column x is the frame, x + 1 the check mark's and x + 2 a blank. The text may run up to the
    // last column inside the frame.
    SetPen(engine, x + 3, row);
    engine.screen.currentAttribute = menuColor;
    PutStringUpTo(engine, engine.menuItems.itemTexts[static_cast<std::size_t>(i)].data(),
                  x + width - 2);
  }
  PaintItem(engine, 0, engine.screen.activeColors.highlight);
}

void MoveItemHighlight(ViewerEngine& engine) {
  MenuBarState& bar = engine.menuBar;
  PaintItem(engine, bar.highlightedItem, engine.screen.activeColors.menu);
  PaintItem(engine, bar.targetItem, engine.screen.activeColors.highlight);
  bar.highlightedItem = bar.targetItem;
}

void RedrawPullDown(ViewerEngine& engine) {
  MenuBarState& bar = engine.menuBar;
  // OpenPullDown sets the highlight back to item 0, so the item is remembered across it and then
  // moved to.
  const int highlighted = bar.highlightedItem;
  OpenPullDown(engine);
  bar.targetItem = highlighted;
  MoveItemHighlight(engine);
}

void ClosePullDown(ViewerEngine& engine) {
  engine.menuBar.openSlot = 0;
  MoveBarHighlight(engine);
  RestoreTextArea(engine);
}

// Wraps at both ends over the items shown, not all that the file gives: with 0 to 4 shown, Up from
// 0 goes to 4 and Down from 4 to 0.
void StepItem(ViewerEngine& engine, int direction) {
  MenuBarState& bar = engine.menuBar;
  const int last = LastShownItem(engine, bar.openSlot);
  bar.targetItem = bar.highlightedItem + direction;
  if (bar.targetItem < 0) bar.targetItem = last;
  if (bar.targetItem > last) bar.targetItem = 0;
  MoveItemHighlight(engine);
}

void FirstOrLastItem(ViewerEngine& engine, bool last) {
  MenuBarState& bar = engine.menuBar;
  bar.targetItem = last ? LastShownItem(engine, bar.openSlot) : 0;
  MoveItemHighlight(engine);
}

// Turns a letter into the keys that would do the same, so the choice itself is left to the
// handling of those keys. The first match wins, and a letter without one changes nothing.
void FirstLetter(ViewerEngine& engine, KeyCode key) {
  const int letter = LetterOf(key);
  MenuBarState& bar = engine.menuBar;
  const MenuTable& menus = engine.menus;
  if (engine.entry.viewMode != ViewMode::ShortMode)
    return;  // long entries: the Related Topics list
  if (PullDownOpen(engine)) {
    for (int i = 0; i <= LastShownItem(engine, bar.openSlot); ++i) {
      if (LetterOf(engine.menuItems.itemTexts[static_cast<std::size_t>(i)].data()) != letter)
        continue;
      bar.targetItem = i;
      MoveItemHighlight(engine);
      StuffKey(engine, key::Enter);
      return;
    }
    return;
  }
  // Tested before the menus, so on the bar this letter does not reach a guide's menu that begins
  // with it.
  if (letter == 'E') {
    StuffKey(engine, key::Enter);
    return;
  }
  for (int slot = 1; slot <= menus.menuCount; ++slot) {
    if (LetterOf(menus.menuTitles[static_cast<std::size_t>(slot)].data()) != letter) continue;
    // The slot before the match is set so that a step right lands on it: for slot 3, openSlot
    // becomes 2 and StepMenu makes it 3. highlightedSlot is left alone, so the title really
    // painted is the one that gets cleared.
    bar.openSlot = slot - 1;
    StuffKey(engine, key::Right);
    return;
  }
}

}  // namespace qx
