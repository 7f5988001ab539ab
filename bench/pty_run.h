// What the benchmarks that run whole programs share: a program started in a pseudo-terminal of
// its own, as a user's terminal runs it, and the spread of a figure over interleaved rounds.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace qx::bench {

struct Pty {
  int master = -1;
  pid_t child = -1;
};

// In a child: runs argv with nothing in its environment but the variables given.
[[noreturn]] inline void ExecWith(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& environment) {
  ::clearenv();
  for (const std::string& variable : environment)
    ::putenv(const_cast<char*>(variable.c_str()));
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// Runs argv with a new pseudo-terminal of the size as its controlling terminal and nothing in
// its environment but the variables given.
inline Pty Spawn(const std::vector<std::string>& argv, int columns, int rows,
                 const std::vector<std::string>& environment) {
  Pty pty;
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ::grantpt(pty.master);
  ::unlockpt(pty.master);
  const std::string slave = ::ptsname(pty.master);
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  ::ioctl(pty.master, TIOCSWINSZ, &size);
  pty.child = ::fork();
  if (pty.child == 0) {
    ::setsid();
    const int fd = ::open(slave.c_str(), O_RDWR);
    ::ioctl(fd, TIOCSCTTY, 0);
    for (int i = 0; i < 3; ++i)
      ::dup2(fd, i);
    ::close(pty.master);
    ExecWith(argv, environment);
  }
  return pty;
}

// A figure over the rounds: the median with the least and the most.
struct Spread {
  double median = 0;
  double least = 0;
  double most = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace qx::bench
