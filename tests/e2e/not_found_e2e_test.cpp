// What "Not Found" leaves behind in the real qx: the key that ends it acts as itself.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// The light bar's marker stands in the first column of its row.
int BarRow(test::TerminalRun& run) {
  for (int row = 0; row < 25; ++row) {
    if (run.Row(row).starts_with("\u25BA")) return row;
  }
  return -1;
}

// In an entry of a real guide whose window is at the top, Shift+Up ends Not Found and then
// tries to move the window (it cannot): the light bar stays where it was.
TEST(NotFoundInATerminal, ShiftUpThatEndsItIsStillShiftUp) {
  test::TerminalRun run(80, 25);
  run.Run(std::string(QX_BINARY) + " -N -F " + QX_REAL_GUIDES + "/dos-dk.ng");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture() << run.StandardError();
  run.Keys({"Enter"});
  ASSERT_TRUE(run.terminal.WaitFor("DOS versioner.")) << run.terminal.Capture();
  run.Keys({"Down"});
  ASSERT_TRUE(run.terminal.WaitUntil([&](const std::string&) { return BarRow(run) == 4; }))
      << run.terminal.Capture();
  const std::string top = run.Row(0);
  run.Keys({"F3"});
  ASSERT_TRUE(run.terminal.WaitFor("[ESC = Cancel]")) << run.terminal.Capture();
  run.terminal.SendKeys({"zzqqxx"}, true);
  run.Keys({"Enter"});
  ASSERT_TRUE(run.terminal.WaitFor("Not Found")) << run.terminal.Capture();
  // Down after it: from row 4 the bar reaches row 5; had Shift+Up acted as Up, Down would
  // only take it back to row 4.
  run.Keys({"S-Up", "Down"});
  EXPECT_TRUE(run.terminal.WaitUntil([&](const std::string&) { return BarRow(run) == 5; }))
      << run.terminal.Capture();
  EXPECT_EQ(run.Row(0), top) << "the window stays at the top";
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

}  // namespace
}  // namespace qx
