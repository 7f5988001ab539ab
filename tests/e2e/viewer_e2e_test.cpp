// qx -N in a real terminal: the window as laid out, walking the bundled guide, the ways out,
// and the terminal given back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// qx -N in a run of its own: its settings and data directories hold no guides of the user's.
struct Qx : test::TerminalRun {
  // The program is started without waiting for its window, so a test calls Ready before it sends
  // keys or reads rows. The options go after -N, which lets a test pass -F with a guide and then a
  // lookup word.
  explicit Qx(const std::string& options = "", int rows = 25) : TerminalRun(80, rows) {
    Run(std::string(QX_BINARY) + " -N " + options);
  }
  // The text is part of the window's bottom border, whichever guide is open, so the same wait
  // serves a guide without menus of its own.
  bool Ready() { return terminal.WaitFor("F10 Exit"); }
};

TEST(ViewerInATerminal, LaysOutTheWindowAt80x25And80x50) {
  // bottom is the zero-based row of the lower border when the window starts at row 0 and takes
  // half the screen, rounded down: 25 rows give a window of 12, rows 0 to 11, and 50 give 25, rows
  // 0 to 24.
  struct Case {
    int rows;
    int bottom;
  };
  for (const Case c : {Case{25, 11}, Case{50, 24}}) {
    Qx qx("", c.rows);
    ASSERT_TRUE(qx.Ready()) << qx.terminal.Capture();
    EXPECT_NE(qx.Row(0).find("\u2550 Quexa Guide \u00BB Quexa \u00BB Manual \u2550"),
              std::string::npos)
        << qx.Row(0);
    // Lengths passed to substr count bytes, not columns, and a box-drawing glyph is three bytes in
    // UTF-8: 3 for the border and 32 for the ASCII text make 35. A changed label needs its length
    // changed too.
    EXPECT_EQ(qx.Row(1).substr(0, 35), "\u2551  Expand  Quexa  Keys  Reference");
    EXPECT_EQ(qx.Row(2).substr(0, 6), "\u255F\u2500");
    EXPECT_EQ(qx.Row(3).substr(0, 15), "\u2551Quexa manual");
    const std::string bottom = qx.Row(c.bottom);
    EXPECT_NE(bottom.find(" :Auto-Lookup \u2550\u2550 F1 Options / Help \u2550\u2550 F10 Exit "),
              std::string::npos)
        << bottom;
    // The counter is the current line and the number of lines, so a fresh start stands on the
    // first of ten.
    EXPECT_NE(bottom.find("1/10"), std::string::npos) << bottom;
    EXPECT_EQ(qx.Row(c.bottom + 1), "") << "below the window the screen is as it was (blank)";
    qx.Keys({"F10"});
    EXPECT_TRUE(qx.Exited());
  }
}

TEST(ViewerInATerminal, WalksTheBundledGuideAndComesBack) {
  Qx qx;
  ASSERT_TRUE(qx.Ready());
  qx.Keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(qx.terminal.WaitFor("Related Topics:")) << qx.terminal.Capture();
  EXPECT_NE(qx.terminal.Capture().find("\u25BAWhat Quexa is"), std::string::npos);
  qx.Keys({"Down"});
  ASSERT_TRUE(qx.terminal.WaitFor("2/16"));
  qx.Keys({"+"});  // the next entry of the group
  ASSERT_TRUE(qx.terminal.WaitFor("The window")) << qx.terminal.Capture();
  qx.Keys({"Escape"});
  ASSERT_TRUE(qx.terminal.WaitFor("Expand  Quexa")) << qx.terminal.Capture();
  EXPECT_NE(qx.terminal.Capture().find("4/10"), std::string::npos)
      << "back on the line of The window";
  // Through a menu: Keys, its first item, and one of its lines.
  qx.Keys({"Right", "Right"});
  // The first Right opens the pull-down next to Expand, the second moves on to Keys. The box's
  // side in the expected text ties the match to the pull-down.
  ASSERT_TRUE(qx.terminal.WaitFor("Viewer keys \u2502")) << qx.terminal.Capture();
  qx.Keys({"Enter"});
  ASSERT_TRUE(qx.terminal.WaitFor("Moving in an entry"));
  EXPECT_NE(qx.Row(0).find("Quexa Guide \u00BB Keys \u00BB Viewer keys"), std::string::npos)
      << qx.Row(0);
  qx.Keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(qx.terminal.WaitFor("one line")) << qx.terminal.Capture();
  // Back to the keys list, then to its parent, the manual, which has none: the exit prompt.
  qx.Keys({"Escape"});
  ASSERT_TRUE(qx.terminal.WaitFor("Moving in an entry"));
  qx.Keys({"Escape"});
  ASSERT_TRUE(qx.terminal.WaitFor("All viewer keys")) << qx.terminal.Capture();
  EXPECT_NE(qx.terminal.Capture().find("9/10"), std::string::npos)
      << "on the line that leads to the keys";
  qx.Keys({"Escape"});
  ASSERT_TRUE(qx.terminal.WaitFor(" Exit Quexa ")) << qx.terminal.Capture();
  EXPECT_NE(qx.terminal.Capture().find("[ENTER = OK]"), std::string::npos);
  qx.Keys({"Escape"});
  // Escape only closes the prompt here. The next one must wait until the prompt has gone, or it
  // could not be told which prompt the later wait sees.
  ASSERT_TRUE(qx.terminal.WaitForGone("Exit Quexa")) << "the prompt is gone";
  EXPECT_NE(qx.terminal.Capture().find("What Quexa is"), std::string::npos) << "the text is back";
  // An Esc and a key within a few milliseconds are Alt and the key: the prompt comes first.
  qx.Keys({"Escape"});
  ASSERT_TRUE(qx.terminal.WaitFor(" Exit Quexa "));
  qx.Keys({"Enter"});
  EXPECT_TRUE(qx.Exited());
  qx.ExpectUsable();
}

TEST(ViewerInATerminal, MinusEEndsAtOnce) {
  // With -E a single Escape ends the program, so no prompt is awaited and no Enter is sent.
  Qx qx("-E");
  ASSERT_TRUE(qx.Ready());
  qx.Keys({"Escape"});
  EXPECT_TRUE(qx.Exited());
  qx.ExpectUsable();
}

TEST(ViewerInATerminal, MovesTheWindowAndGoesFullScreen) {
  Qx qx;
  ASSERT_TRUE(qx.Ready());
  qx.Keys({"S-Down", "S-Down"});
  // Two empty rows before the corner show that both moves were drawn; one newline fewer would
  // match after the first.
  ASSERT_TRUE(qx.terminal.WaitFor("\n\n\u2554")) << qx.terminal.Capture();
  EXPECT_EQ(qx.Row(0), "");
  EXPECT_EQ(qx.Row(2).substr(0, 3), "\u2554");
  qx.Keys({"S-Up"});
  ASSERT_TRUE(qx.terminal.WaitFor("\n\u2554"));
  EXPECT_EQ(qx.Row(1).substr(0, 3), "\u2554");
  // The window is 12 rows high: from row 2 it reached row 13, and from row 1 it ends at row 12.
  EXPECT_EQ(qx.Row(13), "") << "the row the window left is blank again";
  qx.Keys({"F9"});
  ASSERT_TRUE(qx.terminal.WaitFor("1/10"));
  // The counter is on the screen before and after F9, so its presence does not show that the
  // larger window is drawn; the pause leaves time for that.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(qx.Row(0).substr(0, 3), "\u2554");
  EXPECT_NE(qx.Row(24).find("F10 Exit"), std::string::npos) << qx.terminal.Capture();
  qx.Keys({"F9"});
  // In full screen the corner is at the very start of the capture with no newline before it, so
  // this match means that the window has left row 0.
  ASSERT_TRUE(qx.terminal.WaitFor("\n\u2554"));
  EXPECT_EQ(qx.Row(1).substr(0, 3), "\u2554") << "back to the row it had";
  EXPECT_EQ(qx.Row(24), "");
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.Exited());
  qx.ExpectUsable();
}

TEST(ViewerInATerminal, LeaveImageKeepsTheWindowInTheTerminal) {
  Qx qx;
  ASSERT_TRUE(qx.Ready());
  qx.Keys({"F5"});
  ASSERT_TRUE(qx.Exited()) << qx.terminal.Capture();
  // The capture is taken after the program has ended, so it shows what stays behind in the
  // terminal, not a window still being run.
  const std::string screen = qx.terminal.Capture();
  EXPECT_NE(screen.find("Quexa Guide \u00BB Quexa \u00BB Manual"), std::string::npos) << screen;
  EXPECT_NE(screen.find("F10 Exit"), std::string::npos);
  qx.ExpectUsable();
}

TEST(ViewerInATerminal, ShowsAGuideWithoutMenus) {
  Qx qx("-F " + std::string(QX_REAL_GUIDES) + "/areacode.ng");
  ASSERT_TRUE(qx.Ready()) << qx.terminal.Capture();
  EXPECT_NE(qx.Row(0).find(" Area Codes "), std::string::npos) << qx.Row(0);
  EXPECT_EQ(qx.Row(1).substr(0, 11), "\u2551  Expand");
  // Expand is on the bar even here; the bundled guide's first menu, Quexa, would follow it if
  // menus were carried over.
  EXPECT_EQ(qx.Row(1).find("Quexa"), std::string::npos) << "no menus of its own";
  EXPECT_NE(qx.Row(3).find(" 201          New Jersey"), std::string::npos) << qx.Row(3);
  qx.Keys({"Escape"});
  ASSERT_TRUE(qx.terminal.WaitFor(" Exit Quexa "));
  qx.Keys({"Enter"});
  EXPECT_TRUE(qx.Exited());
}

TEST(ViewerInATerminal, IdleUsesNoProcessorAndSigtermGivesTheTerminalBack) {
  Qx qx;
  ASSERT_TRUE(qx.Ready());
  const int pid = qx.ProgramPid();
  // A pid of 0 would make the kill below signal the test's own process group, so the test must
  // stop here if none was found.
  ASSERT_GT(pid, 0);
  // Only the difference between two readings counts, which keeps the work of starting up out of
  // the measurement.
  const long before = test::CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LE(test::CpuTicks(pid) - before, 2) << "an idle viewer waits in poll";
  ::kill(pid, SIGTERM);
  // A shell reports a program ended by a signal as 128 plus the signal's number: SIGTERM is 15, so
  // the status is 143.
  ASSERT_TRUE(qx.Exited(128 + SIGTERM)) << qx.terminal.Capture();
  qx.ExpectUsable();
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST(SearchInATerminal, FindsInTheEntryAndInAllTextAndStepsOn) {
  Qx qx("-F " + std::string(QX_REAL_GUIDES) + "/perl.ng");
  ASSERT_TRUE(qx.Ready());
  qx.Keys({"Space"});
  ASSERT_TRUE(qx.terminal.WaitFor(" Text Search ")) << qx.terminal.Capture();
  qx.terminal.SendKeys({"join"}, true);
  // Enter searches the current entry only; F2 in the same dialog, used further down, searches all
  // text.
  qx.Keys({"Enter"});
  ASSERT_TRUE(qx.terminal.WaitForGone(" Text Search "));
  ASSERT_TRUE(qx.terminal.WaitFor("51/177")) << "the line of join in this entry\n"
                                             << qx.terminal.Capture();
  qx.Keys({"F3"});
  ASSERT_TRUE(qx.terminal.WaitFor(" Text Search "));
  qx.terminal.SendKeys({"together"}, true);
  qx.Keys({"F2"});
  ASSERT_TRUE(qx.terminal.WaitForGone(" Text Search "));
  // The word was typed in lower case and the line has it with a capital, so the match ignores
  // case.
  ASSERT_TRUE(
      qx.terminal.WaitFor("\u25BA             all  your  patterns  all  the  time.   Together"))
      << "the long entry's line is marked in the frame\n"
      << qx.terminal.Capture();
  // The next match is not named by its text, so any change of the screen counts. The loop looks
  // every 20 ms and gives up after three seconds, and then the check below fails.
  const std::string before = qx.terminal.Capture();
  qx.Keys({"F4"});
  const auto start = std::chrono::steady_clock::now();
  while (qx.terminal.Capture() == before &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(qx.terminal.Capture(), before) << "F4 steps on to the next match";
}

TEST(SearchInATerminal, NotFoundBlinksAndTheNextKeyActs) {
  Qx qx;
  ASSERT_TRUE(qx.Ready());
  qx.Keys({"Space"});
  ASSERT_TRUE(qx.terminal.WaitFor(" Text Search "));
  qx.terminal.SendKeys({"zzzqqq"}, true);
  qx.Keys({"F2"});
  ASSERT_TRUE(qx.terminal.WaitFor("Not Found")) << qx.terminal.Capture();
  // Capture with true keeps the attribute sequences that a plain capture leaves out; SGR 5 is
  // blink.
  EXPECT_NE(qx.terminal.Capture(true).find("\x1b[5m"), std::string::npos) << "it blinks";
  qx.Keys({"F10"});  // ends Not Found and acts as the command
  EXPECT_TRUE(qx.Exited()) << qx.terminal.Capture();
}

TEST(SearchInATerminal, RelatedTopicsOpenAndLeadOn) {
  Qx qx;
  ASSERT_TRUE(qx.Ready());
  qx.Keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(qx.terminal.WaitFor("Related Topics:"));
  // Enter opens the list of related topics and a second Enter takes the highlighted one. Down
  // picks the second topic here, while PREVIOUS ENTRY in the next list is highlighted from the
  // start and needs no arrow key.
  qx.Keys({"Enter"});
  ASSERT_TRUE(qx.terminal.WaitFor("\u2502 Starting Quexa")) << qx.terminal.Capture();
  qx.Keys({"Down", "Enter"});
  ASSERT_TRUE(qx.terminal.WaitFor("The window is 80 columns wide")) << qx.terminal.Capture();
  qx.Keys({"Enter"});
  ASSERT_TRUE(qx.terminal.WaitFor("PREVIOUS ENTRY")) << qx.terminal.Capture();
  qx.Keys({"Enter"});
  ASSERT_TRUE(qx.terminal.WaitFor("Quexa shows help files")) << qx.terminal.Capture();
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.Exited());
}

TEST(SearchInATerminal, StartsWithALookup) {
  Qx qx("-F " + std::string(QX_REAL_GUIDES) + "/perl.ng split");
  ASSERT_TRUE(qx.Ready());
  ASSERT_TRUE(qx.terminal.WaitFor("Split a string into an array of strings"))
      << qx.terminal.Capture();
  // The lookup stops on the matching line of the list without opening it: the counter still runs
  // to 177, the same total the search for join shows.
  EXPECT_NE(qx.terminal.Capture().find("102/177"), std::string::npos) << qx.terminal.Capture();
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.Exited());
}

}  // namespace
}  // namespace qx
