// The terminal layer in a real terminal: what it draws, the keys it reads, and the terminal
// it leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// The probe runs from a shell, so the shell's terminal state can be looked at afterwards.
struct Probe : test::TerminalRun {
  Probe() : TerminalRun(100, 30) { Run(QX_PROBE); }
};

TEST(TerminalLayer, DrawsCodePage437AndReadsKeys) {
  Probe probe;
  ASSERT_TRUE(probe.terminal.WaitFor("probe ready")) << probe.terminal.Capture();
  EXPECT_NE(probe.terminal.Capture().find("probe ready \u2554\u2550\u2557 \u263A \u2190"),
            std::string::npos)
      << "box drawing and the glyphs of control codes";
  struct Case {
    const char* key;
    const char* shown;
  };
  const Case cases[] = {
      {"F1", "key 3B00 shifts 00"},  {"S-F1", "key 5400 shifts 02"},
      {"Up", "key 48E0 shifts 00"},  {"S-Up", "key 48E0 shifts 02"},
      {"PageDown", "key 51E0"},      {"Enter", "key 1C0D"},
      {"M-x", "key 2D00 shifts 08"}, {"C-e", "key 1205 shifts 04"},
      {"Escape", "key 011B"},        {"+", "key 4E2B"},
      {"F10", "key 4400"},
  };
  int count = 0;
  for (const auto& c : cases) {
    probe.terminal.SendKeys({c.key});
    ++count;
    // The count shows that this key, not an earlier one, is on the screen.
    ASSERT_TRUE(probe.terminal.WaitFor("count " + std::to_string(count) + "\n", 3000))
        << c.key << ":\n"
        << probe.terminal.Capture();
    EXPECT_NE(probe.terminal.Capture().find(c.shown), std::string::npos)
        << c.key << ":\n"
        << probe.terminal.Capture();
  }
  const std::string colours = probe.terminal.Capture(true);
  // White on blue (attribute 1F) in ANSI colours; tmux writes them as two sequences.
  EXPECT_NE(colours.find("\x1b[97m\x1b[44mprobe ready"), std::string::npos) << colours;
  probe.terminal.SendKeys({"q"});
  ASSERT_TRUE(probe.Exited(0)) << probe.terminal.Capture();
  probe.ExpectUsable();
  EXPECT_EQ(probe.terminal.Capture().find("probe ready"), std::string::npos)
      << "the alternate screen was left";
}

TEST(TerminalLayer, WaitingForAKeyUsesNoProcessor) {
  Probe probe;
  ASSERT_TRUE(probe.terminal.WaitFor("probe ready"));
  const int pid = probe.ProgramPid();
  ASSERT_GT(pid, 0);
  const long before = test::CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // A busy loop would take about 100 ticks in this second.
  EXPECT_LE(test::CpuTicks(pid) - before, 2);
  probe.terminal.SendKeys({"q"});
}

TEST(TerminalLayer, GivesTheTerminalBackAfterASignal) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    Probe probe;
    ASSERT_TRUE(probe.terminal.WaitFor("probe ready"));
    // The probe is the child of this terminal's shell; other tests run probes of their own.
    const int pid = probe.ProgramPid();
    ASSERT_GT(pid, 0);
    ::kill(pid, signal);
    ASSERT_TRUE(probe.Exited(128 + signal)) << probe.terminal.Capture();
    probe.ExpectUsable();
  }
}

TEST(TerminalLayer, GivesTheTerminalBackAfterACrash) {
  Probe probe;
  ASSERT_TRUE(probe.terminal.WaitFor("probe ready"));
  probe.terminal.SendKeys({"c"});
  ASSERT_TRUE(probe.Exited(128 + SIGSEGV)) << probe.terminal.Capture();
  probe.ExpectUsable();
}

}  // namespace
}  // namespace qx
