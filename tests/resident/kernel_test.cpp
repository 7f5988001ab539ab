// The kernel's rules as the resident way has them: the hot-key table's nibbles, the match, the
// keyboard port's bytes and prefixes, and the timer's countdown and accumulator.
#include "resident/kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "screen/settings.h"

namespace qx {
namespace {

constexpr std::uint8_t F1 = 0x3B;
constexpr std::uint8_t LeftShift = 0x02;
constexpr std::uint8_t RightShift = 0x01;
constexpr std::uint8_t Ctrl = 0x04;
constexpr std::uint8_t Alt = 0x08;

TEST(HotKeyTable, NibblesFollowAddAndRemove) {
  HotKeyTable table;
  table.entries.fill(NoHotKey);
  AddHotKey(table, F1, LeftShift);
  EXPECT_EQ(table.entries[F1], 0xF2) << "the first pattern goes in the low nibble";
  AddHotKey(table, F1, Ctrl);
  EXPECT_EQ(table.entries[F1], 0x42) << "a second in the high nibble";
  AddHotKey(table, F1, Alt);
  EXPECT_EQ(table.entries[F1], 0x82) << "a third replaces the second";
  RemoveHotKey(table, F1, Ctrl);
  EXPECT_EQ(table.entries[F1], 0x82) << "a pattern it does not hold changes nothing";
  RemoveHotKey(table, F1, LeftShift);
  EXPECT_EQ(table.entries[F1], 0x8F);
  RemoveHotKey(table, F1, Alt);
  EXPECT_EQ(table.entries[F1], 0xFF);
}

TEST(HotKeyTable, IsFilledFromTheListUpToItsEnd) {
  HotKeyTable table;
  const std::array<std::uint16_t, 4> list = {DefaultHotKey, 0x0444, 0x0000, 0x0830};
  FillHotKeyTable(table, list);
  EXPECT_EQ(table.entries[F1], 0xF2);
  EXPECT_EQ(table.entries[0x44], 0xF4);
  EXPECT_EQ(table.entries[0x30], NoHotKey) << "behind the code whose low byte is 0";
  const std::array<std::uint16_t, 2> high = {0x0290, 0x023B};
  FillHotKeyTable(table, high);
  EXPECT_EQ(table.entries[F1], NoHotKey) << "a low byte of 0x80 or above ends the list";
}

TEST(HotKeyMatch, FollowsThePatterns) {
  HotKeyTable table;
  const std::array<std::uint16_t, 2> list = {DefaultHotKey, 0x0744};  // right Ctrl + F10
  FillHotKeyTable(table, list);
  struct Case {
    std::uint8_t scan;
    std::uint8_t flags;
    std::optional<std::uint16_t> code;
  };
  const Case cases[] = {
      {F1, LeftShift, 0x023B},
      {F1, 0, std::nullopt},
      {F1, RightShift, std::nullopt},
      {F1, LeftShift | Ctrl, std::nullopt},
      // The unused high nibble reads 0xF: all four shift keys held match it.
      {F1, 0x0F, 0x0F3B},
      {0x44, 0x07, 0x0744},
      {0x44, Ctrl, std::nullopt},
      {0x3C, LeftShift, std::nullopt},
      {0x7F, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchHotKey(table, c.scan, c.flags), c.code) << int{c.scan} << " " << int{c.flags};
  }
}

TEST(KeyboardPort, PrefixesBreakCodesAndAcknowledges) {
  HotKeyTable table;
  const std::array<std::uint16_t, 2> list = {DefaultHotKey, 0x0348};  // extended Up alone
  FillHotKeyTable(table, list);
  KeyboardPort port;
  struct Step {
    std::uint8_t byte;
    std::uint8_t flags;
    std::optional<std::uint16_t> code;
    std::uint8_t lastByte;
  };
  const Step steps[] = {
      {0x3B, LeftShift, 0x023B, 0x3B},  // Shift+F1: the hot key, swallowed
      {0xBB, LeftShift, std::nullopt, 0xBB},
      {0xFA, 0, std::nullopt, 0xBB},  // an acknowledge is not even remembered
      {0x48, 0, std::nullopt, 0x48},  // the keypad's Up: no prefix, pattern 0
      {0xE0, 0, std::nullopt, 0xE0},  // the prefix of the grey block
      {0x48, 0, 0x0348, 0x48},        // grey Up looks as if both Shift keys were held
      {0x48, 0, 0x0348, 0x48},        // make codes keep the prefix (a held right Ctrl)
      {0xC8, 0, std::nullopt, 0xC8},  // a break code clears it
      {0x48, 0, std::nullopt, 0x48},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(TakePortByte(port, table, step.byte, step.flags), step.code) << int{step.byte};
    EXPECT_EQ(port.lastPortByte, step.lastByte) << int{step.byte};
  }
  EXPECT_EQ(TakeLastPortByte(port), 0x48);
  EXPECT_EQ(TakeLastPortByte(port), 0) << "read and cleared";
}

// Ticks until the timer event is due, with the kernel idle.
int TicksUntilDue(TimerAccounting& timer) {
  for (int tick = 1; tick <= 200000; ++tick) {
    if (OnTick(timer, 0, true) == TickOutcome::RunTimer) return tick;
  }
  return -1;
}

TEST(TimerEvent, RunsAfterTheTicksItWasScheduledFor) {
  for (const std::uint32_t ticks : {0U, 1U, 5U, 65535U, 65536U, 70000U}) {
    TimerAccounting timer;
    ScheduleTimerEvent(timer, ticks);
    EXPECT_EQ(TicksUntilDue(timer), ticks == 0 ? 1 : static_cast<int>(ticks)) << ticks;
    EXPECT_FALSE(timer.armed) << "it runs once";
  }
}

TEST(TimerEvent, WaitsWhileTheKernelIsBusyOrHasNoStack) {
  TimerAccounting timer;
  ScheduleTimerEvent(timer, 2);
  EXPECT_EQ(OnTick(timer, 0, true), TickOutcome::Nothing);
  EXPECT_EQ(OnTick(timer, kernel_state::HotKeyRunning, true), TickOutcome::Busy);
  EXPECT_EQ(OnTick(timer, kernel_state::Starting, true), TickOutcome::Busy);
  EXPECT_EQ(OnTick(timer, 0, false), TickOutcome::NoStack);
  EXPECT_EQ(OnTick(timer, 0, true), TickOutcome::RunTimer) << "looked at again every tick";
  EXPECT_EQ(timer.target, 3U) << "three ticks late: kept for the next schedule";
  TimerAccounting idle;
  EXPECT_EQ(idle.armed, false);
  for (int tick = 1; tick < 0xFFFF; ++tick)
    ASSERT_EQ(OnTick(idle, 0, true), TickOutcome::Nothing);
  EXPECT_EQ(OnTick(idle, 0, true), TickOutcome::Idle) << "not armed: no look for 0xFFFF ticks";
}

}  // namespace
}  // namespace qx
