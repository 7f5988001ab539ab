// Signals that end the process: each gives the terminal back and removes the name prepared for
// it before the process ends as the signal means; a closed pipe is only a write error.
#include "platform/posix/signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qx {
namespace {

namespace fs = std::filesystem;

int restoredTo = -1;  // the pipe the child's restore writes to

void NoteRestore() {
  const char byte = 'r';
  [[maybe_unused]] const ssize_t put = ::write(restoredTo, &byte, 1);
}

struct Ending {
  int signal;    // how the process ended, or 0 for an exit
  int exitCode;  // of an exit
  bool restored;
  bool removed;
};

// Runs body in a child set up as qx is: a restore and a name to remove on every end.
Ending RunChild(const fs::path& name, void (*body)(const fs::path&)) {
  std::ofstream(name) << "socket";
  std::array<int, 2> pipe{};
  EXPECT_EQ(::pipe(pipe.data()), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    restoredTo = pipe[1];
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    SetSignalRestore(NoteRestore);
    if (!RemoveOnEveryEnd(name.string())) ::_exit(3);
    body(name);
    ::_exit(0);
  }
  ::close(pipe[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  char byte = 0;
  const bool restored = ::read(pipe[0], &byte, 1) == 1;
  ::close(pipe[0]);
  const bool removed = !fs::exists(name);
  fs::remove(name);
  return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          restored, removed};
}

class Signals : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qx-signals-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

int raised = 0;

TEST_F(Signals, EveryEndGivesTheTerminalBackAndRemovesTheName) {
  for (const int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGSEGV,
                           SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGXCPU}) {
    raised = signal;
    const Ending ending = RunChild(root_ / "socket", [](const fs::path&) { ::raise(raised); });
    EXPECT_EQ(ending.signal, signal) << "ends as the signal means: " << signal;
    EXPECT_TRUE(ending.restored) << signal;
    EXPECT_TRUE(ending.removed) << signal;
  }
}

// A process forked from the one that set things up (before an exec) gives back nothing and
// removes nothing of its parent's when it crashes.
TEST_F(Signals, AForkedChildLeavesItsParentsThingsAlone) {
  const Ending ending = RunChild(root_ / "socket", [](const fs::path&) {
    const pid_t grandchild = ::fork();
    if (grandchild == 0) ::raise(SIGSEGV);
    int status = 0;
    while (::waitpid(grandchild, &status, 0) < 0) {
    }
    ::_exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV ? 0 : 4);
  });
  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.exitCode, 0) << "the grandchild crashed";
  EXPECT_FALSE(ending.restored);
  EXPECT_FALSE(ending.removed);
}

TEST_F(Signals, AClosedPipeIsAWriteErrorAndAFileSizeLimitTooNotAnEnd) {
  const Ending ending = RunChild(root_ / "socket", [](const fs::path& name) {
    std::array<int, 2> pipe{};
    if (::pipe(pipe.data()) != 0) ::_exit(5);
    ::close(pipe[0]);
    const char byte = 'x';
    if (::write(pipe[1], &byte, 1) != -1 || errno != EPIPE) ::_exit(6);
    const rlimit small{1, 1};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const int fd = ::open((name.string() + ".big").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::array<char, 2> two{'a', 'b'};
    if (::write(fd, two.data(), 1) != 1 || ::write(fd, two.data(), 1) != -1 || errno != EFBIG) {
      ::_exit(7);
    }
    ::_exit(0);
  });
  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.exitCode, 0) << "each write failed with its error";
  EXPECT_FALSE(ending.restored);
}

}  // namespace
}  // namespace qx
