// The one wait of the program: the terminal, further descriptors (the pty of a resident copy),
// the signals and timer deadlines, all in one poll. When nothing happens nothing wakes it, so an
// idle process uses no processor time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/posix/signals.h"

namespace qx {

struct WaitResult {
  static constexpr std::size_t MaxSources = 4;
  bool terminalReadable = false;
  bool terminalGone = false;  // hung up or closed
  SignalSet signals;
  std::array<int, MaxSources> readySources{};  // the descriptors with input, readyCount of them
  std::size_t readyCount = 0;
  bool writable = false;           // the descriptor watched for room to write has it
  std::uint8_t expiredTimers = 0;  // bit n: timer n became due
  bool timedOut = false;           // the caller's own deadline passed

  bool Ready(int fd) const;
  bool TimerExpired(int timer) const { return (expiredTimers & (1U << timer)) != 0; }
};

// How a wait for room to write ended.
struct RoomResult {
  bool room = false;  // the descriptor takes bytes again
  bool gone = false;  // it hung up or failed: nothing it is given arrives
  SignalSet signals;  // came meanwhile; the next Wait reports them too
};

class EventWaiter {
 public:
  static constexpr int MaxTimers = 8;

  explicit EventWaiter(Clock& clock);
  EventWaiter(const EventWaiter&) = delete;
  EventWaiter& operator=(const EventWaiter&) = delete;

  // The terminal's input; -1 for none.
  void SetTerminal(int fd) { terminal_ = fd; }
  // False when all places are taken.
  bool AddSource(int fd);
  void RemoveSource(int fd);
  // A descriptor whose room to write ends the wait; -1 for none.
  void SetWriteWatch(int fd) { writeWatch_ = fd; }
  // A timer due at a time of the clock; -1 when all timers are armed. A timer that has become
  // due is reported once and is then free again.
  int ArmTimer(std::uint64_t dueMilliseconds);
  void CancelTimer(int timer);

  // Waits until something happened or the deadline (a time of the clock) passed; without a
  // deadline and with no timer armed it waits as long as it takes. Signals that came before
  // the call are reported at once.
  WaitResult Wait(std::optional<std::uint64_t> deadline);
  // For a writer that cannot go on (a descriptor that another program left non-blocking is
  // full): waits until fd has room, is gone or a signal comes. Nothing is read meanwhile and no
  // timer is reported; the signals are kept for the next Wait, so whoever waits there still
  // acts on them.
  RoomResult WaitForRoom(int fd);
  // The same for a descriptor that is to become readable (room: it is).
  RoomResult WaitForInput(int fd);

 private:
  RoomResult WaitAlone(int fd, short events);
  int TimeoutUntil(std::optional<std::uint64_t> deadline, std::uint64_t now) const;
  void TakeExpired(std::uint64_t now, WaitResult& result);

  Clock& clock_;
  int terminal_ = -1;
  int writeWatch_ = -1;
  std::array<int, WaitResult::MaxSources> sources_;
  std::array<std::optional<std::uint64_t>, MaxTimers> timers_{};
  SignalSet kept_;  // taken by WaitForRoom, not yet reported by Wait
};

// Writes all of bytes to fd, waiting in the waiter whenever fd is non-blocking and full, so
// nothing is dropped however slowly the reader takes it. A terminate or hang-up signal during
// such a wait ends the process, as it would a program blocked in write. False when fd can take
// no more (closed, hung up, failed): the rest is lost with it.
bool WriteAll(EventWaiter& waiter, int fd, std::string_view bytes);

}  // namespace qx
