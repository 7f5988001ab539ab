/*
 * Drives tmux through its command line: each action of a session starts one tmux client, waits for
 * it and uses what it printed. RunCommand does the process work, Tmux adds the arguments that
 * select this session's server, and the other methods build on Tmux. The name in socket_ ties the
 * calls together, so it is set before the first of them. Programs in the pane run on their own
 * time, so tests poll the screen with the Wait methods.
 */
#include "tests/support/tmux.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace qx::test {

// Adds fields 14 and 15 of the process's stat line: 30 user and 12 system ticks give 42. When the
// file cannot be opened the result is 0.
long CpuTicks(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  long total = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14 || i == 15) total += std::atol(field.c_str());  // user and system time
  }
  return total;
}

// Starts the program directly, with no shell between, so arguments arrive exactly as given.
// Standard error is not caught. A program that cannot be started shows as exit code 127.
std::string RunCommand(const std::vector<std::string>& arguments, int* exitCode) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& a : arguments)
      argv.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  // Reads to the end before waiting: a child with more output than the pipe holds would otherwise
  // block while this process waits for it. The end comes only once the write side is closed here
  // as well.
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and is reported as -1.
  if (exitCode != nullptr) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// The socket name keeps the server apart from the user's own, and the empty configuration keeps
// their settings out.
std::string TmuxSession::Tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"tmux", "-L", socket_, "-f", "/dev/null"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunCommand(all);
}

TmuxSession::TmuxSession(const std::string& command, int columns, int rows) {
  static std::atomic<int> sessions{0};
  socket_ = "qx-test-" + std::to_string(::getpid()) + "-" + std::to_string(sessions++);
  // Stays -1 when RunCommand cannot make its pipe, so the session then counts as not started.
  int exitCode = -1;
  // Calls RunCommand itself because Tmux does not pass on the exit code.
  RunCommand({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
              std::to_string(columns), "-y", std::to_string(rows), command},
             &exitCode);
  started_ = exitCode == 0;
  // The pane keeps its screen when the program ends, so a test can read the last words.
  if (started_) Tmux({"set-option", "-g", "remain-on-exit", "on"});
}

// The server holds this one session, so ending it ends the pane too. After Close there is no
// server left and the call does nothing.
TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys, bool literal) {
  std::vector<std::string> arguments = {"send-keys", "-t", "0"};
  if (literal) arguments.emplace_back("-l");
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

int TmuxSession::HistorySize() {
  return std::atoi(Tmux({"display-message", "-p", "-t", "0", "#{history_size}"}).c_str());
}

void TmuxSession::Close() {
  Tmux({"kill-server"});
}

void TmuxSession::Paste(const std::string& text) {
  // The "--" lets the text begin with a dash without being taken for an option.
  Tmux({"set-buffer", "--", text});
  Tmux({"paste-buffer", "-p", "-d", "-t", "0"});
}

std::string TmuxSession::Capture(bool attributes) {
  if (attributes) return Tmux({"capture-pane", "-p", "-e", "-t", "0"});
  return Tmux({"capture-pane", "-p", "-t", "0"});
}

// Takes a fresh capture about every 20 ms, so a screen shown for less time can be missed. The
// steady clock keeps the limit right when the system time changes.
bool TmuxSession::WaitUntil(const std::function<bool(const std::string&)>& shows,
                            int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    if (shows(Capture())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool TmuxSession::WaitFor(const std::string& text, int milliseconds) {
  return WaitUntil(
      [&](const std::string& screen) { return screen.find(text) != std::string::npos; },
      milliseconds);
}

// Passes at once if the text has not appeared yet, so wait for it to show first.
bool TmuxSession::WaitForGone(const std::string& text, int milliseconds) {
  return WaitUntil(
      [&](const std::string& screen) { return screen.find(text) == std::string::npos; },
      milliseconds);
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::PaneTty() {
  std::string tty = Tmux({"display-message", "-p", "-t", "0", "#{pane_tty}"});
  // tmux ends its answer with a line end, which would spoil the name as a path to open.
  while (!tty.empty() && (tty.back() == '\n' || tty.back() == '\r'))
    tty.pop_back();
  return tty;
}

void TmuxSession::RecordOutput(const std::string& path) {
  // The path stands in single quotes for the shell, so it must not hold one itself.
  Tmux({"pipe-pane", "-O", "-t", "0", "cat >> '" + path + "'"});
}

int TmuxSession::PanePid() {
  const std::string out = Tmux({"display-message", "-p", "-t", "0", "#{pane_pid}"});
  return std::atoi(out.c_str());
}

std::string TmuxSession::Format(const std::string& format) {
  std::string out = Tmux({"display-message", "-p", "-t", "0", format});
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

// Empty rows are kept, but the last line end opens no new row: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> ScreenLines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

}  // namespace qx::test
