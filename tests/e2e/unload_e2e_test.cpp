// Unloading a resident copy in a real terminal: qx -U from its shell, Alt-U in its pop-up, a
// copy started inside another that holds the outer one's hot key and unload while it lives,
// and a socket left by a killed copy that blocks nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

const std::string Qx = QX_BINARY;

// A resident copy over bash, its prompt "$ ".
struct Copy : test::TerminalRun {
  Copy() : TerminalRun(Options{80, 25, {"SHELL=/bin/bash"}}) {
    Run(Qx);
    EXPECT_TRUE(terminal.WaitFor("Memory Used: ")) << terminal.Capture();
    Prompt("$ ");
  }
  // A new prompt in the shell that runs now, on a cleared screen.
  void Prompt(const std::string& prompt) {
    Type("PS1='" + prompt + "'; clear");
    EXPECT_TRUE(terminal.WaitUntil([&](const std::string& screen) {
      return screen.starts_with(prompt.substr(0, prompt.size() - 1) + "\n");
    })) << terminal.Capture();
  }
  // A command whose output the screen shows alone, then its exit code as "<tag>=n".
  bool Says(const std::string& command, const std::string& text, const std::string& tag) {
    Type("clear; " + command + "; echo " + tag + "=$?");
    return terminal.WaitFor("\n" + text + "\n") && terminal.WaitFor("\n" + tag + "=0");
  }
  // Shift+F1 reaches the shell as the key it is: a read of one line gets its bytes.
  bool HotKeyReachesTheShell() {
    Type("clear; read -r key; printf 'got %q\\n' \"$key\"");
    Keys({"S-F1", "Enter"});
    return terminal.WaitFor("got $'\\E[1;2P'");
  }
  bool PopsUp() {
    Keys({"S-F1"});
    if (!terminal.WaitFor("F10 Exit")) return false;
    Keys({"F10"});
    return terminal.WaitForGone("F10 Exit");
  }
  std::filesystem::path Sockets() const { return Directory() / "run"; }
  int SocketCount() const {
    const std::filesystem::directory_iterator entries(Sockets());
    return static_cast<int>(std::distance(begin(entries), end(entries)));
  }
};

// The processes whose parent is pid.
std::string Children(int pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  std::string pids;
  std::getline(children, pids);
  return pids;
}

TEST(Unload, TheCommandLineUnloadsAndALaterStartInstallsANewCopy) {
  Copy qx;
  const int host = qx.ProgramPid();
  ASSERT_GT(host, 0);
  EXPECT_TRUE(qx.Says(Qx, "Quexa already loaded...Activate by pressing Lt-Shift-F1", "AGAIN"))
      << qx.terminal.Capture();
  EXPECT_EQ(qx.SocketCount(), 1);
  EXPECT_TRUE(qx.Says(Qx + " -U", "Quexa unloaded from memory.", "UNLOAD"))
      << qx.terminal.Capture();
  EXPECT_EQ(qx.SocketCount(), 0) << "no later start finds it";
  EXPECT_TRUE(qx.HotKeyReachesTheShell()) << qx.terminal.Capture();
  // Only the shell is left under the host: the model's process has ended.
  const std::string children = Children(host);
  EXPECT_EQ(children.find(' ', 0), children.size() - 1) << "one child: " << children;
  EXPECT_TRUE(qx.Says(Qx + " -U", "Quexa is already unloaded from memory.", "AGAIN"))
      << qx.terminal.Capture();

  // A new copy in the same shell pops up, and -U in its shell unloads it.
  qx.Type("clear; " + Qx);
  ASSERT_TRUE(qx.terminal.WaitFor("Memory Used: ")) << qx.terminal.Capture();
  qx.Prompt("new$ ");
  EXPECT_TRUE(qx.PopsUp()) << qx.terminal.Capture();
  EXPECT_TRUE(qx.Says(Qx + " -U", "Quexa unloaded from memory.", "UNLOAD"))
      << qx.terminal.Capture();
  EXPECT_TRUE(qx.HotKeyReachesTheShell()) << qx.terminal.Capture();
  qx.Type("exit 4");
  qx.Type("exit 6");
  EXPECT_TRUE(qx.Exited(6)) << qx.terminal.Capture();
  qx.ExpectUsable();
}

// A copy started inside another with -S: the inner one pops up, and the outer one refuses to
// unload until the inner one has gone, whether its shell ended or it was killed. The socket a
// killed copy leaves blocks neither an unload nor a new copy.
TEST(Unload, AnInnerCopyHoldsTheOuterOneUntilItHasGone) {
  for (const bool killed : {false, true}) {
    Copy qx;
    qx.Type("export OUTER=$QUEXA_RESIDENT");
    qx.Type("clear; " + Qx + " -S");
    ASSERT_TRUE(qx.terminal.WaitFor("Memory Used: ")) << qx.terminal.Capture();
    qx.Prompt("inner$ ");
    qx.Type("echo $QUEXA_RESIDENT > inner.txt");
    EXPECT_TRUE(qx.Says("QUEXA_RESIDENT=$OUTER " + Qx + " -U",
                        "Unable to unload Quexa from memory.", "OUT"))
        << killed << qx.terminal.Capture();
    EXPECT_TRUE(qx.PopsUp()) << killed << qx.terminal.Capture();
    qx.Type(killed ? "kill -9 $PPID" : "exit");
    ASSERT_TRUE(qx.terminal.WaitFor("$ ")) << killed << qx.terminal.Capture();
    qx.Prompt("outer$ ");
    EXPECT_EQ(qx.SocketCount(), killed ? 2 : 1) << "a killed copy leaves its socket";
    EXPECT_TRUE(qx.Says("QUEXA_RESIDENT=$(cat inner.txt) " + Qx + " -U",
                        "Quexa is already unloaded from memory.", "STALE"))
        << killed << qx.terminal.Capture();
    EXPECT_TRUE(qx.PopsUp()) << killed << qx.terminal.Capture();
    EXPECT_TRUE(qx.Says(Qx + " -U", "Quexa unloaded from memory.", "UNLOAD"))
        << killed << qx.terminal.Capture();
    // A new copy under the stale name.
    qx.Type("clear; QUEXA_RESIDENT=$(cat inner.txt) " + Qx);
    EXPECT_TRUE(qx.terminal.WaitFor("Memory Used: ")) << killed << qx.terminal.Capture();
    qx.Prompt("new$ ");
    EXPECT_TRUE(qx.PopsUp()) << killed << qx.terminal.Capture();
  }
}

// An inner copy that is unloaded gives the outer one its hooks back at once, while its shell
// still runs.
TEST(Unload, AnUnloadedInnerCopyNoLongerHoldsTheOuterOne) {
  Copy qx;
  qx.Type("export OUTER=$QUEXA_RESIDENT");
  qx.Type("clear; " + Qx + " -S");
  ASSERT_TRUE(qx.terminal.WaitFor("Memory Used: ")) << qx.terminal.Capture();
  qx.Prompt("inner$ ");
  EXPECT_TRUE(qx.Says(Qx + " -U", "Quexa unloaded from memory.", "INNER")) << qx.terminal.Capture();
  EXPECT_TRUE(qx.PopsUp()) << "the outer copy's hot key again" << qx.terminal.Capture();
  EXPECT_TRUE(
      qx.Says("QUEXA_RESIDENT=$OUTER " + Qx + " -U", "Quexa unloaded from memory.", "OUTER"))
      << qx.terminal.Capture();
  EXPECT_TRUE(qx.HotKeyReachesTheShell()) << qx.terminal.Capture();
}

// Alt-U in the pop-up at the prompt: the box stays, the shell shows a new prompt on the last
// row, and the hot key no longer pops anything up.
TEST(Unload, AltUInThePopUpLeavesTheBoxAndANewPrompt) {
  Copy qx;
  qx.Type("echo before");
  ASSERT_TRUE(qx.terminal.WaitFor("\nbefore\n")) << qx.terminal.Capture();
  qx.Keys({"S-F1"});
  ASSERT_TRUE(qx.terminal.WaitFor("F10 Exit")) << qx.terminal.Capture();
  qx.Keys({"M-u"});
  ASSERT_TRUE(qx.terminal.WaitUntil([](const std::string& screen) {
    const auto rows = test::ScreenLines(screen);
    return rows.size() == 25 && rows[24] == "$";
  })) << qx.terminal.Capture()
      << test::ScreenLines(qx.terminal.Capture()).size();
  const auto rows = test::ScreenLines(qx.terminal.Capture());
  // The box was drawn on rows 2 to 4; the new prompt moved it up a row.
  EXPECT_EQ(
      rows[1], "\u2554" +
                   [] {
                     std::string line;
                     for (int i = 0; i < 40; ++i)
                       line += "\u2550";
                     return line;
                   }() +
                   "\u2557")
      << qx.terminal.Capture();
  EXPECT_EQ(rows[2], "\u2551  Quexa is Unloaded from Memory.        \u2551")
      << qx.terminal.Capture();
  EXPECT_EQ(rows[0], "") << "the screen was cleared";
  EXPECT_EQ(qx.SocketCount(), 0);
  EXPECT_TRUE(qx.HotKeyReachesTheShell()) << qx.terminal.Capture();
}

}  // namespace
}  // namespace qx
