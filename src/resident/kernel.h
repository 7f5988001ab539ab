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
};

// A byte read from the keyboard port: the hot-key code when it is a hot key's make code (the
// key is then swallowed), nothing for every other byte (it goes on to the application).
std::optional<std::uint16_t> TakePortByte(KeyboardPort& port, const HotKeyTable& table,
                                          std::uint8_t byte, std::uint8_t shiftFlags);
std::uint8_t TakeLastPortByte(KeyboardPort& port);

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
