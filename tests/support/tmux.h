// Runs a program in a real terminal (a tmux server of the test's own), types keys into it and
// reads the screen back: what a user sees, tested where the user sees it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qx::test {

class TmuxSession {
 public:
  // Starts command (run by the shell) in a terminal of the given size.
  TmuxSession(const std::string& command, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  // Keys in tmux's notation ("F1", "S-F1", "Enter", "C-c") or literal text with literal.
  void SendKeys(const std::vector<std::string>& keys, bool literal = false);
  // Pastes text as a terminal does, in brackets when the program asked for them.
  void Paste(const std::string& text);
  // The screen as text, one line per row; with attributes, including the SGR sequences.
  std::string Capture(bool attributes = false);
  // Waits until what the screen shows passes the test; false after the time is up.
  bool WaitUntil(const std::function<bool(const std::string&)>& shows, int milliseconds = 5000);
  // Waits until the screen shows text.
  bool WaitFor(const std::string& text, int milliseconds = 5000);
  // Waits until the screen no longer shows text.
  bool WaitForGone(const std::string& text, int milliseconds = 5000);
  // Gives the terminal a new size, as a user dragging its window does.
  void Resize(int columns, int rows);
  // How many lines the terminal keeps in its history above the screen.
  int HistorySize();
  // Closes the terminal, as a user closing its window does.
  void Close();
  // The pane's terminal device, for writing to it from outside.
  std::string PaneTty();
  // The pid of the program in the pane.
  int PanePid();
  // Appends everything the pane's program writes from now on to a file: what was drawn, however
  // briefly, where a capture sees only the screens it happens to catch.
  void RecordOutput(const std::string& path);
  // One of tmux's formats for the pane ("#{cursor_flag}"), as tmux expands it.
  std::string Format(const std::string& format);
  // A command of the terminal's own tmux ("set-option", "show-buffer"); what it printed.
  std::string Command(const std::vector<std::string>& arguments) { return Tmux(arguments); }

 private:
  std::string Tmux(const std::vector<std::string>& arguments);

  std::string socket_;
  bool started_ = false;
};

// A captured screen split into its rows.
std::vector<std::string> ScreenLines(const std::string& screen);

// Processor time a process has used, in clock ticks (from /proc).
long CpuTicks(int pid);

// Runs a program with arguments and returns what it wrote on standard output.
std::string RunCommand(const std::vector<std::string>& arguments, int* exitCode = nullptr);

}  // namespace qx::test
