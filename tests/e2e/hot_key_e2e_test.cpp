// The hot key changed in the resident qx as a user changes it: in the pop-up, through the
// Options / Help screen's hot-key dialog; and the hot key of terminals whose Shift+F1 is F11.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

constexpr int SetHotKeyOption = 9;

// qx started resident with bash as the user's shell; the command line's start of qx is given.
struct Resident : test::TerminalRun {
  explicit Resident(const std::string& start = QX_BINARY)
      : TerminalRun(Options{80, 25, {"SHELL=/bin/bash"}}) {
    StartResident(start);
  }
  bool PopUp(const std::string& hotKey) {
    Keys({hotKey});
    return terminal.WaitFor("F10 Exit");
  }
  void OpenOption(int option) {
    Keys({"F1"});
    ASSERT_TRUE(terminal.WaitFor(" File Credits ")) << terminal.Capture();
    for (int i = 0; i < option; ++i)
      Keys({"Down"});
    Keys({"Enter"});
  }
  // A key the shell gets is no hot key: the line typed after it runs.
  bool ReachesTheShell(const std::string& key, const std::string& marker) {
    Keys({key, "C-u"});
    Type("echo " + marker + "-done");
    return terminal.WaitFor("\n" + marker + "-done") &&
           terminal.Capture().find("F10 Exit") == std::string::npos;
  }
};

TEST(HotKeyDialogInATerminal, ShiftF2BecomesTheHotKeyAndSaveOptionsKeepsIt) {
  Resident qx;
  ASSERT_TRUE(qx.PopUp("S-F1")) << qx.terminal.Capture();
  qx.OpenOption(SetHotKeyOption);
  ASSERT_TRUE(qx.terminal.WaitFor(" Select New Hot Key ")) << qx.terminal.Capture();
  EXPECT_TRUE(qx.terminal.WaitFor("Old Hot Key: Lt-Shift-F1  [23B]")) << qx.terminal.Capture();
  qx.Keys({"S-F2"});
  ASSERT_TRUE(qx.terminal.WaitFor("New Hot Key:  Lt-Shift-F2")) << qx.terminal.Capture();
  EXPECT_TRUE(qx.terminal.WaitFor("Kbd Port: 3C  Scan/Ascii: 5500")) << qx.terminal.Capture();
  qx.Keys({"Enter"});
  ASSERT_TRUE(qx.terminal.WaitForGone(" Select New Hot Key ")) << qx.terminal.Capture();
  qx.Keys({"Escape", "F10"});
  ASSERT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();

  // At once: Shift+F2 pops Quexa up, Shift+F1 goes to the shell.
  ASSERT_TRUE(qx.PopUp("S-F2")) << qx.terminal.Capture();
  qx.Keys({"F10"});
  ASSERT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
  EXPECT_TRUE(qx.ReachesTheShell("S-F1", "first")) << qx.terminal.Capture();

  // Not saved: a later start still reads the old hot key.
  qx.Type("clear; " + std::string(QX_BINARY));
  EXPECT_TRUE(qx.terminal.WaitFor("Quexa already loaded...Activate by pressing Lt-Shift-F1"))
      << qx.terminal.Capture();

  // Saved: the next start names and uses Shift+F2.
  ASSERT_TRUE(qx.PopUp("S-F2")) << qx.terminal.Capture();
  qx.Keys({"F1", "End", "Enter"});  // Save Options, the last option
  ASSERT_TRUE(qx.terminal.WaitForGone(" File Credits ")) << qx.terminal.Capture();
  qx.Keys({"F10"});
  ASSERT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
  qx.Type("clear; " + std::string(QX_BINARY));
  EXPECT_TRUE(qx.terminal.WaitFor("Quexa already loaded...Activate by pressing Lt-Shift-F2"))
      << qx.terminal.Capture();
  qx.Type("exit");
  ASSERT_TRUE(qx.Exited(0)) << qx.terminal.Capture();
  qx.Type("clear");
  qx.StartResident(QX_BINARY);
  EXPECT_TRUE(qx.ReachesTheShell("S-F1", "second")) << qx.terminal.Capture();
  EXPECT_TRUE(qx.PopUp("S-F2")) << qx.terminal.Capture();
  qx.Keys({"F10"});
}

TEST(HotKeyDialogInATerminal, TheSignOnNamesTheSavedHotKey) {
  Resident qx;
  ASSERT_TRUE(qx.PopUp("S-F1")) << qx.terminal.Capture();
  qx.OpenOption(SetHotKeyOption);
  ASSERT_TRUE(qx.terminal.WaitFor(" Select New Hot Key ")) << qx.terminal.Capture();
  qx.Keys({"F12", "Enter"});
  ASSERT_TRUE(qx.terminal.WaitForGone(" Select New Hot Key ")) << qx.terminal.Capture();
  qx.Keys({"End", "Enter", "F10"});
  ASSERT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
  qx.Type("exit");
  ASSERT_TRUE(qx.Exited(0)) << qx.terminal.Capture();
  qx.Type("clear");
  qx.Run(QX_BINARY);
  EXPECT_TRUE(qx.terminal.WaitFor("Default Hot Key")) << qx.terminal.Capture();
  const std::vector<std::string> rows = test::ScreenLines(qx.terminal.Capture());
  bool named = false;
  for (const std::string& row : rows)
    named = named || row.find(" F12 ") != std::string::npos;
  EXPECT_TRUE(named) << qx.terminal.Capture();
  ASSERT_TRUE(qx.terminal.WaitFor("Memory Used: ")) << qx.terminal.Capture();
  EXPECT_TRUE(qx.PopUp("F12")) << qx.terminal.Capture();
  qx.Keys({"F10"});
}

// rxvt sends Shift+F1 as F11's ESC [ 2 3 ~: with its TERM that is the hot key.
TEST(HotKeyInATerminal, RxvtsShiftF1PopsQuexaUp) {
  Resident qx("TERM=rxvt-unicode " + std::string(QX_BINARY));
  qx.terminal.SendKeys({"\x1b[23~"}, true);
  ASSERT_TRUE(qx.terminal.WaitFor("F10 Exit")) << qx.terminal.Capture();
  qx.Keys({"F10"});
  ASSERT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
  // The same bytes inside the pop-up end it, as the hot key does.
  qx.terminal.SendKeys({"\x1b[23~"}, true);
  ASSERT_TRUE(qx.terminal.WaitFor("F10 Exit")) << qx.terminal.Capture();
  qx.terminal.SendKeys({"\x1b[23~"}, true);
  EXPECT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
}

}  // namespace
}  // namespace qx
