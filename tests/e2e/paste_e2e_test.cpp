// Mark & Paste in a real terminal: lines marked in the pop-up over bash and vim arrive there as
// the user would have typed (or pasted) them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// The entry's lines, from 0.
const std::vector<std::string> EntryLines = {"dir", "cls", "  indented", "next", "┌─┬─┐ │é│ ░▒▓ ⌂"};

// qx resident over bash with a guide of one long entry.
struct Pasting : test::TerminalRun {
  explicit Pasting(const std::vector<std::string>& lines = EntryLines)
      : TerminalRun(Options{80, 25, {"SHELL=/bin/bash"}}) {
    {
      std::ofstream source(Directory() / "paste.ngs");
      source << "title Paste\nlong lines\n";
      for (const std::string& line : lines)
        source << "|" << line << "\n";
    }
    int status = -1;
    test::RunCommand(
        {QX_NGBUILD, (Directory() / "paste.ngs").string(), (Directory() / "paste.ng").string()},
        &status);
    EXPECT_EQ(status, 0);
    StartResident(std::string(QX_BINARY) + " -F paste.ng");
  }

  // Pops up, marks count lines from first and pastes them.
  void Paste(int first, int count) {
    Keys({"S-F1"});
    ASSERT_TRUE(terminal.WaitFor("F10 Exit")) << terminal.Capture();
    for (int i = 0; i < first; ++i)
      Keys({"Down"});
    Keys({"F7"});
    for (int i = 1; i < count; ++i)
      Keys({"Down"});
    Keys({"Enter"});
    ASSERT_TRUE(terminal.WaitForGone("F10 Exit")) << terminal.Capture();
  }

  std::string File(const std::string& name) const { return test::FileContents(Directory() / name); }
  // Waits until vim has written the file it edits and ended.
  std::string Written(const std::string& name) {
    Keys({"Escape"});
    terminal.SendKeys({":wq"}, true);
    Keys({"Enter"});
    EXPECT_TRUE(terminal.WaitFor("$ ")) << terminal.Capture();
    return File(name);
  }
};

TEST(PasteInATerminal, LinesAtABashPromptBecomeOneCommandLineThatIsNotExecuted) {
  Pasting qx;
  qx.Paste(0, 2);
  ASSERT_TRUE(qx.terminal.WaitFor("$ dir cls")) << qx.terminal.Capture();
  // Executed, dir would list the directory and a new prompt would follow.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string screen = qx.terminal.Capture();
  EXPECT_TRUE(screen.starts_with("$ dir cls\n\n")) << screen;
  EXPECT_EQ(screen.find("paste.ng"), std::string::npos) << screen;
}

// Where the application has bracketed paste on, each batch is one paste: a line end is CR (cat
// in cooked mode reads it as the end of a line), and no Home follows it.
TEST(PasteInATerminal, EachBatchIsOnePasteWhereBracketedPasteIsOn) {
  Pasting qx;
  // The typed line shows "rea''dy"; the output, from the program in front of the shell by then,
  // "ready".
  qx.Type("stty -echo; sh -c \"printf 'rea''dy\\033[?2004h\\n'; exec cat -v\"; stty echo");
  ASSERT_TRUE(qx.terminal.WaitFor("ready\n")) << qx.terminal.Capture();
  qx.Paste(0, 2);
  ASSERT_TRUE(qx.terminal.WaitFor("^[[200~dir\nc^[[201~^[[200~ls\n")) << qx.terminal.Capture();
  qx.Keys({"C-c"});
}

// vim with autoindent: typed, each line end comes with Home, which leaves the indent of the line
// before behind; pasted (bracketed paste on, as vim turns it on for xterm), vim takes the text
// as it is. Either way the lines arrive unindented, and characters beyond ASCII as the screen
// showed them.
TEST(PasteInATerminal, LinesIntoVimArriveAsTheyStandBracketedOrTyped) {
  struct Case {
    const char* name;
    const char* vim;
  };
  for (const Case& c :
       {Case{"bracketed paste", "TERM=xterm vim"}, Case{"typed", "vim --cmd 'set t_BE='"}}) {
    Pasting qx;
    qx.Type(std::string(c.vim) + " -u NONE -N -c 'set autoindent showmode' -c startinsert got.txt");
    // Loaded (which vim says in one of two ways); keys that come later find it in insert mode.
    ASSERT_TRUE(qx.terminal.WaitUntil([](const std::string& screen) {
      return screen.find("-- INSERT --") != std::string::npos ||
             screen.find("\"got.txt\" [New]") != std::string::npos;
    })) << c.name
        << "\n"
        << qx.terminal.Capture();
    qx.Paste(2, 3);
    ASSERT_TRUE(qx.terminal.WaitFor("\n" + EntryLines[4])) << c.name << "\n"
                                                           << qx.terminal.Capture();
    EXPECT_EQ(qx.Written("got.txt"),
              EntryLines[2] + "\n" + EntryLines[3] + "\n" + EntryLines[4] + "\n\n")
        << c.name;
  }
}

// The guide gone while a paste runs: the message stands over the program's screen, and the
// rest of the text is not typed.
TEST(PasteInATerminal, AGuideGoneDuringAPasteEndsItWithTheMessage) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 12; ++i)
    lines.push_back("line " + std::to_string(i));
  Pasting qx(lines);
  qx.Type("stty -echo; sh -c \"printf 'rea''dy\\n'; exec cat\"; stty echo");
  ASSERT_TRUE(qx.terminal.WaitFor("ready\n")) << qx.terminal.Capture();
  qx.Paste(0, 12);
  // Gone a batch or a few into the twenty-odd batches (over a second) of the twelve lines.
  fs::remove(qx.Directory() / "paste.ng");
  ASSERT_TRUE(qx.terminal.WaitFor("DOS Error:2\nText Pasting Aborted")) << qx.terminal.Capture();
  // The rest never comes (cat shows each line it is given).
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(qx.terminal.Capture().find("line 12"), std::string::npos) << qx.terminal.Capture();
  qx.Keys({"C-c"});
}

}  // namespace
}  // namespace qx
