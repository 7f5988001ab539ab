// qx -N in a terminal narrower than 80 columns (a split pane): every screen within its width.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// A row's characters, one a column (what tmux shows is UTF-8).
std::u32string Columns(std::string_view row) {
  std::u32string out;
  for (std::size_t i = 0; i < row.size();) {
    const auto lead = static_cast<unsigned char>(row[i]);
    // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four. The border ║ is E2 95 91, so E2 gives 3.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves just the lead byte's payload bits: for length 3 the mask is 0x0F and E2
    // gives 2. The loop then adds six bits a byte: 2, 0x95, 0x2551, which is ║.
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    // The second condition keeps a sequence cut off at the end of the row from being read past it.
    for (int k = 1; k < length && i + k < row.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(row[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// Double, single and mixed borders all count, since a pull-down or dialog may reach the last
// column in place of the main window's frame.
bool RightBorder(char32_t c) {
  return std::u32string_view(U"║│╗╝┐┘╢┤").find(c) != std::u32string_view::npos;
}

struct State {
  const char* name;
  std::vector<std::string> keys;
  // Each is searched for as one unbroken string, so a text clipped or wrapped at the narrow width
  // fails the test.
  std::vector<std::string> shown;  // texts that must be on the screen whole
  bool legend = true;              // the window's bottom border is not covered
};

// Every state is reached from a freshly started qx, so its keys don't depend on the entries before
// it.
const State States[] = {
    {"window", {}, {"Quexa Guide", "Expand  Quexa  Keys  Reference"}},
    {"pull_down", {"Right"}, {"Starting Quexa"}},
    {"related_topics", {"Down", "Down", "Enter", "Enter"}, {"Starting Quexa", "Related Topics:"}},
    {"search_dialog", {"Space"}, {" Text Search ", "[ESC = Cancel]"}},
    {"not_found", {"F3", "z", "q", "z", "Enter"}, {"Not Found"}},
    {"exit_prompt", {"Escape"}, {" Exit Quexa ", "[ESC = Cancel]"}},
    {"save_dialog", {"F8", "Enter"}, {" Save Text To ", "[ESC = Cancel]"}},
    {"options", {"F1"}, {" Options ", " File Credits "}, false},
    {"file_selection", {"F2"}, {" File Selection ", "[ALT R = Rescan File List]"}, false},
};

// Points into States, whose static storage keeps the pointer valid for as long as the parameters
// are used.
struct Case {
  const State* state;
  int columns;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.state->name << " at " << c.columns << " columns";
}

class NarrowTerminal : public testing::TestWithParam<Case> {};

TEST_P(NarrowTerminal, ShowsEveryScreenWithinItsWidth) {
  const auto [state, columns] = GetParam();
  test::TerminalRun run(columns, 25);
  run.Run(std::string(QX_BINARY) + " -N");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  run.Keys(state->keys);
  for (const std::string& text : state->shown)
    ASSERT_TRUE(run.terminal.WaitFor(text)) << text << "\n" << run.terminal.Capture();
  const std::string screen = run.terminal.Capture();
  for (int row = 0; row <= 11; ++row) {
    const std::u32string cells = Columns(run.Row(row));
    // Fatal, because back() below needs a row that isn't empty. Equality catches a row that stops
    // short as well as one that is too long.
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(columns)) << "row " << row << "\n" << screen;
    EXPECT_TRUE(RightBorder(cells.back())) << "row " << row << "\n" << screen;
  }
  if (state->legend) {
    const std::string bottom = run.Row(11);
    EXPECT_NE(bottom.find(" :Auto-Lookup \u2550\u2550 F1 Options / Help \u2550\u2550 F10 Exit "),
              std::string::npos)
        << screen;
    const std::u32string cells = Columns(bottom);
    // The nine cells before the corner: at 70 columns cells 60 to 68, with the slash expected at
    // cell 64. "Not Found" is nine characters long and fills the same field exactly.
    const std::u32string position = cells.substr(cells.size() - 10, 9);
    EXPECT_TRUE(position[4] == U'/' || position == U"Not Found") << screen;
    EXPECT_EQ(cells.back(), U'╝') << screen;
  }
}

std::vector<Case> Cases() {
  std::vector<Case> all;
  for (const State& state : States) {
    // Nine states at two widths make 18 cases.
    for (const int columns : {60, 70})
      all.push_back({&state, columns});
  }
  return all;
}

// The suffix becomes part of the test name, such as pull_down_60, so state names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(States, NarrowTerminal, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.state->name) + "_" +
                                  std::to_string(param.param.columns);
                         });

// A resize to a narrow terminal and back lays the window out again at each width.
TEST(NarrowTerminal, AResizeToNarrowAndBackLaysTheWindowOutAgain) {
  test::TerminalRun run(80, 25);
  run.Run(std::string(QX_BINARY) + " -N");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  const std::string wide = run.terminal.Capture();
  for (const int columns : {65, 80}) {
    run.terminal.Resize(columns, 25);
    EXPECT_TRUE(run.terminal.WaitUntil(
        [&](const std::string&) {
          // The rows are read again on each poll, as the redraw follows the resize asynchronously.
          // The size is compared before back(), so an empty row in mid-redraw merely fails this
          // poll.
          const std::u32string top = Columns(run.Row(0));
          const std::u32string bottom = Columns(run.Row(11));
          return top.size() == static_cast<std::size_t>(columns) && top.back() == U'╗' &&
                 bottom.size() == static_cast<std::size_t>(columns) && bottom.back() == U'╝';
        },
        3000))
        << columns << "\n"
        << run.terminal.Capture();
  }
  // Compares the whole screen, so anything left over from the 65-column layout shows up as a
  // difference.
  EXPECT_TRUE(run.terminal.WaitUntil([&](const std::string& now) { return now == wide; }, 3000))
      << "80 columns again: the window of a start at 80\n"
      << run.terminal.Capture();
}

// The pop-up over a shell in a narrow pane: the window within the pane, the shell's screen back
// after it.
TEST(NarrowTerminal, ThePopUpFitsThePane) {
  test::TerminalRun run(test::TerminalRun::Options{70, 25, {"SHELL=/bin/sh"}});
  run.Run(QX_BINARY);
  ASSERT_TRUE(run.terminal.WaitFor("Memory Used:")) << run.terminal.Capture();
  run.Type("clear; echo the shell's own line");
  ASSERT_TRUE(run.terminal.WaitFor("the shell's own line")) << run.terminal.Capture();
  const std::string shell = run.terminal.Capture();
  run.Keys({"S-F1"});
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  for (int row = 0; row <= 11; ++row) {
    const std::u32string cells = Columns(run.Row(row));
    ASSERT_EQ(cells.size(), 70U) << "row " << row << "\n" << run.terminal.Capture();
    EXPECT_TRUE(RightBorder(cells.back())) << "row " << row << "\n" << run.terminal.Capture();
  }
  run.Keys({"F10"});
  // Polled, since the screen is restored some time after F10 is sent; it must equal the capture
  // taken before the pop-up.
  EXPECT_TRUE(run.terminal.WaitUntil([&](const std::string& now) { return now == shell; }, 3000))
      << run.terminal.Capture() << "\nexpected:\n"
      << shell;
}

}  // namespace
}  // namespace qx
