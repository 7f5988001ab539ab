// The mouse in a real terminal: qx -N turns the terminal's reporting on, and the reports that
// the terminal sends (written into the pane as a terminal writes them) drive the viewer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

struct Qx : test::TerminalRun {
  explicit Qx(const std::string& options = "") : TerminalRun(80, 25) {
    Run(std::string(QX_BINARY) + " -N " + options);
  }
  bool Ready() { return terminal.WaitFor("F10 Exit"); }
  // An SGR report (button code, 1-based cell, M for a press or motion, m for a release) as
  // the terminal's bytes.
  void Report(int code, int column, int row, char final = 'M') {
    char text[48];
    std::snprintf(text, sizeof text, "\x1b[<%d;%d;%d%c", code, column, row, final);
    std::vector<std::string> hex;
    for (const char* at = text; *at != 0; ++at) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(*at));
      hex.emplace_back(byte);
    }
    hex.insert(hex.begin(), "-H");
    terminal.SendKeys(hex);
  }
  void Click(int code, int column, int row) {
    Report(code, column, row, 'M');
    Report(code, column, row, 'm');
  }
  // The position indicator in the bottom frame line of a long entry.
  std::string Indicator() {
    const std::string bottom = Row(11);
    const std::size_t slash = bottom.rfind('/');
    return slash == std::string::npos ? "" : bottom.substr(bottom.rfind(' ', slash) + 1, 8);
  }
};

TEST(MouseInATerminal, MotionMovesTheBarAClickFollowsARightClickGoesBack) {
  Qx qx;
  ASSERT_TRUE(qx.Ready()) << qx.terminal.Capture();
  // Two rows down from where the pointer is first seen: two Downs, as typed ones do.
  qx.Report(35, 20, 5);
  qx.Report(35, 20, 6);
  qx.Report(35, 20, 7);
  qx.Click(0, 20, 7);
  ASSERT_TRUE(qx.terminal.WaitFor("Related Topics:")) << qx.terminal.Capture();
  EXPECT_NE(qx.terminal.Capture().find("\u25BAWhat Quexa is"), std::string::npos)
      << "the line two below the first was followed";
  qx.Click(2, 20, 7);
  ASSERT_TRUE(qx.terminal.WaitForGone("Related Topics:")) << qx.terminal.Capture();
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.Exited());
  EXPECT_EQ(qx.StandardError(), "");
}

TEST(MouseInATerminal, TheWheelScrollsALongEntryThreeLinesANotch) {
  Qx qx;
  ASSERT_TRUE(qx.Ready());
  qx.Keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(qx.terminal.WaitFor("Related Topics:")) << qx.terminal.Capture();
  const std::string before = qx.Indicator();
  qx.Report(65, 20, 7);
  ASSERT_TRUE(qx.terminal.WaitUntil([&](const std::string&) { return qx.Indicator() != before; }))
      << "[" << before << "] " << qx.terminal.Capture();
  const std::string after = qx.Indicator();
  EXPECT_EQ(std::stoi(after), std::stoi(before) + 3) << before << " then " << after;
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.Exited());
}

}  // namespace
}  // namespace qx
