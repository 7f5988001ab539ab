// The mouse in a real terminal: qx -N turns the terminal's reporting on, and the reports that
// the terminal sends (written into the pane as a terminal writes them) drive the viewer.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// The bytes of text as tmux's send-keys -H arguments: written into the pane as a terminal
// writes them.
std::vector<std::string> AsHex(const std::string& text) {
  std::vector<std::string> hex = {"-H"};
  for (const char c : text) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(c));
    hex.emplace_back(byte);
  }
  return hex;
}

// The mouse modes of the pane as tmux keeps them: any-motion tracking, SGR, plain tracking.
std::string MouseFlags(test::TmuxSession& terminal) {
  return terminal.Format("#{mouse_all_flag}#{mouse_sgr_flag}#{mouse_standard_flag}");
}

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
    terminal.SendKeys(AsHex(text));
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
  EXPECT_EQ(MouseFlags(qx.terminal), "110") << "reporting with motion, in SGR form";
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
  EXPECT_EQ(MouseFlags(qx.terminal), "000") << "reporting off again";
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

// A program under a resident copy that turned button reporting on in the plain X10 encoding
// shows every report it gets; the pop-up's own reports never reach it, and after F10 it has
// its mode back and gets its reports again, in its encoding.
TEST(MouseUnderAResidentCopy, TheApplicationKeepsItsMouse) {
  test::TerminalRun run(test::TerminalRun::Options{80, 25, {"SHELL=/bin/bash"}});
  std::ofstream(run.Directory() / "mouse.sh")
      << "stty -icanon -echo\nprintf '\\033[?1000hreports:\\n'\ncat -v\n";
  run.Run(QX_BINARY);
  ASSERT_TRUE(run.terminal.WaitFor("Memory Used:")) << run.terminal.Capture();
  EXPECT_NE(run.terminal.Capture().find("Mouse Loaded."), std::string::npos)
      << run.terminal.Capture();
  run.Type("clear; bash mouse.sh");
  ASSERT_TRUE(run.terminal.WaitFor("reports:")) << run.terminal.Capture();
  run.terminal.SendKeys(AsHex("\x1b[M !!"));
  ASSERT_TRUE(run.terminal.WaitFor("^[[M !!")) << run.terminal.Capture();
  EXPECT_EQ(MouseFlags(run.terminal), "001");

  run.Keys({"S-F1"});
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  EXPECT_EQ(MouseFlags(run.terminal), "110") << "the viewer's own reporting";
  run.terminal.SendKeys(AsHex("\x1b[<35;30;8M\x1b[<35;31;8M"));
  run.Keys({"F10"});
  ASSERT_TRUE(run.terminal.WaitForGone("F10 Exit")) << run.terminal.Capture();
  EXPECT_EQ(MouseFlags(run.terminal), "001") << "the application's mode, exactly";

  run.terminal.SendKeys(AsHex("\x1b[M\"##"));
  ASSERT_TRUE(run.terminal.WaitFor("^[[M\"##")) << run.terminal.Capture();
  const std::string screen = run.terminal.Capture();
  EXPECT_EQ(screen.find("<35;"), std::string::npos) << "no report of the pop-up's\n" << screen;
  EXPECT_NE(screen.find("^[[M !!^[[M\"##"), std::string::npos)
      << "its two reports and nothing between them\n"
      << screen;
  run.Keys({"C-c"});
}

}  // namespace
}  // namespace qx
