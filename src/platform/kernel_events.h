// The resident way's event sources: the hot key seen at the keyboard, the timer, and what
// the application underneath is doing.
#pragma once

#include <cstdint>

namespace qx {

class KernelEvents {
 public:
  KernelEvents() = default;
  KernelEvents(const KernelEvents&) = delete;
  KernelEvents& operator=(const KernelEvents&) = delete;
  virtual ~KernelEvents() = default;

  // True once after the hot key was pressed while the application ran.
  virtual bool TakeHotKey() = 0;
  // Asks for one timer event after the given number of ticks.
  virtual void ScheduleTimer(std::uint32_t ticks) = 0;
  // True while the application is in the middle of system work (DOS busy).
  virtual bool DosBusy() = 0;
  // True while the command shell itself is in the foreground.
  virtual bool ShellIsActive() = 0;
  // The scan code last read from the keyboard port, cleared by reading it.
  virtual std::uint8_t TakeLastPortByte() = 0;
};

}  // namespace qx
