/*
 * Decides when a resident copy may act: it matches keyboard bytes against a hot-key table, counts
 * timer ticks, and starts and ends events on a shared stack area. StartEvent hands out a frame
 * holding the interrupted state and stack top, and EndEvent needs that frame to put them back, so
 * nested events must end in reverse order. An event that finds DOS busy suspends itself with
 * BeginWaitForDos; TickWaitForDos or IdleWaitForDos then gives the result it resumes with.
 */
#include "resident/kernel.h"

#include <algorithm>

namespace qx {
namespace {

constexpr std::uint8_t BreakBit = 0x80;
constexpr std::uint8_t ExtendedPrefix = 0xE0;
constexpr std::uint8_t Acknowledge = 0xFA;
constexpr std::uint8_t ExtendedPattern = 3;  // both Shift keys, as the prefix makes it look
constexpr std::uint8_t TimerTestMask = 0xFF;

}  // namespace

// Each scan code has one byte holding up to two shift patterns, the first in the low nibble and
// 0xF in a nibble without one. Adding pattern 8 and then 4 gives 0xF8, then 0x48.
void AddHotKey(HotKeyTable& table, std::uint8_t scan, std::uint8_t pattern) {
  if (scan >= HotKeyScanCodes) return;
  std::uint8_t& entry = table.entries[scan];
  pattern &= 0x0F;
  if (entry == NoHotKey) {
    entry = static_cast<std::uint8_t>(0xF0 | pattern);
  } else {
    entry = static_cast<std::uint8_t>((entry & 0x0F) | (pattern << 4));
  }
}

void RemoveHotKey(HotKeyTable& table, std::uint8_t scan, std::uint8_t pattern) {
  if (scan >= HotKeyScanCodes) return;
  std::uint8_t& entry = table.entries[scan];
  pattern &= 0x0F;
  if ((entry & 0x0F) == pattern) {
    entry = static_cast<std::uint8_t>(entry | 0x0F);
  } else if ((entry >> 4) == pattern) {
    entry = static_cast<std::uint8_t>(entry | 0xF0);
  }
}

void FillHotKeyTable(HotKeyTable& table, std::span<const std::uint16_t> hotKeyList) {
  table.entries.fill(NoHotKey);
  for (const std::uint16_t code : hotKeyList) {
    const std::uint8_t scan = ScanOf(code);
    // The first scan code out of range ends the list; entries after it are not read.
    if (scan == 0 || scan >= 0x80) break;
    AddHotKey(table, scan, PatternOf(code));
  }
}

std::optional<std::uint16_t> MatchHotKey(const HotKeyTable& table, std::uint8_t scan,
                                         std::uint8_t shiftFlags) {
  if (scan >= HotKeyScanCodes) return std::nullopt;
  const std::uint8_t entry = table.entries[scan];
  if (entry == NoHotKey) return std::nullopt;
  std::optional<std::uint8_t> pattern;
  // The four shift bits must equal the pattern exactly, so an extra Shift prevents a match. With
  // entry 0x48 and flags 4, the high nibble matches and scan 0x23 returns 0x0423.
  if (((shiftFlags ^ entry) & 0x0F) == 0) {
    pattern = entry & 0x0F;
  } else if (((shiftFlags ^ (entry >> 4)) & 0x0F) == 0) {
    pattern = entry >> 4;
  }
  if (!pattern) return std::nullopt;
  return static_cast<std::uint16_t>(scan | (*pattern << 8));
}

std::optional<std::uint16_t> TakePortByte(KeyboardPort& port, const HotKeyTable& table,
                                          std::uint8_t byte, std::uint8_t shiftFlags) {
  if (byte == Acknowledge) return std::nullopt;
  // Recorded before the dialog test below, so that TakeLastPortByte still sees the byte while
  // matching is off.
  port.lastPortByte = byte;
  if ((byte & BreakBit) != 0) {
    // The prefix 0xE0 has the break bit too, so it arrives here; the release of any key clears the
    // pattern again. While it is set, flags 8 are matched as 0x0B.
    port.extendedPrefix = byte == ExtendedPrefix ? ExtendedPattern : 0;
    return std::nullopt;
  }
  if (port.dialogReads) return std::nullopt;
  // Make codes leave the prefix as it is: right Ctrl and right Alt keep it while held.
  return MatchHotKey(table, byte,
                     static_cast<std::uint8_t>((shiftFlags & 0x0F) | port.extendedPrefix));
}

std::optional<std::uint16_t> MatchBufferKey(const HotKeyTable& table, std::uint16_t waitingKey,
                                            std::uint8_t shiftFlags) {
  return MatchHotKey(table, static_cast<std::uint8_t>(waitingKey >> 8),
                     static_cast<std::uint8_t>(shiftFlags & 0x0F));
}

std::uint8_t TakeLastPortByte(KeyboardPort& port) {
  const std::uint8_t byte = port.lastPortByte;
  port.lastPortByte = 0;
  return byte;
}

void ScheduleTimerEvent(TimerAccounting& timer, std::uint32_t ticks) {
  timer.accumulator = 0;
  timer.target = ticks;
  // OnTick decrements before it tests for zero, so a countdown must start at 1 or more. Long waits
  // go in pieces: 100000 ticks run as 65535, then 34465.
  const std::uint16_t countdown = ticks >= 0x10000 ? 0xFFFF
                                  : ticks == 0     ? 1
                                                   : static_cast<std::uint16_t>(ticks);
  timer.countdown = countdown;
  timer.countdownStart = countdown;
  timer.armed = true;
}

TickOutcome OnTick(TimerAccounting& timer, std::uint8_t kernelState, bool stackRoom) {
  if (--timer.countdown != 0) return TickOutcome::Nothing;
  // Elapsed ticks are added even when the event cannot run yet, so delays count towards the
  // target.
  timer.accumulator += timer.countdownStart;
  timer.countdownStart = 0;
  const auto lookAgainIn = [&timer](std::uint16_t ticks) {
    timer.countdown = ticks;
    timer.countdownStart = ticks;
  };
  if ((kernelState & TimerTestMask) != 0) {
    lookAgainIn(1);
    return TickOutcome::Busy;
  }
  if (!timer.armed) {
    lookAgainIn(0xFFFF);
    return TickOutcome::Idle;
  }
  if (!stackRoom) {
    lookAgainIn(1);
    return TickOutcome::NoStack;
  }
  if (timer.accumulator >= timer.target) {
    timer.armed = false;
    // The target now holds the lateness: with target 10 and a busy kernel at ticks 10 to 12, the
    // event runs at 13 and 3 is left here.
    timer.target = timer.accumulator - timer.target;
    return TickOutcome::RunTimer;
  }
  const std::uint32_t remaining = timer.target - timer.accumulator;
  lookAgainIn(static_cast<std::uint16_t>(std::min<std::uint32_t>(remaining, 0xFFFF)));
  return TickOutcome::Nothing;
}

std::optional<EventFrame> StartEvent(Kernel& kernel, const EventDescriptor& event) {
  if ((kernel.state & event.testMask) != 0) return std::nullopt;
  // The stack area is handed out downwards. The first comparison rules out a size larger than the
  // top itself before the subtraction.
  if (event.stackSize > kernel.stackTop || kernel.stackTop - event.stackSize < kernel.stackBase) {
    return std::nullopt;
  }
  // Must be captured before the changes below, since EndEvent restores from it.
  const EventFrame frame{kernel.state, kernel.stackTop, event.priority, kernel.depth == 0};
  kernel.stackTop = static_cast<std::uint16_t>(kernel.stackTop - event.stackSize);
  kernel.state = static_cast<std::uint8_t>(kernel.state | event.stateBits);
  ++kernel.depth;
  return frame;
}

std::optional<EventFrame> TriggerHotKeyEvent(Kernel& kernel, const EventDescriptor& event,
                                             bool& hotKeyPending) {
  // Set even if the event is then refused, which is how a viewer already running learns of the
  // key.
  hotKeyPending = true;
  return StartEvent(kernel, event);
}

void EndEvent(Kernel& kernel, const EventFrame& frame) {
  kernel.state = frame.interruptedState;
  kernel.stackTop = frame.interruptedTop;
  --kernel.depth;
}

namespace {

int Resume(Kernel& kernel, int result) {
  kernel.dosWait.waiting = false;
  kernel.requests = static_cast<std::uint8_t>(kernel.requests & ~kernel_requests::Resumable);
  kernel.state = kernel.dosWait.eventState;
  return result;
}

}  // namespace

// Returns 0 to go on, 1 when the ticks are used up, and nothing once a wait has begun. An event of
// negative priority goes on even when DOS is busy.
std::optional<int> BeginWaitForDos(Kernel& kernel, const EventFrame& frame, bool dosBusy,
                                   std::uint32_t ticks) {
  if (!dosBusy || frame.priority < 0) return 0;
  if (ticks == 0) return 1;
  // The application runs on meanwhile: its state, with the suspension noted.
  kernel.dosWait = {true, ticks, kernel.state};
  // The event's own state was saved just above for Resume. Its stack and depth stay reserved
  // during the wait.
  kernel.state = static_cast<std::uint8_t>(kernel_state::Suspended | frame.interruptedState);
  kernel.requests = static_cast<std::uint8_t>(kernel.requests | kernel_requests::Resumable);
  return std::nullopt;
}

std::optional<int> TickWaitForDos(Kernel& kernel, bool dosBusy) {
  if (!kernel.dosWait.waiting) return std::nullopt;
  // Tested before the count, so DOS becoming free on the last tick still gives 0.
  if (!dosBusy) return Resume(kernel, 0);
  if (--kernel.dosWait.remaining == 0) return Resume(kernel, 1);
  return std::nullopt;
}

std::optional<int> IdleWaitForDos(Kernel& kernel) {
  if (!kernel.dosWait.waiting) return std::nullopt;
  // Ends the wait with 0, whatever ticks remain.
  return Resume(kernel, 0);
}

void RequestUnload(Kernel& kernel) {
  // Only notes the request; OnKeyPressed unloads after EndEvent, when the pop-up has finished.
  kernel.requests = static_cast<std::uint8_t>(kernel.requests | kernel_requests::UnloadPending);
}

}  // namespace qx
