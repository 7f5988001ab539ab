/*
 * Interprets text with embedded backtick codes and writes the result at the text screen's pen.
 * WriteFormatted builds a fresh Writer for each call; its Run passes plain characters to Put and
 * hands a backtick to Code, which returns the index to go on from, so a repeat is simply a jump
 * back in the text. The pen and the current attribute belong to the engine's TextScreen and
 * outlast the call, while margins, repeat state and the remembered position end with it.
 * WriteLines uses the same pen but interprets no codes.
 */
#include "startup/formatted_writer.h"

#include <algorithm>

#include "engine.h"
#include "screen/console.h"
#include "screen/text_screen.h"

namespace qx {
namespace {

// Less than any column, so a fill to the right margin writes nothing until the ']' code or the
// first line break has set one.
constexpr int NoMargin = -1;

struct Writer {
  Engine& engine;
  std::string_view text;
  std::span<const std::uint8_t> colors;
  PositionList* positions;
  int leftMargin = 0;
  int rightMargin = NoMargin;
  std::size_t repeatMark = 0;
  int repeatCounter = 0;
  bool remembered = false;
  int rememberedColumn = 0;
  int rememberedRow = 0;

  TextScreen& screen() { return engine.screen; }

  // One character at the pen; the column stops at the screen's width.
  void Put(std::uint8_t character) {
    TextScreen& s = screen();
    if (s.writeColumn >= s.columns) return;
    PutChar(engine, character);
  }

  void FillTo(std::uint8_t character, int column) {
    // The loop ends only because of this limit: Put does nothing at the right edge, so a column
    // beyond it would never be reached.
    column = std::min(column, screen().columns);
    while (screen().writeColumn < column)
      Put(character);
  }

  void NewLine(int column) {
    TextScreen& s = screen();
    // Without a ']' code the first line broken sets the width: if it ends at column 30, later 'r'
    // and 'w' fills run up to column 30.
    if (rightMargin == NoMargin) rightMargin = s.writeColumn;
    s.writeColumn = column;
    if (s.writeRow + 1 < s.rows) {
      ++s.writeRow;
    } else {
      ScrollScreenUp(engine);
    }
  }

  // The character in front of the backtick at position at, the one the fills repeat.
  std::uint8_t Before(std::size_t at) const {
    // This is the raw byte, even when it belongs to another code, so the fill character must stand
    // directly before the backtick.
    return at > 0 ? static_cast<std::uint8_t>(text[at - 1]) : ' ';
  }

  // Runs the code behind the backtick at position at; returns where writing goes on.
  std::size_t Code(std::size_t at) {
    TextScreen& s = screen();
    const auto code = static_cast<std::uint8_t>(text[at + 1]);
    const std::size_t next = at + 2;
    if (code == '\\') {
      if (next < text.size()) Put(static_cast<std::uint8_t>(text[next]));
      return next + 1;
    }
    if (code >= 0x80) {
      const int n = code & 0x7F;
      // Below 80 the value counts further copies: 0x85 adds five to the character already written.
      // From 80 on it is a distance from the right edge: 0xD2 gives n = 82 and fills up to column
      // 78 of 80.
      if (n < 80) {
        for (int i = 0; i < n; ++i)
          Put(Before(at));
      } else {
        FillTo(Before(at), s.columns - (n - 80));
      }
      return next;
    }
    if (code >= 0x01 && code <= 0x2F) {
      for (int i = 0; i < code; ++i)
        Put(' ');
      return next;
    }
    if (code >= 0x30 && code <= 0x3F) {
      // The low four bits pick the colour, so '0' is entry 0 and '?' entry 15; an entry beyond the
      // table leaves the attribute unchanged.
      const std::size_t entry = code & 0x0F;
      if (entry < colors.size()) s.currentAttribute = colors[entry];
      return next;
    }
    if (code >= 'A' && code <= 'Z') {
      // The counter holds the jumps back still to make, so the stretch is written once more than
      // the letter's number: x between '@' and 'C' appears four times, with the counter going 3,
      // 2, 1, 0. When it reaches 0 the mark moves past the code, so a later letter does not repeat
      // this stretch. One counter serves the whole text, so repeats cannot nest.
      if (repeatCounter == 0) {
        repeatCounter = code - 'A' + 1;
        return repeatMark;
      }
      if (--repeatCounter != 0) return repeatMark;
      repeatMark = next;
      return next;
    }
    switch (code) {
      case CodeMark:
        Put(CodeMark);
        break;
      case '@':
        repeatMark = next;
        break;
      case '[':
        leftMargin = s.writeColumn;
        break;
      case ']':
        rightMargin = s.writeColumn;
        break;
      case 'm':
        NewLine(leftMargin);
        break;
      case 'n':
        NewLine(0);
        break;
      case 'w':
        FillTo(Before(at), rightMargin);
        NewLine(leftMargin);
        break;
      case 'r':
        FillTo(Before(at), rightMargin);
        break;
      case 'e':
        FillTo(Before(at), s.columns);
        break;
      case 'c':
        remembered = true;
        rememberedColumn = s.writeColumn;
        rememberedRow = s.writeRow;
        break;
      case 'g':
        if (remembered) {
          s.writeColumn = rememberedColumn;
          s.writeRow = rememberedRow;
        }
        break;
      case 'p':
        // A position code inside a repeated stretch adds an entry on each pass.
        if (positions != nullptr) positions->emplace_back(s.writeColumn, s.writeRow);
        break;
      default:
        break;  // not a code: ignored
    }
    return next;
  }

  void Run() {
    std::size_t at = 0;
    while (at < text.size() && text[at] != '\0') {
      if (text[at] != CodeMark) {
        Put(static_cast<std::uint8_t>(text[at++]));
        continue;
      }
      // A backtick with nothing behind it ends the text.
      if (at + 1 >= text.size() || text[at + 1] == '\0') break;
      at = Code(at);
    }
    // After a 'c' code the pen ends at the remembered place, not behind the last character
    // written.
    if (remembered) {
      screen().writeColumn = rememberedColumn;
      screen().writeRow = rememberedRow;
    }
  }
};

}  // namespace

void WriteFormatted(Engine& engine, std::string_view text, std::span<const std::uint8_t> colors,
                    PositionList* positions) {
  Writer writer{engine, text, colors, positions};
  // Lines broken with 'm' or 'w' start under the first character until a '[' code moves the
  // margin.
  writer.leftMargin = engine.screen.writeColumn;
  writer.Run();
}

void WriteLines(Engine& engine, std::span<const std::string_view> lines) {
  TextScreen& screen = engine.screen;
  const int column = screen.writeColumn;
  for (const std::string_view line : lines) {
    // An empty line ends the list; a blank row in the middle needs a line holding a space.
    if (line.empty()) break;
    if (screen.writeRow >= screen.rows) break;  // rows below the screen are not written
    screen.writeColumn = column;
    // A pen beyond the right edge would give a negative room, which as a size_t would be huge and
    // cut nothing.
    const int room = std::max(screen.columns - column, 0);
    PutString(engine, line.substr(0, static_cast<std::size_t>(room)));
    ++screen.writeRow;
  }
  screen.writeColumn = column;
}

}  // namespace qx
