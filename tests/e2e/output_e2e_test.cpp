// The real qx, resident, on a terminal that another program left non-blocking (node does,
// and so do some programs that crash): everything the application prints reaches the user,
// however slowly the terminal drains. The terminal is a pseudo-terminal of the test's own, so
// every byte that arrives can be compared with what was written.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace qx {
namespace {

namespace fs = std::filesystem;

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

// qx started resident on a pseudo-terminal whose one open file is non-blocking, with a "shell"
// that prints a file and ends.
struct NonBlockingTerminalRun {
  explicit NonBlockingTerminalRun(const std::string& text) {
    directory = fs::path(testing::TempDir()) / ("qx-nonblocking-" + std::to_string(::getpid()));
    fs::remove_all(directory);
    for (const char* part : {"home", "settings", "config", "data", "run"})
      fs::create_directories(directory / part);
    fs::permissions(directory / "run", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(directory / "text") << text;
    const fs::path shell = directory / "print.sh";
    std::ofstream(shell) << "#!/bin/sh\nprintf 'BEGIN\\n'\ncat '" << (directory / "text").string()
                         << "'\nprintf 'END\\n'\n";
    fs::permissions(shell, fs::perms::owner_all);
    environment = {"TERM=xterm",
                   "LANG=C.UTF-8",
                   "PATH=/usr/local/bin:/usr/bin:/bin",
                   "HOME=" + (directory / "home").string(),
                   "XDG_CONFIG_HOME=" + (directory / "config").string(),
                   "XDG_DATA_HOME=" + (directory / "data").string(),
                   "XDG_RUNTIME_DIR=" + (directory / "run").string(),
                   "QXINI=" + (directory / "settings").string(),
                   "SHELL=" + shell.string()};
  }
  ~NonBlockingTerminalRun() {
    if (master >= 0) ::close(master);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }

  void Start() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    std::vector<char*> variables;
    for (std::string& variable : environment)
      variables.push_back(variable.data());
    variables.push_back(nullptr);
    const std::string working = directory.string();
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setsid();
      // The first terminal a session leader opens becomes its controlling terminal.
      const int fd = ::open(slave.c_str(), O_RDWR);
      if (fd < 0) ::_exit(126);
      const winsize size{25, 80, 0, 0};
      ::ioctl(fd, TIOCSWINSZ, &size);
      // What node leaves behind: the shared open file non-blocking.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      for (int standard = 0; standard < 3; ++standard)
        ::dup2(fd, standard);
      if (fd > 2) ::close(fd);
      if (::chdir(working.c_str()) != 0) ::_exit(126);
      ::execle(QX_BINARY, "qx", static_cast<char*>(nullptr), variables.data());
      ::_exit(127);
    }
  }

  // Reads all that comes until qx has ended, slowly: a pause after every piece.
  std::string DrainSlowly() {
    std::string got;
    std::array<char, 16 * 1024> bytes{};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (std::chrono::steady_clock::now() < until) {
      pollfd input{master, POLLIN, 0};
      if (::poll(&input, 1, 1000) < 0) break;
      if ((input.revents & POLLIN) == 0) {
        if ((input.revents & POLLHUP) != 0) break;
        continue;
      }
      const ssize_t n = ::read(master, bytes.data(), bytes.size());
      // EIO: every process has closed the terminal.
      if (n <= 0) break;
      got.append(bytes.data(), static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return got;
  }

  int ExitCode() {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path directory;
  std::vector<std::string> environment;
  int master = -1;
  pid_t pid = -1;
};

TEST(NonBlockingTerminal, EverythingTheApplicationPrintsArrivesWhenTheTerminalDrainsSlowly) {
  const std::string text = KnownText(std::size_t{10} << 20);
  NonBlockingTerminalRun run(text);
  ASSERT_NO_FATAL_FAILURE(run.Start());
  const std::string arrived = run.DrainSlowly();
  EXPECT_EQ(run.ExitCode(), 0);
  const std::string expected = "BEGIN\r\n" + AsTerminalOutput(text) + "END\r\n";
  const std::size_t begin = arrived.find("BEGIN\r\n");
  ASSERT_NE(begin, std::string::npos) << arrived.size() << " bytes arrived";
  const std::string_view shown = std::string_view(arrived).substr(begin, expected.size());
  EXPECT_EQ(shown.size(), expected.size()) << "of the application's bytes arrived";
  EXPECT_EQ(FirstDifference(shown, expected), std::string::npos) << "is where they first differ";
}

}  // namespace
}  // namespace qx
