// Where every terminal test runs its programs: a shell in a tmux terminal of the test's size,
// started in a directory of the run's own with a pinned environment (TERM, LANG, PATH, HOME,
// the XDG directories and QXINI all fixed, the last ones inside that directory), so nothing of
// the user's or of the machine's changes what a test sees. What the programs write on standard
// error goes to a file that a failing test prints.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tmux.h"

namespace qx::test {

// Text as one word of a shell's command line, whatever it holds.
std::string ShellQuoted(const std::string& text);

// A file's whole contents; empty when it cannot be read.
std::string FileContents(const std::filesystem::path& path);

class TerminalRun {
 public:
  struct Options {
    int columns = 80;
    int rows = 25;
    // Variables for the shell, "NAME=value", added to the pinned ones or replacing them.
    std::vector<std::string> environment;
  };

  explicit TerminalRun(const Options& options);
  TerminalRun() : TerminalRun(Options{}) {}
  TerminalRun(int columns, int rows) : TerminalRun(Options{columns, rows, {}}) {}
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // Types a command line into the shell: what the command writes on standard error goes to the
  // run's file, and its exit status is shown after it as EXIT=n. With hold, the shell then
  // waits, so no prompt scrolls the screen.
  void Run(const std::string& command, bool hold = false);
  // Types a line into the shell as it is, and Enter.
  void Type(const std::string& line);
  // Sends keys one at a time, in tmux's notation.
  void Keys(const std::vector<std::string>& keys);
  // Waits until the command run last has ended with the code.
  bool Exited(int code = 0);
  // A row of the screen as text; empty below the last one.
  std::string Row(int row);
  // The pid of the program the shell runs now, 0 when there is none.
  int ProgramPid();
  // The shell's terminal modes as stty reports them: a "mode:name" line for each asked for
  // (an unset mode reads "mode:-name").
  std::string ShellModes(const std::vector<std::string>& modes);
  // Cooked mode with echo, as a shell needs it.
  void ExpectUsable();
  // Runs a resident qx (the command line that starts it) and waits for its sign-on, then gives
  // its shell a prompt of "$ " on a clear screen.
  void StartResident(const std::string& command);

  const std::filesystem::path& Directory() const { return directory_; }
  std::filesystem::path Settings() const { return directory_ / "settings"; }
  std::string StandardError() const;

 private:
  std::filesystem::path directory_;

 public:
  TmuxSession terminal;
};

}  // namespace qx::test
