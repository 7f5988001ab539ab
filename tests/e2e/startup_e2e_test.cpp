// The real qx and ngbuild in a real terminal.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// Old text on the screen shows whether it is cleared.
void RunAfterOldText(test::TerminalRun& run, const std::string& arguments) {
  run.Run("printf 'old text\\n'; " + std::string(QX_BINARY) + " " + arguments, true);
}

TEST(QxInATerminal, RefusesUnloadWithoutMemoryScan) {
  test::TerminalRun run(100, 30);
  RunAfterOldText(run, "-U -S");
  ASSERT_TRUE(run.Exited(0));
  const std::string screen = run.terminal.Capture();
  EXPECT_NE(screen.find("\n-U with -S not allowed. PopUp QX and use ALT U instead.\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("old text"), std::string::npos) << "the screen was cleared";
  EXPECT_NE(screen.find("EXIT=0"), std::string::npos);
}

TEST(QxInATerminal, ReportsThatNothingIsLoadedAndLeavesTheTerminalUsable) {
  test::TerminalRun run(100, 30);
  run.Run(std::string(QX_BINARY) + " -U");
  ASSERT_TRUE(run.Exited(0));
  const std::string screen = run.terminal.Capture();
  EXPECT_NE(screen.find("\nQuexa is already unloaded from memory.\n"), std::string::npos) << screen;
  run.Type("echo still; echo usable");
  EXPECT_TRUE(run.terminal.WaitFor("still\nusable")) << run.terminal.Capture();
}

TEST(QxInATerminal, ShowsTheUsageScreen) {
  test::TerminalRun run(100, 30);
  RunAfterOldText(run, "-H");
  ASSERT_TRUE(run.Exited(0));
  const std::string screen = run.terminal.Capture();
  EXPECT_NE(screen.find("Command Line Usage: QX <parameters>"), std::string::npos);
  EXPECT_NE(screen.find("\u2500\u2500\u2500\u2500\u2500\u2500"), std::string::npos)
      << "the rule is drawn with box characters";
  EXPECT_NE(screen.find("\n\n   Command Line Usage"), std::string::npos)
      << "from row 2, column 1, as drawn on the screen: " << screen;
  EXPECT_NE(screen.find("    -E          Shuts off the [Exit Quexa] prompt."), std::string::npos);
  EXPECT_NE(screen.find("   \u2550\u2550\u2550"), std::string::npos) << "30 rows show the end rule";
  EXPECT_EQ(screen.find("old text"), std::string::npos) << "a screen of its own";
  EXPECT_NE(screen.find("EXIT=0"), std::string::npos);
}

TEST(Ngbuild, BuildsAHelpFileAndRejectsBadSources) {
  const std::string base = testing::TempDir() + "ngbuild-" + std::to_string(::getpid());
  const std::string source = base + ".ngs";
  const std::string output = base + ".ng";
  std::ofstream(source) << "title E2E\nlong a\n|hello\n";
  int exitCode = -1;
  test::RunCommand({QX_NGBUILD, source, output}, &exitCode);
  EXPECT_EQ(exitCode, 0);
  std::ifstream built(output, std::ios::binary);
  std::string magic(2, '\0');
  built.read(magic.data(), 2);
  EXPECT_EQ(magic, "NG");
  test::RunCommand({QX_NGBUILD, "/nonexistent.ngs", output}, &exitCode);
  EXPECT_EQ(exitCode, 1);
  std::ofstream(source) << "bogus line\n";
  test::RunCommand({QX_NGBUILD, source, output + ".bad"}, &exitCode);
  EXPECT_EQ(exitCode, 1);
  EXPECT_FALSE(std::ifstream(output + ".bad").good()) << "no output from a failed build";
}

}  // namespace
}  // namespace qx
