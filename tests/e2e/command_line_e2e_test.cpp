// The real qx refusing command lines: the reason and "Try 'qx --help'." on standard error, the
// status, and nothing drawn or read first.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// A table of bad command lines drives one parameterised test: each row gets a terminal of its own,
// and the exit status, exact standard error, screen and settings directory are checked after the
// run. A separate test builds a small guide and checks the opposite case, an argument with a
// leading dash that is accepted.
struct Refusal {
  const char* name;
  const char* arguments;
  const char* reason;  // the first line on standard error
  int status;
  // Rows that leave this out expect the hint; only NoTerminal, with status 1, turns it off.
  bool tryHelp = true;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal.
void PrintTo(const Refusal& refusal, std::ostream* os) {
  *os << refusal.name;
}

const Refusal Refusals[] = {
    {"UnknownOption", "-X", "qx: unknown option -X", 2},
    {"UnknownOptionWithTheViewer", "-N -q", "qx: unknown option -q", 2},
    {"MouseOutOfRange", "-N -M100",
     "qx: -M takes a mouse sensitivity from 1 to 99 (-M12), not -M100", 2},
    {"PasteSpeedOutOfRange", "-P0", "qx: -P takes a paste speed from 1 to 9 (-P1), not -P0", 2},
    {"PrinterPortOutOfRange", "-LPT4",
     "qx: -LPT takes a printer port from 1 to 3 (-LPT1 to -LPT3), not -LPT4", 2},
    {"FileNameMissing", "-N -F", "qx: -F needs the name of a help file", 2},
    {"FileIsADirectory", "-N -F guides", "qx: -F names a directory, not a help file: guides", 2},
    {"NoTerminal", "-N </dev/null >out.txt",
     "Quexa shows its window in a terminal; run it from one.", 1, false},
};

class RefusedCommandLine : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedCommandLine, SaysWhyOnStandardErrorWithItsStatus) {
  const Refusal& refusal = GetParam();
  test::TerminalRun run(100, 30);
  // Has to exist before qx starts, because the FileIsADirectory row passes it to -F.
  std::filesystem::create_directory(run.Directory() / "guides");
  // Old text on the screen shows that nothing was drawn over it.
  run.Run("printf 'old text\\n'; " + std::string(QX_BINARY) + " " + refusal.arguments, true);
  ASSERT_TRUE(run.Exited(refusal.status)) << run.terminal.Capture() << run.StandardError();
  // For "-X" this gives "qx: unknown option -X\nTry 'qx --help'.\n"; the comparison is exact, so
  // any extra output fails.
  const std::string expected =
      std::string(refusal.reason) + "\n" + (refusal.tryHelp ? "Try 'qx --help'.\n" : "");
  EXPECT_EQ(run.StandardError(), expected);
  const std::string screen = run.terminal.Capture();
  EXPECT_NE(screen.find("old text"), std::string::npos) << screen;
  // The NoTerminal reason itself begins with "Quexa", so this relies on standard error being kept
  // off the screen.
  EXPECT_EQ(screen.find("Quexa"), std::string::npos) << "nothing but the refusal: " << screen;
  EXPECT_FALSE(std::filesystem::exists(run.Settings() / "QX.HF")) << "no guide was looked for";
  // Only the NoTerminal row redirects to this file.
  if (std::filesystem::exists(run.Directory() / "out.txt")) {
    EXPECT_EQ(test::FileContents(run.Directory() / "out.txt"), "") << "standard output stays empty";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCommandLine, testing::ValuesIn(Refusals),
                         [](const testing::TestParamInfo<Refusal>& param) {
                           // Becomes part of the test's name, so names must be unique and hold no
                           // spaces or dashes.
                           return std::string(param.param.name);
                         });

// "--" ends the options: the text after it is looked up, even one that starts with "-".
TEST(CommandLineInATerminal, TextAfterTwoDashesIsLookedUp) {
  test::TerminalRun run(80, 25);
  // The temporary stream closes at the end of this statement, so the source is complete before the
  // shell builds it.
  std::ofstream(run.Directory() / "dash.ngs")
      << "title Dash\nshort start\n  line one The entry\nlong one\n|a line\n|the -text entry\n";
  run.Run(std::string(QX_NGBUILD) + " dash.ngs dash.ng && " + QX_BINARY +
          " -N -F dash.ng -- -text");
  // This text stands only in the long entry, not in the short list that leads to it.
  EXPECT_TRUE(run.terminal.WaitFor("the -text entry"))
      << run.terminal.Capture() << run.StandardError();
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture() << run.StandardError();
}

}  // namespace
}  // namespace qx
