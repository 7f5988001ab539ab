// The text screen: character cells of the video page, drawn with a pen (a write position and
// the current attribute), boxes and framed dialogs, blocks, the hardware cursor, the adapter
// classification and the five colour groups of the user interface.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/video.h"

namespace qx {

struct ScreenEngine;

enum class AdapterClass : std::uint8_t { Mda, Hercules, CgaSnow, Cga, Ega, Vga, Mcga };

struct ColorSet {
  std::uint8_t normal = 0x1F;
  std::uint8_t highlight = 0x4F;
  std::uint8_t bold = 0x1E;
  std::uint8_t underline = 0x1D;
  std::uint8_t menu = 0x3F;
  friend bool operator==(const ColorSet&, const ColorSet&) = default;
};

inline constexpr ColorSet ColorDefaults{0x1F, 0x4F, 0x1E, 0x1D, 0x3F};
inline constexpr ColorSet MonoDefaults{0x07, 0x70, 0x0F, 0x01, 0x07};

// Top-left, top-right, bottom-right, bottom-left, top, bottom, left and right edge.
using BoxStyle = std::array<std::uint8_t, 8>;

inline constexpr std::array<BoxStyle, 6> BoxStyles = {{
    {0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xC4, 0xB3, 0xB3},  // single line
    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xCD, 0xBA, 0xBA},  // double line
    {0xDC, 0xDC, 0xDF, 0xDF, 0xDC, 0xDF, 0xDB, 0xDB},  // half blocks
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC, 0xDB, 0xDB},  // full blocks, thin top and bottom
    {0xDC, 0xDC, 0xDB, 0xDB, 0xDC, 0xDC, 0xDB, 0xDB},  // lower half top
    {0xDB, 0xDB, 0xDF, 0xDF, 0xDF, 0xDF, 0xDB, 0xDB},  // upper half bottom
}};

// The style word of DrawBox and DrawFrame: high byte 0, every border cell the character in
// the low byte; 1, predefined style number; 2, the characters of a BoxStyle argument.
inline constexpr std::uint16_t SingleLine = 0x100;
inline constexpr std::uint16_t DoubleLine = 0x101;
inline constexpr std::uint16_t CustomStyle = 0x200;

// The bright form of an attribute: its foreground made intense when it is not already.
constexpr std::uint8_t BrightForm(std::uint8_t attribute) {
  return (attribute & 0x0F) < 8 ? static_cast<std::uint8_t>(attribute + 8) : attribute;
}

inline constexpr std::uint16_t HiddenCursorShape = 0x2020;

// Every screen of the engine is laid out 80 columns wide, or as wide as a narrower screen down
// to 60 columns: the window's bottom border then still holds its key legend and position
// indicator side by side. A narrower screen shows the left part of a 60-column layout.
inline constexpr int WidestLayout = 80;
inline constexpr int NarrowestLayout = 60;
inline constexpr std::uint8_t ShadowAttribute = 0x07;

// The primitives that touch video memory. DetectAdapter binds one set once: plain block
// moves, or the set that waits for the retrace before every access (CGA snow).
struct CellAccess {
  void (*fill)(Video&, std::span<Cell> cells, Cell value);
  void (*copyOut)(Video&, std::span<const Cell> from, std::span<Cell> into);
  void (*copyIn)(Video&, std::span<const Cell> from, std::span<Cell> into);
  Cell (*read)(Video&, const Cell& cell);
  void (*write)(Video&, Cell& cell, Cell value);
  void (*writeAttribute)(Video&, Cell& cell, std::uint8_t attribute);
  // Copies inside the page, towards lower addresses (scrolling up).
  void (*move)(Video&, std::span<Cell> page, std::size_t to, std::size_t from, std::size_t count);
};

extern const CellAccess PlainAccess;
extern const CellAccess SnowGuardedAccess;

struct TextScreen {
  int rows = 25;
  int columns = 80;
  int cellCount = 25 * 80;
  int pageBytes = 2 * 25 * 80;
  int rowBytes = 160;
  int layoutColumns = 80;  // the width every screen is laid out in
  std::uint8_t videoMode = 3;
  int activePage = 0;
  int pageStart = 0;
  int statusPort = 0x3DA;
  int cursorColumn = 0;  // the application's cursor when the geometry was read
  int cursorRow = 0;
  AdapterClass adapterClass = AdapterClass::Vga;
  bool colorDisplay = true;
  bool colorless = false;  // the display shows no colour at all
  bool snowGuard = false;
  std::uint16_t insertCursorShape = 0x0007;
  std::uint16_t overwriteCursorShape = 0x0607;
  int writeColumn = 0;  // the pen
  int writeRow = 0;
  std::uint8_t currentAttribute = 0x07;
  // The pen draws a guide's text: what it writes is marked to show in the guide's code page.
  bool penDrawsText = false;
  int cursorSaveDepth = -1;
  std::uint16_t savedCursorShape = 0;
  int savedCursorColumn = 0;
  int savedCursorRow = 0;
  ColorSet colorColors = ColorDefaults;
  ColorSet monoColors = MonoDefaults;
  ColorSet activeColors = ColorDefaults;
  bool savedBlinkState = true;
  const CellAccess* access = &PlainAccess;
};

// A rectangle of cells: its top left cell and its size.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A frame of the 80-column layout made to fit the layout's width: narrowed to it when wider and
// moved left until its right border is on the screen. A shadow may fall past the last column.
Rect FitFrame(const TextScreen& screen, Rect frame);
// The last column inside a frame's right border.
constexpr int InnerRight(Rect frame) {
  return frame.left + frame.width - 2;
}

// Start-up and pop-up.
void DetectAdapter(ScreenEngine& engine);
void ReadGeometry(ScreenEngine& engine);
void ApplyColorSets(ScreenEngine& engine);
bool SetBlink(ScreenEngine& engine, bool on);
// The application gets back the blink state it had before start-up.
void RestoreBlink(ScreenEngine& engine);

// Drawing at the pen in the current attribute. Runs that pass the last column go on at the
// start of the next row; whatever passes the end of the page is not drawn. Rectangles (fills,
// blocks, boxes, shadows) are cut at the last column.
void PutString(ScreenEngine& engine, std::string_view text);  // up to a NUL inside, if any
// The pen moved to column and row with the attribute, then PutString.
void PutStringAt(ScreenEngine& engine, int column, int row, std::uint8_t attribute,
                 std::string_view text);
// PutString of a guide's text (its title, a menu's name): marked to show in its code page.
void PutGuideText(ScreenEngine& engine, std::string_view text);
// PutString cut after lastColumn (text cut at a frame).
void PutStringUpTo(ScreenEngine& engine, std::string_view text, int lastColumn);
// Hints in a row from column, gap blanks apart; where they do not reach lastColumn the gaps
// shrink to one blank, then the row starts further left, down to firstColumn; what still does
// not fit is cut at lastColumn.
void PutHints(ScreenEngine& engine, int row, int column, int firstColumn, int lastColumn,
              std::span<const std::string_view> hints, int gap);
void PutChar(ScreenEngine& engine, std::uint8_t character);
void RepeatHorizontal(ScreenEngine& engine, std::uint8_t character, int count);
void RepeatVertical(ScreenEngine& engine, std::uint8_t character, int count);
void FillAttribute(ScreenEngine& engine, int count);
void ClearScreen(ScreenEngine& engine, std::uint8_t character = ' ');
void FillRect(ScreenEngine& engine, int width, int height, std::uint8_t character);
void ClearRect(ScreenEngine& engine, Rect area);
// A block of width × height cells, row by row, in the caller's buffer (which must hold them).
void GetBlock(ScreenEngine& engine, int width, int height, std::span<Cell> block);
void PutBlock(ScreenEngine& engine, int width, int height, std::span<const Cell> block);
Cell ReadCell(ScreenEngine& engine, int byteOffset);
void DrawBox(ScreenEngine& engine, int width, int height, std::uint16_t style,
             const BoxStyle* custom = nullptr);
// The shadow's attribute over the area, the characters kept.
void DrawShadow(ScreenEngine& engine, Rect area);
// A box with a cleared interior, with a shadow on a colour display when asked.
void DrawFrame(ScreenEngine& engine, Rect frame, std::uint16_t style, std::uint8_t attribute,
               bool shadow);
// The marks of a guide's text taken off the cells of an area, as a new drawing of the text
// there starts.
void ClearTextMarks(ScreenEngine& engine, Rect area);
// The marks of an area moved down by rows (up when negative) with the cells the area's block
// was moved with; the cells it leaves hold no text.
void MoveTextMarks(ScreenEngine& engine, Rect area, int rows);
// The pen at a 0-based column and row.
void SetPen(ScreenEngine& engine, int column, int row);
// The pen from 1-based column and row; the hardware cursor follows.
void SetWritePosition(ScreenEngine& engine, int column, int row);

// The hardware cursor.
void SetCursor(ScreenEngine& engine, int column, int row);
void SetCursorToPen(ScreenEngine& engine);
void HideCursor(ScreenEngine& engine);
void SetCursorShape(ScreenEngine& engine, std::uint16_t shape);
void SaveCursor(ScreenEngine& engine);
void RestoreCursor(ScreenEngine& engine);

}  // namespace qx
