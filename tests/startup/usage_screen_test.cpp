/*
 * Draws the usage and sign-on screens and runs the two text writers on a simulated machine, then
 * reads characters, attributes, cursor and pen back from it. Each test builds its own
 * ScreenMachine, so nothing carries over, and whatever the code depends on (pen, colour display, a
 * missing screen) is set before the call. RowText takes the row before the column, but AttributeAt
 * and SetPen take the column first.
 */
#include "startup/usage_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "startup/formatted_writer.h"
#include "tests/support/screen_text.h"

namespace qx {
namespace {

using test::AttributeAt;
using test::RowText;
using test::ScreenMachine;

// For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the result is
// empty rather than the whole text.
std::string Trimmed(std::string text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(UsageScreen, ListsTheOptionsFromRowTwo) {
  ScreenMachine m(25);
  ShowUsage(m.engine);
  EXPECT_EQ(RowText(m.machine, 0), std::string(80, ' '));
  EXPECT_EQ(RowText(m.machine, 2, 0, 38), " " + std::string(UsageText[0]));
  EXPECT_EQ(RowText(m.machine, 3, 1, 77), "  " + std::string(74, '\xC4') + " ");
  // Rows 2 to 24 hold 23 lines of the usage; the 24th would need row 25, which this screen does
  // not have.
  EXPECT_EQ(Trimmed(RowText(m.machine, 24, 1)), "   -E          Shuts off the [Exit Quexa] prompt.")
      << "line 23 on the last row; the closing rule falls below the screen";
  EXPECT_EQ(RowText(m.machine, 24, 78, 2), "  ") << "77 characters from column 1";
  EXPECT_EQ(AttributeAt(m.machine, 1, 2), 0x07);
  EXPECT_EQ(m.machine.video.cursorRow, 24);
  EXPECT_EQ(m.machine.video.cursorColumn, 0);
  EXPECT_EQ(m.machine.speaker.ToneCount(), 1);
}

TEST(UsageScreen, ATallScreenShowsTheClosingRule) {
  ScreenMachine m(50);
  ShowUsage(m.engine);
  EXPECT_EQ(RowText(m.machine, 25, 1, 77), "  " + std::string(75, '\xCD'));
  EXPECT_EQ(RowText(m.machine, 26), std::string(80, ' '));
  EXPECT_EQ(m.machine.video.cursorRow, 49);
}

TEST(UsageScreen, WithoutAScreenTheUsageIsWrittenAsLines) {
  ScreenMachine m(25);
  m.machine.video.available = false;
  ShowUsage(m.engine);
  const std::string& text = m.machine.console.text;
  EXPECT_NE(text.find("\n   Command Line Usage: QX <parameters>\n"), std::string::npos);
  EXPECT_NE(text.find("   -N \"123\"    Loads QX in Non-Resident mode and launches a search.\n"),
            std::string::npos);
  // The lines carry one blank in place of the screen's column 0, so the rule has three blanks
  // before it here and two when read from column 1. No height cuts the list short, so the closing
  // rule is there too.
  EXPECT_NE(text.find("   " + std::string(75, '\xCD') + "\n"), std::string::npos);
  EXPECT_EQ(RowText(m.machine, 2), std::string(80, ' ')) << "nothing drawn";
}

TEST(SignOn, NamesTheEngineItsVersionAndTheHotKey) {
  ScreenMachine m(25);
  ShowSignOn(m.engine);
  // The box is 34 cells wide, columns 1 to 34: a corner, 32 cells of rule and a corner. Its text
  // therefore has columns 2 to 33.
  EXPECT_EQ(RowText(m.machine, 2, 1, 34), "\xC9" + std::string(32, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(m.machine, 15, 1, 1), "\xC8");
  EXPECT_EQ(AttributeAt(m.machine, 1, 2), 0x1E);
  EXPECT_EQ(RowText(m.machine, 3, 2, 32), "     Quexa Hypertext System     ");
  EXPECT_EQ(AttributeAt(m.machine, 7, 3), 0x1F);
  EXPECT_EQ(RowText(m.machine, 4, 5, 26), std::string(26, '\xC4'));
  EXPECT_EQ(AttributeAt(m.machine, 5, 4), 0x1E);
  EXPECT_EQ(AttributeAt(m.machine, 4, 4), 0x1F) << "blanks before a code keep the colour before";
  EXPECT_EQ(RowText(m.machine, 11, 12, 12), "Version 1.33");
  EXPECT_EQ(AttributeAt(m.machine, 12, 11), 0x1C);
  EXPECT_EQ(RowText(m.machine, 13, 11, 15), "Default Hot Key");
  EXPECT_EQ(AttributeAt(m.machine, 11, 13), 0x1B);
  EXPECT_EQ(RowText(m.machine, 14, 12, 11), "Lt-Shift-F1") << "centred under it";
  EXPECT_EQ(AttributeAt(m.machine, 12, 14), 0x1F);
  EXPECT_EQ(m.machine.video.cursorRow, 24);
  EXPECT_EQ(m.machine.video.cursorColumn, 0);
}

TEST(SignOn, MonochromeUsesItsOwnColours) {
  ScreenMachine m(25);
  m.engine.screen.colorDisplay = false;
  ShowSignOn(m.engine);
  // Bright or plain white on black replaces the blue background; only the Default Hot Key label is
  // the dimmer 0x07.
  EXPECT_EQ(AttributeAt(m.machine, 1, 2), 0x0F) << "the box";
  EXPECT_EQ(AttributeAt(m.machine, 5, 4), 0x0F) << "the rule";
  EXPECT_EQ(AttributeAt(m.machine, 12, 11), 0x0F) << "the version";
  EXPECT_EQ(AttributeAt(m.machine, 11, 13), 0x07) << "Default Hot Key";
  EXPECT_EQ(AttributeAt(m.machine, 12, 14), 0x0F) << "the hot key's name";
}

struct Formatted {
  const char* name;
  std::string text;
  int column;                // where the writing starts, on row 1
  std::string expectedRow1;  // row 1 from column 0, trailing blanks removed
  std::string expectedRow2;
  // The pen after the last character; 80, one past the last column, means a full row that has not
  // wrapped.
  int endColumn;
  int endRow;
};

void PrintTo(const Formatted& c, std::ostream* os) {
  *os << c.name;
}

class FormattedWriter : public testing::TestWithParam<Formatted> {};

TEST_P(FormattedWriter, WritesAsTheCodesSay) {
  const Formatted& c = GetParam();
  ScreenMachine m(25);
  SetPen(m.engine, c.column, 1);
  WriteFormatted(m.engine, c.text, SignOnColors);
  EXPECT_EQ(Trimmed(RowText(m.machine, 1)), c.expectedRow1);
  EXPECT_EQ(Trimmed(RowText(m.machine, 2)), c.expectedRow2);
  EXPECT_EQ(m.engine.screen.writeColumn, c.endColumn);
  EXPECT_EQ(m.engine.screen.writeRow, c.endRow);
}

// How some results come about: in repeat, `@ opens a group and `C repeats it three more times, so
// ab appears four times. In left_margin, `[ sets the margin at column 12, `m starts row 2 there,
// and `n starts row 3 at column 0. In right_margin_set the pen is already past the margin at
// column 3, so `r adds nothing. In remember_and_go, `c keeps column 2 of row 1 and `g returns
// there; the pen also ends there, not after ef.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormattedWriter,
    testing::Values(
        Formatted{"repeat", "`@ab`C!", 0, "abababab!", "", 9, 1},
        Formatted{"repeat_twice", "x`@y`A`@z`B", 0, "xyyzzz", "", 6, 1},
        Formatted{"fill_to_the_edge", "x`e", 70, std::string(70, ' ') + std::string(10, 'x'), "",
                  80, 1},
        Formatted{"character_repeated", "-`\x85", 0, "------", "", 6, 1},
        Formatted{"fill_to_a_column", ".`\xD2|", 0, std::string(78, '.') + "|", "", 79, 1},
        Formatted{"left_margin", "ab`[cd`mef`nghi", 10, std::string(10, ' ') + "abcd",
                  std::string(12, ' ') + "ef", 3, 3},
        Formatted{"right_margin_from_the_first_line", "abcd`m-`w", 0, "abcd", "----", 0, 3},
        Formatted{"right_margin_set", "a`]`mxy-`r!", 2, "  a", "  xy-!", 6, 2},
        Formatted{"fill_to_the_right_margin", "abcdef`]`mx.`r!", 0, "abcdef", "x.....!", 7, 2},
        Formatted{"blanks_and_literals", "a`\x03`\\`b``c", 0, "a   `b`c", "", 8, 1},
        Formatted{"remember_and_go", "ab`c`mcd`gef", 0, "abef", "cd", 2, 1},
        Formatted{"position_at_the_end", "ab`cxyz", 0, "abxyz", "", 2, 1},
        Formatted{"unknown_codes_and_a_last_backtick", "a`zb`", 0, "ab", "", 2, 1},
        Formatted{"never_past_the_width", std::string(85, 'q'), 0, std::string(80, 'q'), "", 80,
                  1}),
    [](const testing::TestParamInfo<Formatted>& param) { return std::string(param.param.name); });

TEST(FormattedWriterScreen, ColourCodesTakeTheTable) {
  ScreenMachine m(25);
  m.engine.screen.currentAttribute = 0x07;
  WriteFormatted(m.engine, "a`3b`9c", SignOnColors);
  EXPECT_EQ(AttributeAt(m.machine, 0, 0), 0x07);
  EXPECT_EQ(AttributeAt(m.machine, 1, 0), 0x1C);
  EXPECT_EQ(AttributeAt(m.machine, 2, 0), 0x1C) << "a digit the table does not hold is ignored";
}

TEST(FormattedWriterScreen, ANewLineOnTheLastRowScrolls) {
  ScreenMachine m(25);
  m.engine.screen.writeRow = 24;
  WriteFormatted(m.engine, "top`mbottom", SignOnColors);
  // The line break moves the whole screen up one row, so the pen stays on row 24 and the text
  // before it is found on row 23.
  EXPECT_EQ(Trimmed(RowText(m.machine, 23)), "top");
  EXPECT_EQ(Trimmed(RowText(m.machine, 24)), "bottom");
  EXPECT_EQ(m.engine.screen.writeRow, 24);
}

TEST(FormattedWriterScreen, PositionCodesReportWhereTheyStand) {
  ScreenMachine m(25);
  PositionList positions;
  WriteFormatted(m.engine, "ab`pcd`m`p", SignOnColors, &positions);
  // Each `p adds the pen's column and row and writes nothing: 2, 0 after ab, then 0, 1 after the
  // line break.
  EXPECT_EQ(positions, (PositionList{{2, 0}, {0, 1}}));
}

TEST(WriteLines, WritesEachLineAsItStandsUntilAnEmptyOne) {
  ScreenMachine m(25);
  SetPen(m.engine, 3, 23);
  const std::string_view lines[] = {"one `m", "two", "three", "", "never"};
  WriteLines(m.engine, lines);
  // The codes of WriteFormatted mean nothing here, so `m is printed, and each line starts at the
  // pen's first column, 3. Unlike there, running off the last row does not scroll.
  EXPECT_EQ(Trimmed(RowText(m.machine, 23)), "   one `m");
  EXPECT_EQ(Trimmed(RowText(m.machine, 24)), "   two");
  EXPECT_EQ(m.engine.screen.writeRow, 25) << "the third line falls below the screen, unwritten";
}

}  // namespace
}  // namespace qx
