// The real qx on a pseudo-terminal of the test's own, where tmux cannot go: a terminal that
// another program left non-blocking and that drains slowly, compared byte for byte with what
// the application wrote; and a terminal that answers the cursor question late, as kitty does.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace qx {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Lines that differ from each other, so a piece lost anywhere shows.
std::string KnownText(std::size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line)
    text += "line " + std::to_string(line) + " of what the application prints\n";
  return text;
}

// The text as the application's terminal passes it on: each line feed with a return.
std::string AsTerminalOutput(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Where two texts first differ; npos when they are equal.
std::size_t FirstDifference(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? std::string::npos : common;
}

// qx on the slave side of a pseudo-terminal the test holds the master of, in a directory of
// its own with the environment pinned as the tmux runs pin it; the shell a script of the test.
class OwnTerminalRun {
 public:
  struct Options {
    std::string shellScript;        // what the "shell" of a resident copy runs
    std::vector<std::string> args;  // qx's arguments
    bool nonBlocking = false;       // the terminal's open file as node leaves it
    std::string text = {};          // the file "text" in its directory
  };

  explicit OwnTerminalRun(const Options& options) {
    static int runs = 0;
    directory_ = fs::path(testing::TempDir()) /
                 ("qx-own-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    fs::remove_all(directory_);
    for (const char* part : {"home", "settings", "config", "data", "run"})
      fs::create_directories(directory_ / part);
    fs::permissions(directory_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path shell = directory_ / "shell.sh";
    std::ofstream(shell) << "#!/bin/sh\n" << options.shellScript;
    fs::permissions(shell, fs::perms::owner_all);
    std::ofstream(directory_ / "text") << options.text;
    Start(options, shell);
  }
  ~OwnTerminalRun() {
    if (master_ >= 0) ::close(master_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  OwnTerminalRun(const OwnTerminalRun&) = delete;
  OwnTerminalRun& operator=(const OwnTerminalRun&) = delete;

  const fs::path& Directory() const { return directory_; }

  // Reads what comes for at most limit, pausing after every piece; stops early when wanted
  // has arrived (empty: when qx has ended). True when it stopped for that.
  bool Read(std::chrono::milliseconds limit, std::string_view wanted = {},
            std::chrono::microseconds pause = {}) {
    std::array<char, 16 * 1024> bytes{};
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      if (!wanted.empty() && output_.find(wanted) != std::string::npos) return true;
      pollfd input{master_, POLLIN, 0};
      if (::poll(&input, 1, 20) < 0) return false;
      if ((input.revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t n = ::read(master_, bytes.data(), bytes.size());
      // EIO: every process has closed the terminal.
      if (n <= 0) return wanted.empty();
      output_.append(bytes.data(), static_cast<std::size_t>(n));
      std::this_thread::sleep_for(pause);
    }
    return !wanted.empty() && output_.find(wanted) != std::string::npos;
  }
  // qx's status as a shell shows it once it has ended; -1 when it has not ended soon.
  int ExitCode() {
    for (int tries = 0; tries < 500; ++tries) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void Send(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  const std::string& Output() const { return output_; }
  void Signal(int signal) const { ::kill(pid_, signal); }

 private:
  void Start(const Options& options, const fs::path& shell) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    const std::string slave = ::ptsname(master_);
    std::vector<std::string> environment = {"TERM=xterm",
                                            "LANG=C.UTF-8",
                                            "PATH=/usr/local/bin:/usr/bin:/bin",
                                            "HOME=" + (directory_ / "home").string(),
                                            "XDG_CONFIG_HOME=" + (directory_ / "config").string(),
                                            "XDG_DATA_HOME=" + (directory_ / "data").string(),
                                            "XDG_RUNTIME_DIR=" + (directory_ / "run").string(),
                                            "QXINI=" + (directory_ / "settings").string(),
                                            "SHELL=" + shell.string()};
    std::vector<char*> variables;
    for (std::string& variable : environment)
      variables.push_back(variable.data());
    variables.push_back(nullptr);
    std::vector<std::string> args = {"qx"};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string working = directory_.string();
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ != 0) return;
    ::setsid();
    // The first terminal a session leader opens becomes its controlling terminal.
    const int fd = ::open(slave.c_str(), O_RDWR);
    if (fd < 0) ::_exit(126);
    const winsize size{25, 80, 0, 0};
    ::ioctl(fd, TIOCSWINSZ, &size);
    if (options.nonBlocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (int standard = 0; standard < 3; ++standard)
      ::dup2(fd, standard);
    if (fd > 2) ::close(fd);
    if (::chdir(working.c_str()) != 0) ::_exit(126);
    ::execve(QX_BINARY, argv.data(), variables.data());
    ::_exit(127);
  }

  fs::path directory_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

constexpr auto Seconds = [](int n) { return std::chrono::milliseconds(n * 1000); };

TEST(NonBlockingTerminal, EverythingTheApplicationPrintsArrivesWhenTheTerminalDrainsSlowly) {
  const std::string text = KnownText(std::size_t{10} << 20);
  OwnTerminalRun run({"printf 'BEGIN\\n'\ncat text\nprintf 'END\\n'\n", {}, true, text});
  // Slowly: a pause after every piece the terminal hands over.
  EXPECT_TRUE(run.Read(Seconds(40), {}, std::chrono::microseconds(500))) << "qx ended";
  EXPECT_EQ(run.ExitCode(), 0);
  const std::string expected = "BEGIN\r\n" + AsTerminalOutput(text) + "END\r\n";
  const std::size_t begin = run.Output().find("BEGIN\r\n");
  ASSERT_NE(begin, std::string::npos) << run.Output().size() << " bytes arrived";
  const std::string_view shown = std::string_view(run.Output()).substr(begin, expected.size());
  EXPECT_EQ(shown.size(), expected.size()) << "of the application's bytes arrived";
  EXPECT_EQ(FirstDifference(shown, expected), std::string::npos) << "is where they first differ";
}

// A terminal that does not drain at all: qx waits for it, and a terminate or hang-up signal
// still ends it (the application hears of it first).
TEST(NonBlockingTerminal, ASignalEndsQxWhileItWaitsForTheTerminal) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    OwnTerminalRun run(
        {"printf 'BEGIN\\n'\ncat text\n", {}, true, KnownText(std::size_t{1} << 20)});
    ASSERT_TRUE(run.Read(Seconds(10), "BEGIN\r\n")) << run.Output();
    // Nothing is read meanwhile: the terminal fills and stays full.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run.Signal(signal);
    EXPECT_EQ(run.ExitCode(), 128 + signal) << "ended while the terminal is still full";
  }
}

// The terminal answers the cursor question of the start only after qx stopped waiting for it,
// as kitty does: the answer is no key (read as F3 it opened the search dialog, where F10 did
// not end qx).
TEST(LateCursorReport, IsNoKeyOfTheViewer) {
  OwnTerminalRun run({"", {"-N"}, false});
  ASSERT_TRUE(run.Read(Seconds(10), "\x1b[6n")) << run.Output();
  // The alternate screen is taken once the wait for the answer is over.
  ASSERT_TRUE(run.Read(Seconds(10), "\x1b[?1049h")) << run.Output();
  run.Send("\x1b[1;1R");
  // F10 once the window is up, where the viewer's loop reads it (a busy machine is slow to start).
  ASSERT_TRUE(run.Read(Seconds(10), "Exit")) << run.Output();
  run.Send("\x1b[21~");
  EXPECT_TRUE(run.Read(Seconds(10))) << "qx ended" << run.Output();
  EXPECT_EQ(run.ExitCode(), 0);
}

}  // namespace
}  // namespace qx
