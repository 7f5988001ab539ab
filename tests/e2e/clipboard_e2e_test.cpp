// Mark & Save to CLIP in a real terminal: tmux with set-clipboard on takes the marked lines
// into its buffer, from the viewer and from the pop-up over a shell; a mark longer than
// terminals take is a write error and nothing reaches the clipboard.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

const std::vector<std::string> EntryLines = {"Grüße ┌─┐ é", "second ░▒▓ line", "third"};

// A terminal whose tmux keeps what programs give the clipboard, with a guide of one long entry.
struct Clipboard : test::TerminalRun {
  Clipboard() : TerminalRun(Options{80, 25, {"SHELL=/bin/bash"}}) {
    terminal.Command({"set-option", "-g", "set-clipboard", "on"});
  }

  void WriteGuide(const std::vector<std::string>& lines) {
    {
      std::ofstream source(Directory() / "clip.ngs");
      source << "title Clip\nlong lines\n";
      for (const std::string& line : lines)
        source << "|" << line << "\n";
    }
    int status = -1;
    test::RunCommand(
        {QX_NGBUILD, (Directory() / "clip.ngs").string(), (Directory() / "clip.ng").string()},
        &status);
    EXPECT_EQ(status, 0);
  }
  // tmux's newest buffer; empty when there is none.
  std::string Buffer() { return terminal.Command({"show-buffer"}); }
  // Marks from the first line with the keys that move the light bar, saves to CLIP (typed in
  // the case given) and waits for the status.
  void SaveToClip(const std::vector<std::string>& moves, const std::string& name,
                  const std::string& status) {
    Keys({"F8"});
    Keys(moves);
    Keys({"Enter"});
    ASSERT_TRUE(terminal.WaitFor(" Save Text To ")) << terminal.Capture();
    Keys({"DC", "DC", "DC"});
    terminal.SendKeys({name}, true);
    Keys({"Enter"});
    ASSERT_TRUE(terminal.WaitFor(status)) << terminal.Capture();
  }
};

TEST(ClipboardInATerminal, TwoMarkedLinesArriveInTmuxsBufferAsUtf8) {
  Clipboard run;
  run.WriteGuide(EntryLines);
  run.Run(std::string(QX_BINARY) + " -N -F clip.ng");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  run.SaveToClip({"Down"}, "clip", "Status: Finished!");
  EXPECT_TRUE(run.terminal.WaitUntil([&](const std::string&) {
    return run.Buffer() == EntryLines[0] + "\n" + EntryLines[1];
  })) << run.Buffer();
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone(" Save Text To ")) << run.terminal.Capture();
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

// In the pop-up the text waits until the shell has its screen back; it goes to the terminal,
// and nothing of it reaches the shell.
TEST(ClipboardInATerminal, FromThePopUpTheTextGoesOnceTheScreenIsGivenBack) {
  Clipboard run;
  run.WriteGuide(EntryLines);
  run.StartResident(std::string(QX_BINARY) + " -F clip.ng");
  run.Type("echo before");
  ASSERT_TRUE(run.terminal.WaitFor("\nbefore\n$")) << run.terminal.Capture();
  const std::string before = run.terminal.Capture(true);
  run.Keys({"S-F1"});
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  run.SaveToClip({"Down"}, "CLIP", "Status: Finished!");
  EXPECT_EQ(run.Buffer(), "") << "nothing yet while the pop-up is up";
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone(" Save Text To ")) << run.terminal.Capture();
  run.Keys({"F10"});
  ASSERT_TRUE(run.terminal.WaitForGone("F10 Exit")) << run.terminal.Capture();
  EXPECT_TRUE(run.terminal.WaitUntil([&](const std::string&) {
    return run.Buffer() == EntryLines[0] + "\n" + EntryLines[1];
  })) << run.Buffer();
  EXPECT_TRUE(run.terminal.WaitUntil([&](const std::string&) {
    return run.terminal.Capture(true) == before;
  })) << run.terminal.Capture(true);
  run.Type("echo after");
  EXPECT_TRUE(run.terminal.WaitFor("$ echo after\nafter\n$")) << run.terminal.Capture();
}

// Lines of 52 bytes in UTF-8 (18 in the guide).
std::string LongLine() {
  std::string line;
  for (int i = 0; i < 17; ++i)
    line += "╔";
  return line + "x";
}

// 1,415 such lines and the line feeds between them are the 74,994 bytes sent at most.
TEST(ClipboardInATerminal, AMarkAsLongAsTerminalsTakeArrivesWhole) {
  Clipboard run;
  run.WriteGuide(std::vector<std::string>(1415, LongLine()));
  run.Run(std::string(QX_BINARY) + " -N -F clip.ng");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  run.SaveToClip({"End"}, "clip", "Status: Finished!");
  EXPECT_TRUE(run.terminal.WaitUntil([&](const std::string&) {
    return run.Buffer().size() == 74'994;
  })) << run.Buffer().size();
  EXPECT_EQ(run.Buffer().substr(0, 53), LongLine() + "\n");
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone(" Save Text To ")) << run.terminal.Capture();
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

TEST(ClipboardInATerminal, AMarkLongerThanTerminalsTakeIsAnErrorAndSendsNothing) {
  Clipboard run;
  // 1,600 lines: 84,799 bytes of text.
  run.WriteGuide(std::vector<std::string>(1600, LongLine()));
  run.Run(std::string(QX_BINARY) + " -N -F clip.ng");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  run.SaveToClip({"End"}, "clip", "Status: Error While Saving Text!");
  run.Keys({"r"});
  ASSERT_TRUE(run.terminal.WaitFor("Status: Error While Saving Text!")) << run.terminal.Capture();
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone(" Save Text To ")) << run.terminal.Capture();
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
  EXPECT_EQ(run.Buffer(), "");
}

}  // namespace
}  // namespace qx
