// The terminal's answer to "where is the cursor", found among whatever else was typed.
#include "platform/posix/terminal/terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

TEST(CursorReport, IsTakenOutOfTheInputAroundIt) {
  struct Case {
    const char* input;
    bool found;
    int column;
    int row;
    const char* left;
  };
  const Case cases[] = {
      {"\x1b[24;1R", true, 0, 23, ""},
      {"ab\x1b[3;17Rcd", true, 16, 2, "abcd"},
      {"\x1b[A\x1b[5;9R", true, 8, 4, "\x1b[A"},  // a key before the report stays
      {"\x1b[12;", false, 0, 0, "\x1b[12;"},      // not all of it yet
      {"\x1b[;5R", false, 0, 0, "\x1b[;5R"},
      {"\x1b[1;2;3R", false, 0, 0, "\x1b[1;2;3R"},
      {"\x1b[99999;99999R", true, 9998, 9998, ""},  // capped, never overflows
      {"plain", false, 0, 0, "plain"},
  };
  for (const auto& c : cases) {
    std::string input = c.input;
    const auto position = TakeCursorReport(input);
    ASSERT_EQ(position.has_value(), c.found) << c.input;
    if (position) {
      EXPECT_EQ(position->column, c.column) << c.input;
      EXPECT_EQ(position->row, c.row) << c.input;
    }
    EXPECT_EQ(input, c.left) << c.input;
  }
}

}  // namespace
}  // namespace qx
