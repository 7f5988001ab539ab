#include "platform/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace qx {
namespace {

struct Watched {
  int signal;
  SignalEvent event;
};

constexpr std::array<Watched, 7> WatchedSignals = {{
    {SIGWINCH, SignalEvent::Resize},
    {SIGCHLD, SignalEvent::Child},
    {SIGTSTP, SignalEvent::Stop},
    {SIGCONT, SignalEvent::Continue},
    {SIGTERM, SignalEvent::Terminate},
    {SIGHUP, SignalEvent::HangUp},
    {SIGINT, SignalEvent::Interrupt},
}};

// Every other signal whose default ends the process ends it at once, whatever else is going
// on: the crashes, a quit, and those nobody should send qx (a user's kill -USR1, a stray
// alarm), each with the terminal given back and the copy's socket removed first.
constexpr std::array<int, 16> FatalSignals = {
    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGSEGV, SIGSYS,
    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,
};
// A reader that went away and a file-size limit are errors of the write that met them.
constexpr std::array<int, 2> IgnoredSignals = {SIGPIPE, SIGXFSZ};

std::atomic<std::uint8_t> noted{0};
std::atomic<void (*)()> restoreHook{nullptr};
std::array<int, 2> wakePipe{-1, -1};
std::atomic<int> forwardTo{0};
// The process that set the restore and the removal up: a child forked from it (before an
// exec) must not give back a terminal, or remove a socket, that is not its own.
std::atomic<pid_t> restoreOwner{0};
std::atomic<pid_t> removalOwner{0};

// The name to remove on every end, prepared in advance: the handler only calls unlink.
std::array<char, 256> removal{};

// A crash from a stack that ran over still has a stack to run its handler on.
constexpr std::size_t HandlerStackBytes = std::size_t{64} * 1024;
std::array<char, HandlerStackBytes> handlerStack{};

void Restore() {
  if (restoreOwner.load() != ::getpid()) return;
  if (void (*restore)() = restoreHook.load(); restore != nullptr) restore();
}

void Remove() {
  if (removalOwner.load() != ::getpid() || removal[0] == '\0') return;
  ::unlink(removal.data());
}

// The default action of the signal, after the terminal was given back.
[[noreturn]] void EndBySignal(int signal) {
  Restore();
  Remove();
  std::signal(signal, SIG_DFL);
  ::sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  ::_exit(128 + signal);
}

bool Terminating(int signal) {
  return signal == SIGTERM || signal == SIGHUP || signal == SIGINT;
}

void OnSignal(int signal) {
  const int error = errno;
  if (Terminating(signal)) {
    const int pid = forwardTo.load();
    if (pid <= 0) EndBySignal(signal);
    ::kill(pid, signal);
  }
  for (const Watched& watched : WatchedSignals) {
    if (watched.signal == signal) {
      noted.fetch_or(static_cast<std::uint8_t>(1U << static_cast<unsigned>(watched.event)));
    }
  }
  // A full pipe already wakes the waiter; the bit above is what counts.
  const char byte = 0;
  [[maybe_unused]] const ssize_t put = ::write(wakePipe[1], &byte, 1);
  errno = error;
}

void OnFatal(int signal) {
  EndBySignal(signal);
}

void Install() {
  stack_t alternate{};
  alternate.ss_sp = handlerStack.data();
  alternate.ss_size = handlerStack.size();
  ::sigaltstack(&alternate, nullptr);
  if (::pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) wakePipe = {-1, -1};
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Calls other than the wait go on as if nothing had happened; the wait is woken by the pipe.
  action.sa_flags = SA_RESTART;
  for (const Watched& watched : WatchedSignals)
    ::sigaction(watched.signal, &action, nullptr);
  struct sigaction fatal {};
  fatal.sa_handler = OnFatal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = static_cast<int>(SA_RESETHAND | SA_ONSTACK);
  for (const int signal : FatalSignals)
    ::sigaction(signal, &fatal, nullptr);
  for (const int signal : IgnoredSignals)
    std::signal(signal, SIG_IGN);
}

}  // namespace

int SignalWakeFd() {
  static const bool installed = (Install(), true);
  (void)installed;
  return wakePipe[0];
}

SignalSet TakeSignals() {
  const int fd = SignalWakeFd();
  std::array<char, 64> bytes{};
  while (fd >= 0 && ::read(fd, bytes.data(), bytes.size()) > 0) {
  }
  return SignalSet{noted.exchange(0)};
}

void SetSignalRestore(void (*restore)()) {
  SignalWakeFd();
  restoreOwner.store(::getpid());
  restoreHook.store(restore);
}

bool RemoveOnEveryEnd(std::string_view path) {
  SignalWakeFd();
  // Cleared first, so a signal meanwhile never sees half a name.
  removalOwner.store(0);
  removal.fill('\0');
  if (path.empty()) return true;
  if (path.size() >= removal.size() || path.find('\0') != std::string_view::npos) return false;
  std::copy(path.begin(), path.end(), removal.begin());
  removalOwner.store(::getpid());
  return true;
}

void ForwardTerminatingSignals(int pid) {
  SignalWakeFd();
  forwardTo.store(pid);
}

void EndProcess(int signal) {
  EndBySignal(signal);
}

void EndOnTerminatingSignal(SignalSet signals) {
  if (signals.Has(SignalEvent::Terminate)) EndBySignal(SIGTERM);
  if (signals.Has(SignalEvent::HangUp)) EndBySignal(SIGHUP);
}

void StopProcess() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction previous {};
  ::sigaction(SIGTSTP, &stop, &previous);
  ::sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  // Here the process has been continued.
  ::sigaction(SIGTSTP, &previous, nullptr);
}

}  // namespace qx
