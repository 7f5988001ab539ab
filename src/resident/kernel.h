// The resident kernel's rules, platform-neutral: the state byte and its test masks, the table of
// hot keys and their match, the keyboard port's bytes, and the timer's accounting. A platform
// feeds it from its own event sources (on the simulated PC: port bytes and ticks).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace qx {

// Bits of KernelState.
namespace kernel_state {
inline constexpr std::uint8_t TimerRunning = 0x01;
inline constexpr std::uint8_t HotKeyRunning = 0x02;
inline constexpr std::uint8_t Suspended = 0x80;  // an event waits for DOS; the application runs
inline constexpr std::uint8_t Starting = 0x7F;   // until the image is resident: no event starts
}  // namespace kernel_state

// Bits of KernelRequests.
namespace kernel_requests {
inline constexpr std::uint8_t UnloadPending = 0x01;
inline constexpr std::uint8_t Resumable = 0x80;
}  // namespace kernel_requests

inline constexpr std::size_t HotKeyScanCodes = 128;
inline constexpr std::uint8_t NoHotKey = 0xFF;
inline constexpr std::uint8_t NoPattern = 0x0F;

// One byte per make code: two shift patterns in its nibbles (0xF: none), 0xFF for no hot key.
struct HotKeyTable {
  std::array<std::uint8_t, HotKeyScanCodes> entries{};
};

// A hot-key code: scan code in the low byte, shift pattern in the high byte.
constexpr std::uint8_t ScanOf(std::uint16_t code) {
  return static_cast<std::uint8_t>(code & 0xFF);
}
constexpr std::uint8_t PatternOf(std::uint16_t code) {
  return static_cast<std::uint8_t>((code >> 8) & 0x0F);
}

void AddHotKey(HotKeyTable& table, std::uint8_t scan, std::uint8_t pattern);
void RemoveHotKey(HotKeyTable& table, std::uint8_t scan, std::uint8_t pattern);
// The table filled from a hot-key list, which ends at the first code whose low byte is 0 or
// 0x80 and above.
void FillHotKeyTable(HotKeyTable& table, std::span<const std::uint16_t> hotKeyList);
// The hot-key code that a make code with these shift flags (low four bits, OR the extended
// prefix value) gives, if any.
std::optional<std::uint16_t> MatchHotKey(const HotKeyTable& table, std::uint8_t scan,
                                         std::uint8_t shiftFlags);

// What the keyboard port has told the kernel.
struct KeyboardPort {
  std::uint8_t extendedPrefix = 0;  // 3 from an 0xE0 prefix until the next break code
  std::uint8_t lastPortByte = 0;    // read and cleared by the hot-key dialog
  // The hot-key dialog reads the keys: each is recorded, none is taken, the hot key neither.
  bool dialogReads = false;
};

// A byte read from the keyboard port: the hot-key code when it is a hot key's make code (the
// key is then swallowed), nothing for every other byte (it goes on to the application).
std::optional<std::uint16_t> TakePortByte(KeyboardPort& port, const HotKeyTable& table,
                                          std::uint8_t byte, std::uint8_t shiftFlags);
std::uint8_t TakeLastPortByte(KeyboardPort& port);
// The second route, for keys that reach the BIOS buffer without passing the port (stored by
// other programs): the key waiting at the head, matched by its scan code with the shift flags
// now held. The hot-key code when it is one, to be taken out of the buffer.
std::optional<std::uint16_t> MatchBufferKey(const HotKeyTable& table, std::uint16_t waitingKey,
                                            std::uint8_t shiftFlags);

// The timer's accounting: a countdown of ticks to the next look, an accumulator of the ticks
// counted down, and the target of the armed timer event.
struct TimerAccounting {
  std::uint16_t countdown = 0xFFFF;
  std::uint16_t countdownStart = 0xFFFF;
  std::uint32_t accumulator = 0;
  std::uint32_t target = 0;
  bool armed = false;
};

void ScheduleTimerEvent(TimerAccounting& timer, std::uint32_t ticks);

// An event: its stack, the state bits it runs with, its priority, and the test mask that holds
// it back while KernelState AND mask is non-zero.
struct EventDescriptor {
  std::uint16_t stackSize = 2048;
  std::uint8_t stateBits = 0;
  std::int8_t priority = 1;
  std::uint8_t testMask = 0xFF;
};

inline constexpr std::uint16_t EventStackSize = 2048;

// The hot-key event (the pop-up) and the timer event (a paste batch), as start-up installs them
// with its blocking bits; the Suspended bit is always in the mask.
constexpr EventDescriptor HotKeyEvent(std::uint8_t blockingBits) {
  return {EventStackSize, kernel_state::HotKeyRunning, 1,
          static_cast<std::uint8_t>(blockingBits | kernel_state::Suspended)};
}
constexpr EventDescriptor TimerEvent(std::uint8_t blockingBits) {
  return {EventStackSize, kernel_state::TimerRunning, 1,
          static_cast<std::uint8_t>(blockingBits | kernel_state::Suspended)};
}

// What an event that runs keeps of what it interrupted.
struct EventFrame {
  std::uint8_t interruptedState = 0;
  std::uint16_t interruptedTop = 0;
  std::int8_t priority = 1;
  bool outermost = true;
};

// A wait of an event for DOS: the ticks it may still wait.
struct DosWait {
  bool waiting = false;
  std::uint32_t remaining = 0;
  std::uint8_t eventState = 0;
};

struct Kernel {
  std::uint8_t state = kernel_state::Starting;
  std::uint8_t requests = 0;
  HotKeyTable hotKeys;
  KeyboardPort port;
  TimerAccounting timer;
  std::uint16_t stackBase = 0;
  std::uint16_t stackTop = EventStackSize;
  int depth = 0;  // events running, one at the most
  DosWait dosWait;
};

// Starts an event when its test mask and the event stack let it: the state bits are set and
// its stack taken. For the hot-key event hotKeyPending is set first in any case, so that a
// viewer that runs already ends as with F10.
std::optional<EventFrame> StartEvent(Kernel& kernel, const EventDescriptor& event);
std::optional<EventFrame> TriggerHotKeyEvent(Kernel& kernel, const EventDescriptor& event,
                                             bool& hotKeyPending);
void EndEvent(Kernel& kernel, const EventFrame& frame);

// WaitForDos: 0 at once when DOS is not busy (or the event never waits), 1 at once for a budget
// of 0 ticks; else nothing, and the event is suspended with the budget until a tick finds DOS
// idle (0), the budget is spent (1), or DOS says it is idle (0).
std::optional<int> BeginWaitForDos(Kernel& kernel, const EventFrame& frame, bool dosBusy,
                                   std::uint32_t ticks);
std::optional<int> TickWaitForDos(Kernel& kernel, bool dosBusy);
std::optional<int> IdleWaitForDos(Kernel& kernel);

// The unload is done at the next DOS idle call.
void RequestUnload(Kernel& kernel);

// What a tick asks of the kernel.
enum class TickOutcome : std::uint8_t {
  Nothing,   // counting down
  Busy,      // an event runs: looked at again at the next tick
  Idle,      // no timer event armed
  NoStack,   // no room for the event: again at the next tick
  RunTimer,  // the timer event is due and may start
};

// One timer tick, with the kernel's state and whether the event stack has room for the timer
// event. The timer event's test mask holds back every state but idle.
TickOutcome OnTick(TimerAccounting& timer, std::uint8_t kernelState, bool stackRoom);

}  // namespace qx
