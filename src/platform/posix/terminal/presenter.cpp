#include "platform/posix/terminal/presenter.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace qx {

const std::array<std::uint32_t, 16> VgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

// Code page 437 in ASCII: the closest character of each glyph; for 0xB0 to 0xDF (blocks and
// frames) the VT100 line-drawing character, written in the terminal's line-drawing set.
constexpr std::string_view AsciiLow = " oo****.#o#oodd*><|!PS-|^v><L-^v";  // 0x00 to 0x1F
constexpr std::string_view AsciiLatin =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?\?!<>";                     // 0x80
constexpr std::string_view AsciiGreek = "aBGpSsutFTOd8fen=+><()/~o..vn2# ";  // 0xE0 to 0xFF
constexpr std::string_view DrawnHigh = "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000";
static_assert(AsciiLow.size() == 0x20 && AsciiLatin.size() == 0x30 && AsciiGreek.size() == 0x20);
static_assert(DrawnHigh.size() == 0x30);
constexpr std::string_view VtFallback = "a#0#q-x|l+k+m+j+t+u+w+v+n+";

char FallbackOf(char vt) {
  for (std::size_t i = 0; i + 1 < VtFallback.size(); i += 2) {
    if (VtFallback[i] == vt) return VtFallback[i + 1];
  }
  return '+';
}

void AppendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

void AppendRgb(std::string& out, std::uint32_t rgb) {
  AppendNumber(out, static_cast<int>((rgb >> 16) & 0xFF));
  out += ';';
  AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
  out += ';';
  AppendNumber(out, static_cast<int>(rgb & 0xFF));
}

void MoveTo(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

bool Hidden(std::uint16_t shape) {
  return (shape & 0x2000) != 0;
}

// A cursor that starts at the top line is a block; otherwise an underline.
int CursorStyle(std::uint16_t shape) {
  return (shape >> 8) <= 1 ? 2 : 4;
}

}  // namespace

GlyphTable MakeGlyphTable(TextEncoding encoding, std::string_view lineDrawing, CodePage page) {
  GlyphTable table;
  if (encoding == TextEncoding::Ascii && page != CodePage::Cp437) {
    const GlyphTable own = MakeGlyphTable(encoding, lineDrawing);
    for (int code = 0; code < 256; ++code) {
      const auto at = static_cast<std::size_t>(code);
      const auto same =
          FromUnicode(CodePage::Cp437, ToUnicode(page, static_cast<std::uint8_t>(code)));
      table.bytes[at] = same ? own.bytes[*same] : "?";
      table.lineDrawing[at] = same && own.lineDrawing[*same];
    }
    return table;
  }
  for (int code = 0; code < 256; ++code) {
    const auto at = static_cast<std::size_t>(code);
    if (encoding == TextEncoding::Utf8) {
      AppendUtf8(table.bytes[at], ToUnicode(page, static_cast<std::uint8_t>(code)));
      continue;
    }
    if (code < 0x20) {
      table.bytes[at] = std::string(1, AsciiLow[at]);
    } else if (code < 0x7F) {
      table.bytes[at] = std::string(1, static_cast<char>(code));
    } else if (code == 0x7F) {
      table.bytes[at] = "^";
    } else if (code >= 0xB0 && code <= 0xDF) {
      const char vt = DrawnHigh[at - 0xB0];
      std::size_t pair = 0;
      while (pair + 1 < lineDrawing.size() && lineDrawing[pair] != vt)
        pair += 2;
      if (pair + 1 < lineDrawing.size() &&
          static_cast<unsigned char>(lineDrawing[pair + 1]) < 0x80) {
        table.bytes[at] = std::string(1, lineDrawing[pair + 1]);
        table.lineDrawing[at] = true;
      } else {
        table.bytes[at] = std::string(1, FallbackOf(vt));
      }
    } else if (code < 0xB0) {
      table.bytes[at] = std::string(1, AsciiLatin[at - 0x80]);
    } else {
      table.bytes[at] = std::string(1, AsciiGreek[at - 0xE0]);
    }
  }
  return table;
}

Presenter::Presenter(ColorMode mode)
    : mode_(mode), glyphs_(MakeGlyphTable(TextEncoding::Utf8, {})), textGlyphs_(glyphs_) {}

void Presenter::SetTextEncoding(TextEncoding encoding, std::string_view lineDrawing) {
  encoding_ = encoding;
  lineDrawing_ = lineDrawing;
  glyphs_ = MakeGlyphTable(encoding, lineDrawing);
  textGlyphs_ = MakeGlyphTable(encoding, lineDrawing, textCodePage_);
  valid_ = false;
}

void Presenter::SetTextCodePage(CodePage page) {
  if (page == textCodePage_) return;
  textCodePage_ = page;
  textGlyphs_ = MakeGlyphTable(encoding_, lineDrawing_, page);
  valid_ = false;
}

std::string Presenter::AttributeSequence(ColorMode mode, std::uint8_t attribute, bool blink) {
  const int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  const bool bit7 = (attribute & 0x80) != 0;
  const bool blinking = bit7 && blink;
  if (bit7 && !blink) background += 8;
  std::string sequence = "0";
  if (mode == ColorMode::Monochrome) {
    // The monochrome display's rules: 7 on 0 is reverse, foreground 1 underlines, the
    // intensity bit is bold, black on black is invisible.
    const int plain = foreground & 0x07;
    if ((background & 0x07) != 0 && plain == 0) {
      sequence += ";7";
    } else if (plain == 0) {
      sequence += ";8";
    } else if (plain == 1) {
      sequence += ";4";
    }
    if ((foreground & 0x08) != 0) sequence += ";1";
  } else if (mode == ColorMode::TrueColor) {
    sequence += ";38;2;";
    AppendRgb(sequence, VgaPalette[static_cast<std::size_t>(foreground)]);
    sequence += ";48;2;";
    AppendRgb(sequence, VgaPalette[static_cast<std::size_t>(background)]);
  } else {
    sequence += ';';
    AppendNumber(sequence,
                 (foreground >= 8 ? 90 : 30) + AnsiOfPc[static_cast<std::size_t>(foreground & 7)]);
    sequence += ';';
    AppendNumber(sequence,
                 (background >= 8 ? 100 : 40) + AnsiOfPc[static_cast<std::size_t>(background & 7)]);
  }
  if (blinking) sequence += ";5";
  return sequence;
}

void Presenter::SetUnderlay(const Underlay* underlay) {
  underlay_ = underlay;
  underlayShown_ = underlay != nullptr;
  valid_ = false;
}

bool Presenter::AppendUnderlay(const Frame& frame, int column, int row, Cell cell,
                               std::string& out) const {
  if (underlay_ == nullptr || column >= underlay_->columns || row >= underlay_->rows) return false;
  const auto at = [&](int c) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(underlay_->columns) +
           static_cast<std::size_t>(c);
  };
  const std::size_t index = at(column);
  const Cell image = underlay_->image[index];
  if ((cell & 0xFF) != (image & 0xFF)) return false;
  const std::string& text = underlay_->texts[index];
  if (cell == image) {
    const std::string& clear = underlay_->clearsToEnd[index];
    const auto rowEnd = static_cast<std::size_t>(row + 1) * static_cast<std::size_t>(frame.columns);
    const auto frameAt = static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.columns) +
                         static_cast<std::size_t>(column);
    // The rest of the row is cleared at once only when all of it is the application's now.
    if (!clear.empty() && underlay_->columns >= frame.columns &&
        std::equal(frame.cells.begin() + static_cast<std::ptrdiff_t>(frameAt),
                   frame.cells.begin() + static_cast<std::ptrdiff_t>(rowEnd),
                   underlay_->image.begin() + static_cast<std::ptrdiff_t>(index))) {
      MoveTo(out, column, row);
      out += clear;
      return true;
    }
    if (!text.empty()) {
      MoveTo(out, column, row);
      out += underlay_->cells[index];
      return true;
    }
    // The right half of a wide character: the whole character again from its left half, when
    // that is the application's too.
    const auto frameIndex = [&](int c) {
      return static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.columns) +
             static_cast<std::size_t>(c);
    };
    if (column > 0 && frame.cells[frameIndex(column - 1)] == underlay_->image[at(column - 1)]) {
      MoveTo(out, column - 1, row);
      out += underlay_->cells[at(column - 1)];
      return true;
    }
    MoveTo(out, column, row);
    out += "\x1b[0m ";
    return true;
  }
  // The attribute changed, the character stayed: the application's text in the new colours.
  MoveTo(out, column, row);
  out += "\x1b[";
  out += AttributeSequence(mode_, static_cast<std::uint8_t>(cell >> 8), frame.blink);
  out += 'm';
  out += text.empty() ? std::string(" ") : text;
  return true;
}

// Rows top to bottom become new, empty lines: deleted, so the rows below move up, then as many
// inserted, so those move back. Neither touches the terminal's history, as scrolling a region
// would (tmux keeps the top line of any region it scrolls).
static void ClearRows(int top, int bottom, std::string& out) {
  const int count = bottom - top + 1;
  out += "\x1b[0m";
  MoveTo(out, 0, top);
  out += "\x1b[";
  AppendNumber(out, count);
  out += "M\x1b[";
  AppendNumber(out, count);
  out += 'L';
}

// A row that becomes the application's again is drawn afresh on a new line, so the terminal
// keeps it as the application left it: its cleared cells are no written blanks. Only the cells
// the application wrote are drawn again, and cleared runs in a colour. A screen of another width
// than the application's is drawn cell by cell instead.
void Presenter::RestoreWholeRows(const Frame& frame, int columns, int rows, std::string& out) {
  if (underlay_->columns != columns ||
      underlay_->rowsDrawn.size() != static_cast<std::size_t>(underlay_->rows)) {
    return;
  }
  const auto frameRow = [&](int row) {
    return frame.cells.begin() +
           static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) *
                                       static_cast<std::size_t>(frame.columns));
  };
  const auto imageRow = [&](int row) {
    return underlay_->image.begin() +
           static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) *
                                       static_cast<std::size_t>(underlay_->columns));
  };
  const auto shownRow = [&](int row) {
    return shown_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) *
                                                        static_cast<std::size_t>(columns));
  };
  const auto restored = [&](int row) {
    return row < std::min(rows, underlay_->rows) &&
           std::equal(frameRow(row), frameRow(row) + columns, imageRow(row)) &&
           !std::equal(shownRow(row), shownRow(row) + columns, imageRow(row));
  };
  for (int top = 0; top < rows;) {
    if (!restored(top)) {
      ++top;
      continue;
    }
    int bottom = top;
    while (bottom + 1 < rows && restored(bottom + 1))
      ++bottom;
    ClearRows(top, bottom, out);
    for (int row = top; row <= bottom; ++row) {
      const std::string& drawn = underlay_->rowsDrawn[static_cast<std::size_t>(row)];
      if (!drawn.empty()) {
        MoveTo(out, 0, row);
        out += drawn;
      }
      std::copy(frameRow(row), frameRow(row) + columns, shownRow(row));
    }
    top = bottom + 1;
  }
}

void Presenter::Render(const Frame& frame, int terminalColumns, int terminalRows,
                       std::string& out) {
  const int columns = std::max(0, std::min(frame.columns, terminalColumns));
  const int rows = std::max(0, std::min(frame.rows, terminalRows));
  if (!valid_ && underlayShown_) {
    // The terminal shows the application: the page as it was at the start is what is shown.
    shown_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0x0720);
    shownText_.assign(shown_.size(), 0);
    for (int row = 0; row < std::min(rows, underlay_->rows); ++row) {
      for (int column = 0; column < std::min(columns, underlay_->columns); ++column) {
        shown_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(column)] =
            underlay_->image[static_cast<std::size_t>(row) *
                                 static_cast<std::size_t>(underlay_->columns) +
                             static_cast<std::size_t>(column)];
      }
    }
    shownColumns_ = columns;
    shownRows_ = rows;
    shownBlink_ = frame.blink;
    shownCursorValid_ = false;
    valid_ = true;
    underlayShown_ = false;
  }
  if (!valid_ || columns != shownColumns_ || rows != shownRows_ || frame.blink != shownBlink_) {
    // Over an application's screen the clear leaves the terminal's history alone: a terminal
    // may keep a whole screen it clears in its scroll-back.
    out += underlay_ != nullptr ? "\x1b[0m\x1b[2;1H\x1b[J\x1b[1;1H\x1b[2K" : "\x1b[0m\x1b[2J";
    shown_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
    shownText_.assign(shown_.size(), 0);
    shownColumns_ = columns;
    shownRows_ = rows;
    shownBlink_ = frame.blink;
    shownCursorValid_ = false;
    valid_ = false;
  }
  bool drawingSet = false;  // the terminal's line-drawing set is in force
  const std::size_t startSize = out.size();
  if (valid_ && underlay_ != nullptr) RestoreWholeRows(frame, columns, rows, out);
  int penColumn = -1;  // where the terminal's cursor is, -1 when unknown
  int penRow = -1;
  int attribute = -1;  // the attribute in force, -1 when unknown
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto index = static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.columns) +
                         static_cast<std::size_t>(column);
      const Cell cell = index < frame.cells.size() ? frame.cells[index] : Cell{0x0720};
      const auto shownIndex = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                              static_cast<std::size_t>(column);
      Cell& shown = shown_[shownIndex];
      const bool text = index < frame.marks.size() && ShowsText(cell, frame.marks[index]);
      if (valid_ && shown == cell && (shownText_[shownIndex] != 0) == text) continue;
      shownText_[shownIndex] = text ? 1 : 0;
      if (drawingSet && underlay_ != nullptr) {
        out += "\x1b(B";  // the application's cells are its own text
        drawingSet = false;
      }
      if (AppendUnderlay(frame, column, row, cell, out)) {
        // Its pen and width are the application's: place and pen are unknown after it.
        shown = cell;
        penRow = -1;
        attribute = -1;
        continue;
      }
      if (penRow != row || penColumn != column) MoveTo(out, column, row);
      const int cellAttribute = cell >> 8;
      if (cellAttribute != attribute) {
        out += "\x1b[";
        out += AttributeSequence(mode_, static_cast<std::uint8_t>(cellAttribute), frame.blink);
        out += 'm';
        attribute = cellAttribute;
      }
      const std::size_t glyph = cell & 0xFF;
      const GlyphTable& glyphs = text ? textGlyphs_ : glyphs_;
      if (glyphs.lineDrawing[glyph] != drawingSet) {
        drawingSet = !drawingSet;
        out += drawingSet ? "\x1b(0" : "\x1b(B";
      }
      out += glyphs.bytes[glyph];
      shown = cell;
      penRow = row;
      // After the last column the terminal's cursor position depends on its wrapping rules.
      penColumn = column + 1 < terminalColumns ? column + 1 : -1;
    }
  }
  if (drawingSet) out += "\x1b(B";
  valid_ = true;
  const bool wroteCells = out.size() != startSize;
  if (wroteCells) out.insert(startSize, "\x1b[?25l");  // no cursor flicker while drawing

  const CursorState& cursor = frame.cursor;
  const bool visible = !Hidden(cursor.shape) && cursor.column >= 0 && cursor.row >= 0 &&
                       cursor.column < columns && cursor.row < rows;
  const bool shownVisible = shownCursorValid_ && !Hidden(shownCursor_.shape);
  if (visible) {
    if (!shownCursorValid_ || CursorStyle(shownCursor_.shape) != CursorStyle(cursor.shape) ||
        Hidden(shownCursor_.shape)) {
      out += "\x1b[";
      AppendNumber(out, CursorStyle(cursor.shape));
      out += " q";
    }
    if (wroteCells || !shownCursorValid_ || shownCursor_.column != cursor.column ||
        shownCursor_.row != cursor.row) {
      MoveTo(out, cursor.column, cursor.row);
    }
    if (wroteCells || !shownVisible) out += "\x1b[?25h";
  } else if (!wroteCells && (shownVisible || !shownCursorValid_)) {
    out += "\x1b[?25l";
  }
  shownCursor_ = cursor;
  if (!visible) shownCursor_.shape = 0x2020;
  shownCursorValid_ = true;
}

}  // namespace qx
