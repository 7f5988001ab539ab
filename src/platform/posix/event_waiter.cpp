/*
 * Gathers descriptors, signals and timers into one poll and reports what happened in a WaitResult.
 * Sources and timers sit in fixed arrays that a caller fills beforehand; Wait builds its poll list
 * from them once, then polls until there is something to report. WaitAlone watches a single
 * descriptor besides the signals, and puts the signals it takes into kept_, which the next Wait
 * empties. WriteAll relies on that to sit out a full descriptor.
 */
#include "platform/posix/event_waiter.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <utility>

namespace qx {

// Only the first readyCount places count. The rest hold 0, which is itself a valid descriptor, so
// a search of the whole array could report it falsely.
bool WaitResult::Ready(int fd) const {
  const auto end = readySources.begin() + static_cast<std::ptrdiff_t>(readyCount);
  return std::find(readySources.begin(), end, fd) != end;
}

EventWaiter::EventWaiter(Clock& clock) : clock_(clock) {
  sources_.fill(-1);
  SignalWakeFd();
}

bool EventWaiter::AddSource(int fd) {
  // A descriptor added twice takes one place, so one RemoveSource is enough to drop it.
  if (std::find(sources_.begin(), sources_.end(), fd) != sources_.end()) return true;
  const auto free = std::find(sources_.begin(), sources_.end(), -1);
  if (free == sources_.end()) return false;
  *free = fd;
  return true;
}

void EventWaiter::RemoveSource(int fd) {
  std::replace(sources_.begin(), sources_.end(), fd, -1);
}

int EventWaiter::ArmTimer(std::uint64_t dueMilliseconds) {
  const auto free = std::find(timers_.begin(), timers_.end(), std::nullopt);
  if (free == timers_.end()) return -1;
  *free = dueMilliseconds;
  // The place in the array is the timer's number, and also its bit in expiredTimers.
  return static_cast<int>(free - timers_.begin());
}

// Numbers out of range are ignored, among them the -1 that ArmTimer gives when no timer is free.
void EventWaiter::CancelTimer(int timer) {
  if (timer >= 0 && timer < MaxTimers) timers_[static_cast<std::size_t>(timer)].reset();
}

// Milliseconds until the earliest of the deadline and the armed timers; -1 for none.
int EventWaiter::TimeoutUntil(std::optional<std::uint64_t> deadline, std::uint64_t now) const {
  // With a deadline of 500, timers due at 300 and 900 and now at 280, the earliest is 300 and the
  // timeout 20.
  std::optional<std::uint64_t> earliest = deadline;
  for (const auto& due : timers_) {
    if (due && (!earliest || *due < *earliest)) earliest = due;
  }
  if (!earliest) return -1;
  // Tested before the subtraction, which is unsigned and would wrap to a huge wait for a time
  // already past.
  if (*earliest <= now) return 0;
  // A wait too long for poll's int is cut short; Wait then finds nothing due and polls again.
  return static_cast<int>(std::min<std::uint64_t>(*earliest - now, INT_MAX));
}

void EventWaiter::TakeExpired(std::uint64_t now, WaitResult& result) {
  for (std::size_t timer = 0; timer < timers_.size(); ++timer) {
    if (timers_[timer] && *timers_[timer] <= now) {
      // Timers 0 and 3 due together give 1 | 8 = 9.
      result.expiredTimers = static_cast<std::uint8_t>(result.expiredTimers | (1U << timer));
      timers_[timer].reset();
    }
  }
}

WaitResult EventWaiter::Wait(std::optional<std::uint64_t> deadline) {
  WaitResult result;
  // The wake pipe first, then the terminal, then the further sources.
  std::array<pollfd, 3 + WaitResult::MaxSources> fds{};
  std::size_t count = 0;
  fds[count++] = {SignalWakeFd(), POLLIN, 0};
  // The slot numbers depend on which descriptors are set, so each is used below only under the
  // same test that filled it.
  const std::size_t terminalSlot = count;
  if (terminal_ >= 0) fds[count++] = {terminal_, POLLIN, 0};
  const std::size_t writeSlot = count;
  if (writeWatch_ >= 0) fds[count++] = {writeWatch_, POLLOUT, 0};
  const std::size_t firstSource = count;
  for (const int fd : sources_) {
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
  }
  for (;;) {
    const std::uint64_t now = clock_.Milliseconds();
    // Signals a write's wait took are reported without waiting.
    const int timeout = kept_.Empty() ? TimeoutUntil(deadline, now) : 0;
    const int ready = ::poll(fds.data(), count, timeout);
    if (ready < 0 && errno != EINTR) break;  // nothing to wait on that works: do not spin
    // The wake pipe is read only when a signal wrote to it, not at every wake of a flood.
    if (ready < 0 || fds[0].revents != 0) result.signals = TakeSignals();
    // These were already taken from the wake pipe, so poll would not show them again. The exchange
    // empties kept_, so they are reported once.
    result.signals.Merge(std::exchange(kept_, {}));
    if (terminal_ >= 0) {
      const short events = fds[terminalSlot].revents;
      result.terminalReadable = (events & POLLIN) != 0;
      // A terminal that hung up reads as readable too, with nothing more to read.
      result.terminalGone = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    result.writable = writeWatch_ >= 0 && fds[writeSlot].revents != 0;
    for (std::size_t i = firstSource; i < count; ++i) {
      // A hang-up or error counts as ready too, and the reader learns of it from its own read.
      if (fds[i].revents != 0) result.readySources[result.readyCount++] = fds[i].fd;
    }
    // The clock is read again because poll may have slept: what became due meanwhile belongs in
    // this result.
    const std::uint64_t after = clock_.Milliseconds();
    TakeExpired(after, result);
    result.timedOut = deadline && *deadline <= after;
    if (!result.signals.Empty() || result.terminalReadable || result.terminalGone ||
        result.writable || result.readyCount > 0 || result.expiredTimers != 0 || result.timedOut) {
      break;
    }
  }
  return result;
}

RoomResult EventWaiter::WaitForRoom(int fd) {
  return WaitAlone(fd, POLLOUT);
}

RoomResult EventWaiter::WaitForInput(int fd) {
  return WaitAlone(fd, POLLIN);
}

RoomResult EventWaiter::WaitAlone(int fd, short events) {
  std::array<pollfd, 2> fds{{{SignalWakeFd(), POLLIN, 0}, {fd, events, 0}}};
  RoomResult result;
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
      result.gone = true;  // nothing to wait on that works: do not spin
      return result;
    }
    const SignalSet signals = TakeSignals();
    result.signals.Merge(signals);
    // Kept as well as returned: the caller may look only at room, and the signals would otherwise
    // be lost to the main wait.
    kept_.Merge(signals);
    const short happened = fds[1].revents;
    result.room = (happened & events) != 0;
    result.gone = (happened & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    // A wake that brought no signal and no event goes round again.
    if (result.room || result.gone || !result.signals.Empty()) return result;
  }
}

bool WriteAll(EventWaiter& waiter, int fd, std::string_view bytes) {
  bool gone = false;
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    // Full: wait for the reader. Once it has gone a full descriptor stays full.
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !gone) {
      const RoomResult room = waiter.WaitForRoom(fd);
      if (room.signals.Has(SignalEvent::Terminate)) EndProcess(SIGTERM);
      if (room.signals.Has(SignalEvent::HangUp)) EndProcess(SIGHUP);
      // After the descriptor has gone, write is tried once more; if it is still full, the loop
      // ends with false instead of waiting again.
      gone = room.gone;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace qx
