/*
 * The calling thread and one writer thread share pending_ and the flags under mutex_. A put
 * appends to pending_ and signals ready_; the writer swaps that buffer out and writes it with the
 * lock released. In the other direction, a caller that needs room or an empty relay sets wanted_
 * and sleeps in the event waiter until the writer signals wake_. A failed write sets gone_, after
 * which further output is dropped.
 */
#include "platform/posix/terminal/output_relay.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>
#include <utility>

#include "platform/posix/event_waiter.h"
#include "platform/posix/signals.h"

namespace qx {

OutputRelay::OutputRelay(EventWaiter& waiter, int fd)
    : waiter_(waiter), fd_(fd), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_ < 0) return;
  pending_.reserve(Capacity);
  writing_.reserve(Capacity);
  // Signals are the main thread's: its handlers wake the event waiter there.
  sigset_t all{};
  sigset_t before{};
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  // A new thread inherits its creator's mask, so the signals must be blocked before this and
  // restored only after it.
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: Works() says so, and the terminal is written directly.
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

OutputRelay::~OutputRelay() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_one();
  // Joined before wake_ is closed, since the thread may still signal it.
  if (thread_.joinable()) thread_.join();
  if (wake_ >= 0) ::close(wake_);
}

void OutputRelay::Put(std::string_view bytes) {
  if (bytes.size() <= DirectLimit && WriteIfIdle(bytes)) return;
  while (!bytes.empty()) {
    std::unique_lock lock(mutex_);
    if (gone_) return;
    const std::size_t room = Capacity - std::min(Capacity, pending_.size());
    if (room == 0) {
      // Set under the lock that saw the buffer full, so the writer cannot finish a write unnoticed
      // in between.
      wanted_ = true;
      lock.unlock();
      WaitForThread();
      continue;
    }
    // With 131000 bytes held, room is 72: a put of 300 takes 72 and loops with 228 left.
    const std::size_t taken = std::min(room, bytes.size());
    pending_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    lock.unlock();
    ready_.notify_one();
  }
}

bool OutputRelay::WriteIfIdle(std::string_view bytes) {
  {
    const std::lock_guard lock(mutex_);
    if (gone_) return true;
    if (!pending_.empty() || busy_) return false;
  }
  // The thread starts nothing while nothing is pending, and only this thread puts: the write
  // comes after everything before it.
  if (!WriteAll(waiter_, fd_, bytes)) {
    const std::lock_guard lock(mutex_);
    gone_ = true;
  }
  return true;
}

void OutputRelay::Drain() {
  for (;;) {
    std::unique_lock lock(mutex_);
    if (gone_ || (pending_.empty() && !busy_)) return;
    wanted_ = true;
    lock.unlock();
    WaitForThread();
  }
}

void OutputRelay::WaitForThread() {
  const RoomResult woken = waiter_.WaitForInput(wake_);
  if (woken.signals.Has(SignalEvent::Terminate)) EndProcess(SIGTERM);
  if (woken.signals.Has(SignalEvent::HangUp)) EndProcess(SIGHUP);
  std::uint64_t count = 0;
  // Reading resets the eventfd's count, so the next wait sleeps again; being non-blocking, it
  // returns even when a signal ended the wait.
  while (::read(wake_, &count, sizeof(count)) < 0 && errno == EINTR) {
  }
}

void OutputRelay::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [&] { return !pending_.empty() || stopping_; });
    if (pending_.empty()) return;  // stopping, with everything written
    std::swap(pending_, writing_);
    // Set in the same locked step as the swap, or an empty pending_ would look like finished
    // output.
    busy_ = true;
    lock.unlock();
    const bool written = WriteOut(writing_);
    writing_.clear();
    lock.lock();
    busy_ = false;
    if (!written) {
      gone_ = true;
      pending_.clear();
    }
    if (std::exchange(wanted_, false)) {
      const std::uint64_t one = 1;
      while (::write(wake_, &one, sizeof(one)) < 0 && errno == EINTR) {
      }
    }
  }
}

bool OutputRelay::WriteOut(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    // A terminal that another program left non-blocking, full: wait for its reader.
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd_, POLLOUT, 0};
      // An interrupted poll leaves revents zero, and the write is simply tried again.
      if (::poll(&room, 1, -1) < 0 && errno != EINTR) return false;
      if ((room.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace qx
