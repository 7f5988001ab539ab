// Time: the BIOS tick count and plain waits.
#pragma once

#include <cstdint>

namespace qx {

// The PC timer runs at 1193182 / 65536 ticks per second.
inline constexpr double TicksPerSecond = 18.2065;

class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;

  // Ticks since an arbitrary start, wrapping like the BIOS count does.
  virtual std::uint32_t Ticks() = 0;
  // Monotonic milliseconds since an arbitrary start.
  virtual std::uint64_t Milliseconds() = 0;
  // Waits without using the processor. Waits that end early on a key are the keyboard's.
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

}  // namespace qx
