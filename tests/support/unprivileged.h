// Runs a check in a child process, so that what it changes about its own process (rights,
// limits) never reaches the tests; the machine is never changed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace qx::test {

inline constexpr uid_t NobodyId = 65534;

// True when check returned true in the child.
inline bool InChild(const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) ::_exit(check() ? 0 : 1);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same without the rights of root, so that a read-only directory is read-only to it
// whoever runs the tests. As root the child becomes nobody first, so whatever it reaches must
// be open to others.
inline bool Unprivileged(const std::function<bool()>& check) {
  return InChild([&] {
    if (::geteuid() == 0 && (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) return false;
    return check();
  });
}

}  // namespace qx::test
