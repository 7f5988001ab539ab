/*
 * Runs programs in a shell whose directory and environment belong to one test. The constructor
 * makes the directory tree and starts the shell in it; Run then types command lines whose standard
 * error gathers in one file and whose exit status appears on the screen. The tests learn of
 * progress only by reading that screen, so a wait such as Exited should follow what was typed. The
 * destructor prints the evidence of a failed test and removes the directory.
 */
#include "tests/support/terminal_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <iterator>

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// The process id keeps parallel test programs apart and the counter keeps the runs within one
// apart. A directory left by an earlier process with the same id is removed first.
fs::path NewDirectory() {
  static std::atomic<int> runs{0};
  fs::path directory = fs::path(testing::TempDir()) /
                       ("qx-run-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
  fs::remove_all(directory);
  for (const char* part : {"home", "settings", "config", "data", "run"})
    fs::create_directories(directory / part);
  // Private, as a copy's socket needs them, whatever the umask.
  for (const char* part : {"run", "settings"})
    fs::permissions(directory / part, fs::perms::owner_all, fs::perm_options::replace);
  return directory;
}

// The shell of the pane, with nothing of the test's own environment.
std::string ShellCommand(const fs::path& directory, const std::vector<std::string>& extra) {
  const std::vector<std::string> pinned = {
      "TERM=screen",
      "LANG=C.UTF-8",
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "HOME=" + (directory / "home").string(),
      "XDG_CONFIG_HOME=" + (directory / "config").string(),
      "XDG_DATA_HOME=" + (directory / "data").string(),
      "XDG_RUNTIME_DIR=" + (directory / "run").string(),
      "QXINI=" + (directory / "settings").string(),
      "PS1=$ ",
  };
  // The exec calls leave sh as the pane's own process, which ProgramPid relies on when it looks
  // for children of the pane.
  std::string command = "cd " + ShellQuoted(directory.string()) + " && exec env -i";
  for (const auto& variable : pinned)
    command += " " + ShellQuoted(variable);
  // These come after the pinned ones because env lets the later of two settings of a name win.
  for (const auto& variable : extra)
    command += " " + ShellQuoted(variable);
  return command + " sh";
}

}  // namespace

// The command needs directory_, so that member must stay declared before terminal: members are
// initialised in the order of declaration.
TerminalRun::TerminalRun(const Options& options)
    : directory_(NewDirectory()),
      terminal(ShellCommand(directory_, options.environment), options.columns, options.rows) {}

// Printing comes before the removal, since the error file lies in the directory. The terminal
// member is destroyed only after this body, so its screen can still be captured.
TerminalRun::~TerminalRun() {
  if (testing::Test::HasFailure()) {
    std::cout << "standard error of the run:\n"
              << StandardError() << "\nscreen:\n"
              << terminal.Capture() << std::endl;
  }
  // With an error code the removal cannot throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

// Within single quotes only the quote itself is special, so it closes the word, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string FileContents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TerminalRun::StandardError() const {
  return FileContents(directory_ / "stderr");
}

void TerminalRun::StartResident(const std::string& command) {
  Run(command);
  EXPECT_TRUE(terminal.WaitFor("Memory Used: Conventional, Expanded Memory not found."))
      << terminal.Capture();
  // The system's bash start-up files set a prompt of their own.
  Type("PS1='$ '; clear");
  // A capture drops trailing spaces, so the prompt "$ " alone on the first row reads "$" and a
  // line end.
  EXPECT_TRUE(terminal.WaitUntil([](const std::string& screen) {
    return screen.starts_with("$\n");
  })) << terminal.Capture();
}

// The line goes literally, so a word like Enter in it is typed as letters; the second call sends
// the key.
void TerminalRun::Type(const std::string& line) {
  terminal.SendKeys({line}, true);
  terminal.SendKeys({"Enter"});
}

// The braces make the redirection cover the whole command, even a list of several. The file is
// appended to, so it keeps the errors of earlier runs too.
void TerminalRun::Run(const std::string& command, bool hold) {
  Type("{ " + command + "; } 2>>" + ShellQuoted((directory_ / "stderr").string()) +
       "; echo EXIT=$?" + (hold ? "; sleep 600" : ""));
}

void TerminalRun::Keys(const std::vector<std::string>& keys) {
  for (const auto& key : keys)
    terminal.SendKeys({key});
}

bool TerminalRun::Exited(int code) {
  // The typed line reads "EXIT=$?"; only the run prints the code itself.
  return terminal.WaitFor("EXIT=" + std::to_string(code));
}

std::string TerminalRun::Row(int row) {
  const auto lines = ScreenLines(terminal.Capture());
  return row < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(row)]
                                              : std::string{};
}

// Children are listed one to a line; atoi takes the first and makes 0 of an empty list.
int TerminalRun::ProgramPid() {
  const std::string pids = RunCommand({"pgrep", "-P", std::to_string(terminal.PanePid())});
  return std::atoi(pids.c_str());
}

std::string TerminalRun::ShellModes(const std::vector<std::string>& modes) {
  std::string pattern;
  for (const auto& mode : modes)
    pattern += (pattern.empty() ? "" : "|") + mode;
  // Puts each word of stty on its own line and keeps whole-line matches, so "echo" does not also
  // find "echoe". With echo off the result is "mode:-echo".
  Type("clear; stty -a | tr -s ' ;' '\\n\\n' | grep -xE -- '-?(" + pattern +
       ")' | sed 's/^/mode:/'; echo modes-done");
  // The typed line holds "echo modes-done"; only the output has it at a line start.
  EXPECT_TRUE(terminal.WaitFor("\nmodes-done", 3000)) << terminal.Capture();
  return terminal.Capture();
}

void TerminalRun::ExpectUsable() {
  const std::vector<std::string> wanted = {"icanon", "echo", "icrnl", "opost"};
  const std::string modes = ShellModes(wanted);
  // The line end and the missing dash matter: an unset mode reads "mode:-echo" and does not match.
  for (const auto& mode : wanted) {
    EXPECT_NE(modes.find("mode:" + mode + "\n"), std::string::npos) << mode << "\n" << modes;
  }
}

}  // namespace qx::test
