#include "platform/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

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

// A crash ends the process whatever else is going on.
constexpr std::array<int, 5> CrashSignals = {SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

std::atomic<std::uint8_t> noted{0};
std::atomic<void (*)()> restoreHook{nullptr};
std::array<int, 2> wakePipe{-1, -1};
std::atomic<int> forwardTo{0};

void Restore() {
  if (void (*restore)() = restoreHook.load(); restore != nullptr) restore();
}

// The default action of the signal, after the terminal was given back.
[[noreturn]] void EndBySignal(int signal) {
  Restore();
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

void OnCrash(int signal) {
  EndBySignal(signal);
}

void Install() {
  if (::pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) wakePipe = {-1, -1};
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Calls other than the wait go on as if nothing had happened; the wait is woken by the pipe.
  action.sa_flags = SA_RESTART;
  for (const Watched& watched : WatchedSignals)
    ::sigaction(watched.signal, &action, nullptr);
  struct sigaction crash {};
  crash.sa_handler = OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = static_cast<int>(SA_RESETHAND);
  for (const int signal : CrashSignals)
    ::sigaction(signal, &crash, nullptr);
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
  restoreHook.store(restore);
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
