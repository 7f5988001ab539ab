// The real qx and ngbuild in a real terminal.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// Old text on the screen shows whether it is cleared.
void RunAfterOldText(test::TerminalRun& run, const std::string& arguments) {
  // The text is printed on the same shell line, so it is on the screen just before qx starts. The
  // doubled backslash leaves the newline escape for printf to turn into a line end.
  run.Run("printf 'old text\\n'; " + std::string(QX_BINARY) + " " + arguments, true);
}

TEST(QxInATerminal, RefusesUnloadWithoutMemoryScan) {
  test::TerminalRun run(100, 30);
  RunAfterOldText(run, "-U -S");
  ASSERT_TRUE(run.Exited(0));
  const std::string screen = run.terminal.Capture();
  // The newlines at both ends require the message to fill a line of its own.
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
  // The typed command has "still; echo usable" on one line, so only its output can match the two
  // lines waited for.
  run.Type("echo still; echo usable");
  EXPECT_TRUE(run.terminal.WaitFor("still\nusable")) << run.terminal.Capture();
}

// A copy that answers with another version of the signature (here the test itself, on a
// socket named as a copy names its own) is reported as such, not as this version loaded.
TEST(QxInATerminal, ACopyOfAnotherVersionIsReportedAsSuch) {
  test::TerminalRun run(100, 30);
  const std::string path = (run.Directory() / "other.socket").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less leaves room for the closing zero, which is already there because the structure
  // starts out zeroed.
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.data(), path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  // The socket listens before qx is started, so a connection is queued even when the thread has
  // not reached accept yet.
  ASSERT_EQ(::listen(listener, 1), 0);
  std::thread copy([listener] {
    const int peer = ::accept(listener, nullptr, nullptr);
    if (peer < 0) return;
    // The request, then the answer: the signature of another version, the request, done.
    std::array<char, 8> request{};
    // A stream may deliver the request in pieces; MSG_WAITALL waits for all eight bytes, so the
    // byte used in the answer has arrived.
    [[maybe_unused]] const ssize_t got = ::recv(peer, request.data(), request.size(), MSG_WAITALL);
    // The bytes 84 and 00 after the letters are what qx must report as resident version 0084.
    const std::array<char, 8> answer = {'Q', 'X', 'H', 'S', '\x84', '\x00', request[5], 1};
    [[maybe_unused]] const ssize_t put = ::send(peer, answer.data(), answer.size(), 0);
    ::close(peer);
  });
  // The variable is set for this one command and points qx at the test's socket.
  run.Run("QUEXA_RESIDENT='" + path + "' " + std::string(QX_BINARY));
  // The result is only kept here and asserted after the join: an ASSERT that returned earlier
  // would destroy a thread still joinable, which ends the whole test program.
  const bool exited = run.Exited(0);
  ::shutdown(listener, SHUT_RDWR);  // a copy never asked ends its wait
  // The shutdown before this makes a pending accept fail, so the join returns even if qx never
  // connected.
  copy.join();
  ::close(listener);
  ASSERT_TRUE(exited) << run.terminal.Capture();
  const std::string screen = run.terminal.Capture();
  EXPECT_NE(screen.find("\nA different version of Quexa is already loaded (resident version 0084, "
                        "this is 0083).\n"),
            std::string::npos)
      << screen;
  // The message for a copy of the same version must not appear as well.
  EXPECT_EQ(screen.find("already loaded...Activate"), std::string::npos) << screen;
}

TEST(QxInATerminal, ShowsTheUsageScreen) {
  // The height matters: the end rule checked below is expected on a screen of 30 rows.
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

// What tmux shows of a row with its colours, less the sequences that go back to the terminal's
// own colours.
std::string WithoutDefaults(std::string row) {
  for (const std::string reset : {"\x1b[39m", "\x1b[49m", "\x1b[0m", "\x1b[m"}) {
    // Each search starts from the beginning again, so a sequence formed by joining the two sides
    // of an erased one is removed too. Other colours stay in the row, where the caller's
    // comparison shows them.
    for (std::size_t at = row.find(reset); at != std::string::npos; at = row.find(reset))
      row.erase(at, reset.size());
  }
  return row;
}

TEST(QxInATerminal, TheSignOnLeavesTheTerminalsOwnColoursAroundItsBox) {
  test::TerminalRun run(test::TerminalRun::Options{80, 25, {"SHELL=/bin/sh"}});
  run.Run(QX_BINARY);
  ASSERT_TRUE(run.terminal.WaitFor("Memory Used:")) << run.terminal.Capture();
  const auto rows = test::ScreenLines(run.terminal.Capture(true));
  // Rows up to index 17 are read below, so 18 have to exist before any is indexed.
  ASSERT_GE(rows.size(), 18U);
  // The box: columns 1 to 34 of rows 2 to 15.
  for (const std::size_t row : {0U, 1U, 16U, 17U})
    EXPECT_EQ(rows[row].find('\x1b'), std::string::npos) << "row " << row << ": " << rows[row];
  for (std::size_t row = 2; row <= 15; ++row) {
    const std::string& text = rows[row];
    // The text before the first colour sequence must be exactly one space, which shows that the
    // box's colours start at column 1.
    EXPECT_EQ(text.substr(0, text.find('\x1b')), " ") << "column 0, row " << row << ": " << text;
    // The right border is a corner on rows 2 and 15 and a vertical line between them. The search
    // runs from the end because the left side of those rows has the same vertical line.
    const std::size_t border = text.rfind(row == 2 ? "\u2557" : row == 15 ? "\u255D" : "\u2551");
    ASSERT_NE(border, std::string::npos) << text;
    EXPECT_NE(text.substr(0, border).find("\x1b[44m"), std::string::npos)
        << "the box keeps its colours: " << text;
    // A box character takes three bytes in UTF-8, so the rest of the row starts at border + 3. A
    // rest of only "\x1b[39m\x1b[49m" reduces to nothing and passes.
    EXPECT_EQ(WithoutDefaults(text.substr(border + 3)), "") << "after the box: " << text;
  }
}

TEST(Ngbuild, BuildsAHelpFileAndRejectsBadSources) {
  // The process id keeps test programs running at the same time from writing to each other's
  // files.
  const std::string base = testing::TempDir() + "ngbuild-" + std::to_string(::getpid());
  const std::string source = base + ".ngs";
  const std::string output = base + ".ng";
  // The temporary stream is destroyed at the end of this statement, so the source is written and
  // closed before ngbuild reads it.
  std::ofstream(source) << "title E2E\nlong a\n|hello\n";
  int exitCode = -1;
  test::RunCommand({QX_NGBUILD, source, output}, &exitCode);
  EXPECT_EQ(exitCode, 0);
  std::ifstream built(output, std::ios::binary);
  // The two zero bytes stay if the file cannot be opened or read, and the comparison then fails.
  std::string magic(2, '\0');
  built.read(magic.data(), 2);
  EXPECT_EQ(magic, "NG");
  test::RunCommand({QX_NGBUILD, "/nonexistent.ngs", output}, &exitCode);
  EXPECT_EQ(exitCode, 1);
  std::ofstream(source) << "bogus line\n";
  // The failed build gets a name not used before, since the first build's output still exists and
  // would hide whether this one wrote a file.
  test::RunCommand({QX_NGBUILD, source, output + ".bad"}, &exitCode);
  EXPECT_EQ(exitCode, 1);
  EXPECT_FALSE(std::ifstream(output + ".bad").good()) << "no output from a failed build";
}

}  // namespace
}  // namespace qx
