/*
 * Feeds bytes and formatted text to the console output and checks what lands on a simulated
 * screen. The tests build a fresh ScreenMachine, write through ConsoleWrite or ConsolePrint, and
 * read back the pen, the page cells and the simulated speaker or cursor. Output goes to the pen,
 * so tests that depend on the place set it first.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include "tests/support/screen_text.h"

namespace qx {
namespace {

using test::AttributeAt;
using test::RowText;
using test::ScreenMachine;

void Write(Engine& engine, std::string_view text) {
  for (const char c : text)
    ConsoleWrite(engine, static_cast<std::uint8_t>(c));
}

TEST(ConsoleWrite, ActsOnTeletypeControls) {
  struct Case {
    const char* name;
    const char* text;
    int column;
    int row;
    const char* row0;
  };
  // The column and row are where the pen stands after the text. A line feed also returns to column
  // 0: "ab\ncd" ends at column 2 of row 1, not column 4. In "ab\tc" the tab moves from column 2 to
  // 8, so c fills column 8 and the pen ends at 9.
  const Case cases[] = {
      {"plain", "abc", 3, 0, "abc"},
      {"carriage return", "abc\rX", 1, 0, "Xbc"},
      {"line feed", "ab\ncd", 2, 1, "ab"},
      {"tab to the next multiple of 8", "ab\tc", 9, 0, "ab      c"},
      {"tab at a stop writes eight blanks", "12345678\tx", 17, 0, "12345678        x"},
      {"backspace does not erase", "ab\b", 1, 0, "ab"},
      {"backspace at column 0", "\b\bq", 1, 0, "q"},
      {"control codes are cells", "\x01\x1B", 2, 0, "\x01\x1B"},
  };
  for (const auto& c : cases) {
    ScreenMachine s;
    SetPen(s.engine, 0, 0);
    Write(s.engine, c.text);
    EXPECT_EQ(s.engine.screen.writeColumn, c.column) << c.name;
    EXPECT_EQ(s.engine.screen.writeRow, c.row) << c.name;
    EXPECT_EQ(RowText(s.machine, 0, 0, static_cast<int>(std::string_view(c.row0).size())), c.row0)
        << c.name;
  }
}

TEST(ConsoleWrite, TheBellBeeps) {
  ScreenMachine s;
  ConsoleWrite(s.engine, '\a');
  EXPECT_EQ(s.machine.speaker.ToneCount(), 1);
  EXPECT_EQ(RowText(s.machine, 0, 0, 1), " ");
}

TEST(ConsoleWrite, WrapsAtTheLastColumnAndScrollsAtTheLastRow) {
  ScreenMachine s;
  TextScreen& screen = s.engine.screen;
  SetPen(s.engine, 0, 0);
  Write(s.engine, "top line");
  // From column 78 only two cells are left on the page, so the third character is the one that
  // needs a new row.
  SetPen(s.engine, 78, 24);
  screen.currentAttribute = 0x2F;
  Write(s.engine, "xyz");
  // "xy" filled the last row, which scrolled; "z" begins the new last row.
  EXPECT_EQ(screen.writeRow, 24);
  EXPECT_EQ(screen.writeColumn, 1);
  EXPECT_EQ(RowText(s.machine, 23, 78, 2), "xy");
  EXPECT_EQ(RowText(s.machine, 24, 0, 2), "z ");
  EXPECT_EQ(AttributeAt(s.machine, 40, 24), 0x2F) << "the new row is blank in the pen attribute";
  EXPECT_NE(RowText(s.machine, 0, 0, 8), "top line") << "the page moved up";
  ConsoleWrite(s.engine, '\n');
  EXPECT_EQ(screen.writeRow, 24);
  EXPECT_EQ(screen.writeColumn, 0);
  EXPECT_EQ(RowText(s.machine, 23, 0, 1), "z");
}

TEST(ConsolePrint, FormatsAndMovesTheCursorToThePen) {
  ScreenMachine s;
  SetPen(s.engine, 0, 2);
  // The message has 31 characters and the bracketed part with its leading blank has 12, so pen and
  // cursor end at column 43.
  ConsolePrint(s.engine, "\n%s (%d/%d)", "Mouse detected, but not loaded.", 6000, 5120);
  EXPECT_EQ(RowText(s.machine, 3, 0, 43), "Mouse detected, but not loaded. (6000/5120)");
  EXPECT_EQ(s.machine.video.cursorColumn, 43);
  EXPECT_EQ(s.machine.video.cursorRow, 3);
}

}  // namespace
}  // namespace qx
