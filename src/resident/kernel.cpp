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
  port.lastPortByte = byte;
  if ((byte & BreakBit) != 0) {
    port.extendedPrefix = byte == ExtendedPrefix ? ExtendedPattern : 0;
    return std::nullopt;
  }
  // Make codes leave the prefix as it is: right Ctrl and right Alt keep it while held.
  return MatchHotKey(table, byte,
                     static_cast<std::uint8_t>((shiftFlags & 0x0F) | port.extendedPrefix));
}

std::uint8_t TakeLastPortByte(KeyboardPort& port) {
  const std::uint8_t byte = port.lastPortByte;
  port.lastPortByte = 0;
  return byte;
}

void ScheduleTimerEvent(TimerAccounting& timer, std::uint32_t ticks) {
  timer.accumulator = 0;
  timer.target = ticks;
  const std::uint16_t countdown = ticks >= 0x10000 ? 0xFFFF
                                  : ticks == 0     ? 1
                                                   : static_cast<std::uint16_t>(ticks);
  timer.countdown = countdown;
  timer.countdownStart = countdown;
  timer.armed = true;
}

TickOutcome OnTick(TimerAccounting& timer, std::uint8_t kernelState, bool stackRoom) {
  if (--timer.countdown != 0) return TickOutcome::Nothing;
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
    timer.target = timer.accumulator - timer.target;
    return TickOutcome::RunTimer;
  }
  const std::uint32_t remaining = timer.target - timer.accumulator;
  lookAgainIn(static_cast<std::uint16_t>(std::min<std::uint32_t>(remaining, 0xFFFF)));
  return TickOutcome::Nothing;
}

}  // namespace qx
