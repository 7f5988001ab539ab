// What a user of a real terminal does to qx -N: resizes it, has it painted over from outside,
// stops and continues it, runs it without colours, asks it for help.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

struct Size {
  int columns;
  int rows;
};

// qx -N on the bundled guide, with the keys that open a state and the text that shows it open.
struct State {
  const char* name;
  std::vector<std::string> keys;
  const char* shown;
};

const State States[] = {
    {"window", {}, "F10 Exit"},
    {"pull-down", {"Right"}, "Starting Quexa"},
    {"file selection", {"F2"}, " File Selection "},
    {"options", {"F1"}, " File Credits "},
    {"search dialog", {"Space"}, " Text Search "},
    {"exit prompt", {"Escape"}, " Exit Quexa "},
};

struct Qx : test::TerminalRun {
  Qx(Size size) : TerminalRun(size.columns, size.rows) {
    Run(std::string(QX_BINARY) + " -N");
    EXPECT_TRUE(terminal.WaitFor("F10 Exit")) << terminal.Capture();
  }
  void Open(const State& state) {
    Keys(state.keys);
    EXPECT_TRUE(terminal.WaitFor(state.shown)) << state.name << "\n" << terminal.Capture();
  }
};

// The screen of a start at a size, with the state opened.
std::string FreshScreen(const State& state, Size size) {
  Qx qx(size);
  qx.Open(state);
  return qx.terminal.Capture();
}

struct Resize {
  const State* state;
  Size to;
};

void PrintTo(const Resize& r, std::ostream* os) {
  *os << r.state->name << " to " << r.to.columns << "x" << r.to.rows;
}

class ResizeInATerminal : public testing::TestWithParam<Resize> {};

TEST_P(ResizeInATerminal, GivesTheFrameOfAStartAtTheNewSize) {
  const auto [state, to] = GetParam();
  const std::string fresh = FreshScreen(*state, to);
  Qx qx({80, 25});
  qx.Open(*state);
  qx.terminal.Resize(to.columns, to.rows);
  EXPECT_TRUE(
      qx.terminal.WaitUntil([&](const std::string& screen) { return screen == fresh; }, 3000))
      << qx.terminal.Capture() << "\nexpected:\n"
      << fresh;
}

std::vector<Resize> Resizes() {
  std::vector<Resize> all;
  // Wider, narrower than the window, taller, and lower than the window's place.
  for (const State& state : States) {
    for (const Size to : {Size{100, 40}, Size{70, 25}, Size{80, 50}, Size{80, 20}})
      all.push_back({&state, to});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(States, ResizeInATerminal, testing::ValuesIn(Resizes()),
                         [](const testing::TestParamInfo<Resize>& param) {
                           std::string name = param.param.state->name;
                           for (char& c : name)
                             if (c == ' ' || c == '-') c = '_';
                           return name + "_" + std::to_string(param.param.to.columns) + "x" +
                                  std::to_string(param.param.to.rows);
                         });

TEST(TallTerminal, ATerminalTallerThanSeventyRowsUsesSeventy) {
  Qx qx({80, 80});
  const auto lines = test::ScreenLines(qx.terminal.Capture());
  ASSERT_GE(lines.size(), 36U);
  EXPECT_NE(lines[34].find("F10 Exit"), std::string::npos) << "half of 70 rows\n"
                                                           << qx.terminal.Capture();
  qx.Keys({"F9"});
  EXPECT_TRUE(qx.terminal.WaitUntil(
      [](const std::string& screen) {
        const auto rows = test::ScreenLines(screen);
        return rows.size() >= 70 && rows[69].find("F10 Exit") != std::string::npos;
      },
      3000))
      << "full screen fills the 70 rows\n"
      << qx.terminal.Capture();
}

TEST(RepaintInATerminal, CtrlLPaintsTheCleanFrameOverTextFromOutside) {
  Qx qx({80, 25});
  const std::string clean = qx.terminal.Capture();
  std::ofstream(qx.terminal.PaneTty()) << "\r\nMessage from somebody else: wall\r\n" << std::flush;
  ASSERT_TRUE(qx.terminal.WaitFor("Message from somebody else"));
  qx.Keys({"C-l"});
  EXPECT_TRUE(
      qx.terminal.WaitUntil([&](const std::string& screen) { return screen == clean; }, 3000))
      << qx.terminal.Capture();
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.Exited(0)) << "Ctrl-L is no key of the viewer: F10 still ends it";
}

TEST(StopInATerminal, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  // Under a shell without job control qx stays in the foreground while it is stopped, so a
  // continue from outside gives it the terminal at once.
  test::TerminalRun run(80, 25);
  run.Run("sh -c '" + std::string(QX_BINARY) + " -N; true'");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit"));
  const std::string clean = run.terminal.Capture();
  const int shell = run.ProgramPid();
  const int pid = std::atoi(test::RunCommand({"pgrep", "-P", std::to_string(shell)}).c_str());
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTSTP);
  EXPECT_TRUE(run.terminal.WaitForGone("F10 Exit")) << run.terminal.Capture();
  EXPECT_NE(run.terminal.Capture().find("sh -c"), std::string::npos)
      << "the shell's screen is back\n"
      << run.terminal.Capture();
  const std::string modes = test::RunCommand({"stty", "-F", run.terminal.PaneTty(), "-a"});
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << "cooked again: " << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  ::kill(pid, SIGCONT);
  EXPECT_TRUE(
      run.terminal.WaitUntil([&](const std::string& screen) { return screen == clean; }, 3000))
      << run.terminal.Capture();
  run.Keys({"Down"});
  EXPECT_TRUE(run.terminal.WaitFor("2/10")) << "keys are read again";
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0));
}

TEST(MonochromeInATerminal, TheLightBarIsReverseVideoWithoutColours) {
  Qx colour({80, 25});  // writes the settings file with the colour set
  colour.Keys({"F10"});
  ASSERT_TRUE(colour.Exited(0));
  colour.Run("clear; NO_COLOR=1 " + std::string(QX_BINARY) + " -N");
  ASSERT_TRUE(colour.terminal.WaitFor("F10 Exit"));
  const auto rows = test::ScreenLines(colour.terminal.Capture(true));
  ASSERT_GT(rows.size(), 3U);
  EXPECT_NE(rows[1].find("\x1b[7m"), std::string::npos) << "the menu bar's highlight: " << rows[1];
  EXPECT_NE(rows[3].find("\x1b[7m"), std::string::npos) << "the light bar: " << rows[3];
  EXPECT_EQ(colour.terminal.Capture(true).find("\x1b[44m"), std::string::npos)
      << "not the colour set's blue window";
}

TEST(HelpOnTheCommandLine, PrintsPlainTextWithoutATerminal) {
  int exitCode = -1;
  const std::string help = test::RunCommand({QX_BINARY, "--help"}, &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(help.find("Usage:"), std::string::npos) << help;
  EXPECT_NE(help.find("QXFILES"), std::string::npos);
  EXPECT_NE(help.find("QXINI"), std::string::npos);
  EXPECT_EQ(help.find('\x1b'), std::string::npos) << "no escape sequences";
  EXPECT_EQ(help.find("Rebuilding"), std::string::npos) << "no scan for help files";
  test::TerminalRun run(80, 25);
  run.Run(std::string(QX_BINARY) + " --help | head -n 3");
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

// A lookup keeps the window away from where the user was typing: the terminal is asked.
TEST(LookupInATerminal, PlacesTheWindowAwayFromTheCursor) {
  const std::string lookup =
      std::string(QX_BINARY) + " -N -F " + std::string(QX_REAL_GUIDES) + "/perl.ng split";
  for (const bool cursorLow : {false, true}) {
    test::TerminalRun run(80, 25);
    run.Type(cursorLow ? "clear; seq 18" : "clear");
    run.Run(lookup);
    ASSERT_TRUE(run.terminal.WaitFor("Split a string")) << run.terminal.Capture();
    const std::string top = run.Row(cursorLow ? 0 : 13);
    EXPECT_EQ(top.rfind("\u2554", 0), 0U) << (cursorLow ? "above" : "below") << " the cursor\n"
                                          << run.terminal.Capture();
    run.Keys({"F10"});
    EXPECT_TRUE(run.Exited(0));
  }
}

// Two copies on one settings directory: each keeps the screen under its window in a swap file
// of its own, so each window's moves leave its own screen exactly as it was.
TEST(TwoCopiesInTerminals, EachRestoresItsOwnScreen) {
  Qx first({80, 25});
  test::TerminalRun second({80, 25, {"QXINI=" + first.Settings().string()}});
  second.Run(std::string(QX_BINARY) + " -N");
  ASSERT_TRUE(second.terminal.WaitFor("F10 Exit")) << second.terminal.Capture();
  EXPECT_TRUE(std::filesystem::exists(first.Settings() / "QX.SCR"));
  EXPECT_TRUE(std::filesystem::exists(first.Settings() / "QX1.SCR"));
  for (test::TerminalRun* run : {static_cast<test::TerminalRun*>(&first), &second}) {
    run->Keys({"S-Down", "S-Down", "F9", "F9", "S-Up"});
    EXPECT_TRUE(run->terminal.WaitUntil(
        [](const std::string& screen) {
          const auto rows = test::ScreenLines(screen);
          return rows.size() > 13 && rows[0].empty() && rows[1].rfind("\u2554", 0) == 0 &&
                 rows[13].empty();
        },
        3000))
        << "the rows the window left are blank again\n"
        << run->terminal.Capture();
  }
  first.Keys({"F10"});
  second.Keys({"F10"});
  EXPECT_TRUE(first.Exited(0));
  EXPECT_TRUE(second.Exited(0));
  EXPECT_FALSE(std::filesystem::exists(first.Settings() / "QX1.SCR"));
}

// A long all-text search shows "Searching" while it runs, not a frozen dialog.
TEST(SearchInALargeGuide, ShowsSearchingWhileItRuns) {
  test::TerminalRun run(80, 25);
  const std::filesystem::path dir = run.Directory();
  {
    std::ofstream source(dir / "big.ngs");
    constexpr int Entries = 300;
    source << "title Big\nmenu Main\nitem list Everything\nshort list\n";
    for (int i = 0; i < Entries; ++i)
      source << "line e" << i << " Entry " << i << "\n";
    for (int i = 0; i < Entries; ++i) {
      source << "long e" << i << "\n";
      for (int line = 0; line < 600; ++line)
        source << "|entry " << i << " line " << line << " with some words to search through\n";
    }
  }
  int status = -1;
  test::RunCommand({QX_NGBUILD, (dir / "big.ngs").string(), (dir / "big.ng").string()}, &status);
  ASSERT_EQ(status, 0);
  run.Run(std::string(QX_BINARY) + " -N -F big.ng");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  run.Keys({"Space"});
  ASSERT_TRUE(run.terminal.WaitFor(" Text Search "));
  run.terminal.SendKeys({"zzzmissing"}, true);
  // The walk may end before any capture catches its message: read what was drawn instead.
  const std::filesystem::path drawn = dir / "drawn";
  run.terminal.RecordOutput(drawn.string());
  run.Keys({"F2"});
  const bool ended = run.terminal.WaitFor("Not Found", 10000);
  // The recording reaches its file a little after the pane: give it a moment.
  bool shown = false;
  for (int tries = 0; tries < 100 && !shown; ++tries) {
    std::ifstream output(drawn, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(output)), {});
    shown = written.find("Searching") != std::string::npos;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(shown) << "the screen was shown during the walk";
  EXPECT_TRUE(ended) << run.terminal.Capture();
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0));
}

TEST(DumbTerminal, GetsAMessageOnStandardErrorAndStatusOne) {
  test::TerminalRun run(80, 25);
  run.Run("TERM=dumb " + std::string(QX_BINARY) + " -N");
  EXPECT_TRUE(run.Exited(1)) << run.terminal.Capture();
  EXPECT_NE(run.StandardError().find("cannot place the cursor"), std::string::npos)
      << run.StandardError();
}

}  // namespace
}  // namespace qx
