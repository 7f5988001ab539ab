#include "platform/posix/terminal/posix_video.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/terminal/terminfo.h"

namespace qx {
namespace {

constexpr int MinimumColumns = 60;  // the narrowest screen the engine lays out
constexpr int MinimumRows = 25;
constexpr int MaximumColumns = 255;
constexpr int MaximumRows = 255;
constexpr int TallestScreen = 70;
constexpr std::uint8_t PlainAttribute = 0x07;

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr std::string_view Digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t taken = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const auto byte = i < taken ? static_cast<unsigned char>(bytes[at + i]) : 0U;
      group = (group << 8) | byte;
    }
    for (std::size_t i = 0; i < 4; ++i) {
      out += i <= taken ? Digits[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
}

}  // namespace

std::string ClipboardSequence(std::string_view utf8) {
  std::string sequence = "\x1b]52;c;";
  sequence.reserve(sequence.size() + (utf8.size() + 2) / 3 * 4 + 1);
  AppendBase64(sequence, utf8);
  sequence += '\a';
  return sequence;
}

ColorMode ChooseColorMode() {
  if (Set("NO_COLOR")) return ColorMode::Monochrome;
  const std::string_view type = TerminalType();
  if (type.empty() || type == "dumb" || type.starts_with("vt1") || type.starts_with("vt2") ||
      type == "vt52") {
    return ColorMode::Monochrome;
  }
  // A terminal whose entry gives it fewer than the eight ANSI colours (xterm-mono) has none.
  if (const TerminfoEntry entry = ReadTerminfo(type); entry.found && entry.colors < 8) {
    return ColorMode::Monochrome;
  }
  const char* colorTerm = std::getenv("COLORTERM");
  const std::string_view depth = colorTerm == nullptr ? "" : colorTerm;
  if (depth == "truecolor" || depth == "24bit") return ColorMode::TrueColor;
  return ColorMode::Ansi16;
}

// The codeset of the user's LC_CTYPE; the program's own locale is left as it was.
TextEncoding ChooseTextEncoding() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string kept = current != nullptr ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return TextEncoding::Ascii;
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, kept.c_str());
  return utf8 ? TextEncoding::Utf8 : TextEncoding::Ascii;
}

PosixVideo::PosixVideo(Terminal& terminal, ColorMode mode, PosixConsole* console)
    : terminal_(terminal), console_(console), presenter_(mode), tallestRows_(TallestScreen) {
  if (const TextEncoding encoding = ChooseTextEncoding(); encoding != TextEncoding::Utf8) {
    presenter_.SetTextEncoding(encoding, ReadTerminfo(TerminalType()).lineDrawing);
  }
  FitPage(terminal_.Size());
}

void PosixVideo::FitPage(TerminalSize size) {
  const int columns = std::clamp(size.columns, MinimumColumns, MaximumColumns);
  const int rows = std::clamp(size.rows, MinimumRows, MaximumRows);
  if (columns == pageColumns_ && rows == pageRows_) return;
  std::vector<Cell> page(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows),
                         Cell{0x0720});
  // What was drawn keeps its place.
  const auto newColumns = static_cast<std::size_t>(columns);
  const auto oldColumns = static_cast<std::size_t>(pageColumns_);
  for (std::size_t r = 0; r < static_cast<std::size_t>(std::min(rows, pageRows_)); ++r) {
    for (std::size_t c = 0; c < std::min(newColumns, oldColumns); ++c) {
      page[r * newColumns + c] = page_[r * oldColumns + c];
    }
  }
  page_ = std::move(page);
  // The page's cells moved: the marks of its text go with the next drawing of it.
  marks_.assign(page_.size(), TextMark{});
  pageColumns_ = columns;
  pageRows_ = rows;
}

VideoProbe PosixVideo::Probe() {
  VideoProbe probe;
  // A terminal is a display of the VGA class: colour, or monochrome in mode 7.
  const bool mono = presenter_.mode() == ColorMode::Monochrome;
  probe.videoMode = mono ? 7 : 3;
  probe.activeDisplayCode = mono ? 7 : 8;
  probe.cursorShape = cursor_.shape;
  probe.colorless = mono;
  return probe;
}

VideoGeometry PosixVideo::Geometry() {
  const TerminalSize size = terminal_.Size();
  FitPage(size);
  VideoGeometry geometry;
  geometry.videoMode = presenter_.mode() == ColorMode::Monochrome ? 7 : 3;
  // A terminal taller than the tallest layout is used down to that row; the rows below are
  // left as they are.
  geometry.rowsByte = std::min(size.rows, tallestRows_) - 1;
  laidOutSize_ = size;
  geometry.columns = pageColumns_;
  geometry.cursorColumn = cursor_.column;
  geometry.cursorRow = cursor_.row;
  return geometry;
}

bool PosixVideo::TakeResized() {
  const TerminalSize size = terminal_.Size();
  if (size.columns == laidOutSize_.columns && size.rows == laidOutSize_.rows) return false;
  laidOutSize_ = size;
  return true;
}

bool PosixVideo::CursorAddressing() {
  const std::string_view type = TerminalType();
  return !type.empty() && type != "dumb";
}

void PosixVideo::SetCursorPosition(int column, int row) {
  cursor_.column = column;
  cursor_.row = row;
}

void PosixVideo::Release(bool keepImage) {
  if (console_ != nullptr) console_->Flush();
  std::string out;
  if (terminal_.Entered()) {
    Present();
    terminal_.Leave();
  } else if (keepImage && terminal_.IsTerminal()) {
    // A screen drawn but never shown (the usage screen) is shown as a whole screen.
    out = "\x1b[H\x1b[2J";
  }
  if (!keepImage || !terminal_.IsTerminal()) return;
  // The last screen is written into the user's own screen, row by row, where it stays.
  const TerminalSize size = terminal_.Size();
  int rows = std::min(size.rows, pageRows_);
  const int columns = std::min(size.columns, pageColumns_);
  // Blank rows below the last drawn one are left out, so the window is not scrolled away.
  const auto blankRow = [&](int row) {
    const auto begin = page_.begin() + static_cast<std::ptrdiff_t>(row) * pageColumns_;
    return std::all_of(begin, begin + columns, [](Cell c) { return c == Cell{0x0720}; });
  };
  while (rows > 0 && blankRow(rows - 1))
    --rows;
  for (int row = 0; row < rows; ++row) {
    int attribute = -1;
    for (int column = 0; column < columns; ++column) {
      const Cell cell =
          page_[static_cast<std::size_t>(row) * static_cast<std::size_t>(pageColumns_) +
                static_cast<std::size_t>(column)];
      if ((cell >> 8) != attribute) {
        attribute = cell >> 8;
        out += "\x1b[" + KeptAttributeSequence(static_cast<std::uint8_t>(attribute)) + "m";
      }
      AppendCellText(out, static_cast<std::size_t>(row) * static_cast<std::size_t>(pageColumns_) +
                              static_cast<std::size_t>(column));
    }
    out += "\x1b[0m\r\n";
  }
  terminal_.Write(out);
}

// What stays in the user's terminal is drawn in its own colours wherever the engine drew in
// the plain attribute (the cleared screen around a box, plain text): grey on black would stay
// there as a dark band in a light terminal's scroll-back.
std::string PosixVideo::KeptAttributeSequence(std::uint8_t attribute) const {
  if (attribute == PlainAttribute) return "0";
  return Presenter::AttributeSequence(presenter_.mode(), attribute, blink_);
}

void PosixVideo::SetTextCodePage(CodePage page) {
  textCodePage_ = page;
  presenter_.SetTextCodePage(page);
}

void PosixVideo::AppendCellText(std::string& out, std::size_t index) const {
  const Cell cell = page_[index];
  const bool text = index < marks_.size() && ShowsText(cell, marks_[index]);
  AppendUtf8(out, ToUnicode(text ? textCodePage_ : CodePage::Cp437,
                            static_cast<std::uint8_t>(cell & 0xFF)));
}

void PosixVideo::Acquire() {
  if (console_ != nullptr) console_->Flush();
  if (!terminal_.IsTerminal()) return;
  terminal_.Enter();
  // The cursor is the application's, where the user was typing.
  if (const auto cursor = terminal_.CursorAtEnter()) SetCursorPosition(cursor->column, cursor->row);
  presenter_.Invalidate();
}

std::size_t PosixVideo::PageIndex(int column, int row) const {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(pageColumns_) +
         static_cast<std::size_t>(column);
}

Cell PosixVideo::ImageCell(int column, int row) const {
  return underlay_
      .image[static_cast<std::size_t>(row) * static_cast<std::size_t>(underlay_.columns) +
             static_cast<std::size_t>(column)];
}

void PosixVideo::BeginOverlay(Underlay underlay, TerminalPosition cursor, int tallestRows) {
  FitPage(terminal_.Size());
  underlay_ = std::move(underlay);
  for (int row = 0; row < std::min(underlay_.rows, pageRows_); ++row) {
    for (int column = 0; column < std::min(underlay_.columns, pageColumns_); ++column)
      page_[PageIndex(column, row)] = ImageCell(column, row);
  }
  std::fill(marks_.begin(), marks_.end(), TextMark{});  // the application's cells
  SetCursorPosition(cursor.column, cursor.row);
  tallestRows_ = tallestRows;
  shownSize_ = terminal_.Size();
  presenter_.SetUnderlay(&underlay_);
  overlaid_ = true;
}

void PosixVideo::EndOverlay() {
  presenter_.SetUnderlay(nullptr);
  tallestRows_ = TallestScreen;
  overlaid_ = false;
}

void PosixVideo::ShowUnderlay() {
  if (!overlaid_) return;
  for (int row = 0; row < std::min(underlay_.rows, pageRows_); ++row) {
    for (int column = 0; column < std::min(underlay_.columns, pageColumns_); ++column)
      page_[PageIndex(column, row)] = ImageCell(column, row);
  }
  Present();
}

std::string PosixVideo::OverlayCells() const {
  std::string out;
  for (int row = 0; row < std::min(underlay_.rows, pageRows_); ++row) {
    for (int column = 0; column < std::min(underlay_.columns, pageColumns_); ++column) {
      const Cell cell = page_[PageIndex(column, row)];
      if (cell == ImageCell(column, row)) continue;
      out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + "H\x1b[" +
             Presenter::AttributeSequence(presenter_.mode(), static_cast<std::uint8_t>(cell >> 8),
                                          blink_) +
             'm';
      AppendCellText(out, PageIndex(column, row));
    }
  }
  return out;
}

bool PosixVideo::SendToClipboard(std::string_view utf8) {
  if (!terminal_.IsTerminal() || utf8.size() > ClipboardLimit) return false;
  // Over an application it waits for the screen to be the application's again, so that the
  // pop-up's end cannot lose it.
  if (overlaid_) {
    clipboard_ = ClipboardSequence(utf8);
  } else {
    terminal_.Write(ClipboardSequence(utf8));
  }
  return true;
}

void PosixVideo::Repaint() {
  presenter_.Invalidate();
  Present();
}

void PosixVideo::Present() {
  if (!terminal_.Entered()) return;
  const TerminalSize size = terminal_.Size();
  if (size.columns != shownSize_.columns || size.rows != shownSize_.rows) {
    FitPage(size);
    presenter_.Invalidate();
    shownSize_ = size;
  }
  frame_.clear();
  const Frame frame{page_, pageColumns_, pageRows_, blink_, cursor_, marks_};
  presenter_.Render(frame, size.columns, size.rows, frame_);
  if (!frame_.empty()) terminal_.Write(frame_);
}

}  // namespace qx
