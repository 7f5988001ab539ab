// Shows the engine's cell buffer on an ANSI terminal. Only the cells that changed since the
// last frame are written; every character goes out as the UTF-8 of its glyph (code page 437,
// or the guide's code page in a cell marked as its text), so no byte of any text reaches the
// terminal as a control.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video.h"

namespace qx {

enum class ColorMode : std::uint8_t {
  Ansi16,      // the 16 ANSI colours in PC order
  TrueColor,   // the exact VGA palette
  Monochrome,  // bold, underline, reverse and blink only
};

// What the terminal's locale takes: UTF-8, or bytes below 0x80 alone (frames and line drawing
// then come from the terminal's own line-drawing set, the other glyphs from their closest
// ASCII character).
enum class TextEncoding : std::uint8_t { Utf8, Ascii };

// The cells' text in an encoding: each glyph's bytes, and whether it is written in the
// terminal's line-drawing set (ESC ( 0).
struct GlyphTable {
  std::array<std::string, 256> bytes;
  std::array<bool, 256> lineDrawing{};
};

// lineDrawing is terminfo's acsc: pairs of a VT100 line-drawing character and the
// terminal's character for it; a VT100 character it lacks is drawn in ASCII (+ - |). In ASCII
// a character of another code page is drawn as code page 437 draws it, "?" where 437 lacks it.
GlyphTable MakeGlyphTable(TextEncoding encoding, std::string_view lineDrawing,
                          CodePage page = CodePage::Cp437);

struct CursorState {
  int column = 0;
  int row = 0;
  std::uint16_t shape = 0x0607;  // start line high, end line low; bit 5 of the start: hidden
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

struct Frame {
  std::span<const Cell> cells;  // row by row
  int columns = 80;             // cells per row
  int rows = 25;
  bool blink = true;  // bit 7 of an attribute blinks; otherwise a bright background
  CursorState cursor;
  std::span<const TextMark> marks;  // a guide's text among the cells; none when empty
};

// The application's screen under the page while a resident copy pops up over it. Wherever the
// page still holds the image's cell, the application's own cell is shown, with its full text
// and colours; where only the attribute changed (a shadow), its text in the page's attribute.
struct Underlay {
  std::vector<Cell> image;         // the application's cells as the engine sees them
  std::vector<std::string> cells;  // what draws each cell: its pen and its text
  std::vector<std::string> texts;  // its text alone; empty for the right half of a wide one
  // What clears the row from the cell on, where the row ends in cleared cells of one pen; empty
  // elsewhere. A terminal keeps such a row as the application left it, not as written blanks.
  std::vector<std::string> clearsToEnd;
  // What draws each whole row on a cleared line from its first column, in the plain pen before
  // and after: how a row the pop-up covered is given back.
  std::vector<std::string> rowsDrawn;
  int columns = 0;
  int rows = 0;
};

class Presenter {
 public:
  explicit Presenter(ColorMode mode);
  // The encoding that the terminal's locale takes, and the terminal's line-drawing set.
  void SetTextEncoding(TextEncoding encoding, std::string_view lineDrawing);
  // The code page of the cells marked as a guide's text.
  void SetTextCodePage(CodePage page);

  // Appends to out what turns the terminal (terminalColumns × terminalRows) from the last
  // frame into this one. The frame is clipped to the terminal.
  void Render(const Frame& frame, int terminalColumns, int terminalRows, std::string& out);
  // Forgets what the terminal shows: the next frame is written whole.
  void Invalidate() { valid_ = false; }
  ColorMode mode() const { return mode_; }
  // With an underlay the terminal is known to show it: nothing is cleared, and the next frame
  // writes only the cells that differ from it. Null takes it away.
  void SetUnderlay(const Underlay* underlay);

  // The escape sequence that sets an attribute, without the leading ESC [.
  static std::string AttributeSequence(ColorMode mode, std::uint8_t attribute, bool blink);

 private:
  // Appends what shows one cell that the underlay holds; false when it holds no such cell.
  bool AppendUnderlay(const Frame& frame, int column, int row, Cell cell, std::string& out) const;
  void RestoreWholeRows(const Frame& frame, int columns, int rows, std::string& out);

  ColorMode mode_;
  TextEncoding encoding_ = TextEncoding::Utf8;
  std::string lineDrawing_;
  CodePage textCodePage_ = CodePage::Cp437;
  GlyphTable glyphs_;      // the engine's own cells
  GlyphTable textGlyphs_;  // the cells of a guide's text
  const Underlay* underlay_ = nullptr;
  bool underlayShown_ = false;  // the terminal shows the underlay as it is
  bool valid_ = false;
  std::vector<Cell> shown_;
  std::vector<std::uint8_t> shownText_;  // 1: the cell was shown as a guide's text
  int shownColumns_ = 0;
  int shownRows_ = 0;
  bool shownBlink_ = true;
  CursorState shownCursor_;
  bool shownCursorValid_ = false;
};

// The VGA palette, in PC colour order, as 0xRRGGBB.
extern const std::array<std::uint32_t, 16> VgaPalette;
// PC colour order (blue is 1) to ANSI order (red is 1); the order swaps blue and red, cyan and
// yellow, so the same table also turns ANSI into PC.
inline constexpr std::array<std::uint8_t, 8> AnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace qx
