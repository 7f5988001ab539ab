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

// A make code is the index into the table's entries, and the four shift flags are the bits of one
// nibble, so a combination of them fits in half an entry: LeftShift | Ctrl is 0x06.
constexpr std::uint8_t F1 = 0x3B;
constexpr std::uint8_t LeftShift = 0x02;
constexpr std::uint8_t RightShift = 0x01;
constexpr std::uint8_t Ctrl = 0x04;
constexpr std::uint8_t Alt = 0x08;

TEST(HotKeyTable, NibblesFollowAddAndRemove) {
  HotKeyTable table;
  // The table starts with both halves of each entry unused, 0xF, which is why the first add below
  // reads 0xF2 and not 0x02.
  table.entries.fill(NoHotKey);
  AddHotKey(table, F1, LeftShift);
  EXPECT_EQ(table.entries[F1], 0xF2) << "the first pattern goes in the low nibble";
  // The low nibble is taken by 2, so Ctrl goes above it: 4 in the high nibble and 2 in the low
  // give 0x42. From then on the low nibble stays and the high one is overwritten.
  AddHotKey(table, F1, Ctrl);
  EXPECT_EQ(table.entries[F1], 0x42) << "a second in the high nibble";
  AddHotKey(table, F1, Alt);
  EXPECT_EQ(table.entries[F1], 0x82) << "a third replaces the second";
  RemoveHotKey(table, F1, Ctrl);
  EXPECT_EQ(table.entries[F1], 0x82) << "a pattern it does not hold changes nothing";
  // Removing sets the nibble that holds the pattern back to 0xF and moves nothing: the 8 stays in
  // the high half, giving 0x8F and not 0xF8.
  RemoveHotKey(table, F1, LeftShift);
  EXPECT_EQ(table.entries[F1], 0x8F);
  RemoveHotKey(table, F1, Alt);
  EXPECT_EQ(table.entries[F1], 0xFF);
}

TEST(HotKeyTable, IsFilledFromTheListUpToItsEnd) {
  HotKeyTable table;
  // A code has the shift pattern in its high byte and the scan code in its low byte: 0x0444 puts
  // pattern 4 at entry 0x44. The low byte 0 of the third code ends the list, so 0x0830 is not
  // entered.
  const std::array<std::uint16_t, 4> list = {DefaultHotKey, 0x0444, 0x0000, 0x0830};
  FillHotKeyTable(table, list);
  EXPECT_EQ(table.entries[F1], 0xF2);
  EXPECT_EQ(table.entries[0x44], 0xF4);
  EXPECT_EQ(table.entries[0x30], NoHotKey) << "behind the code whose low byte is 0";
  // 0x0290 has the low byte 0x90 and ends the list at its first place, so the code for F1 behind
  // it is not read. The F1 entry left by the first fill is gone as well: filling starts from an
  // empty table.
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
  // The four shift bits must equal a nibble exactly; a subset is not enough. F1 holds 0xF2, so
  // Shift with Ctrl, 0x06, fits neither 2 nor 0xF. The code returned is made from the flags and
  // the scan code, flags 0x07 and scan 0x44 giving 0x0744, so it can be one that is not in the
  // list, such as 0x0F3B.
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
    // The casts to int make the message print numbers; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(MatchHotKey(table, c.scan, c.flags), c.code) << int{c.scan} << " " << int{c.flags};
  }
}

TEST(KeyboardPort, PrefixesBreakCodesAndAcknowledges) {
  HotKeyTable table;
  const std::array<std::uint16_t, 2> list = {DefaultHotKey, 0x0348};  // extended Up alone
  FillHotKeyTable(table, list);
  // One port takes all the steps, so the order of the rows matters: each row depends on the prefix
  // and last byte the rows before it left behind.
  KeyboardPort port;
  struct Step {
    std::uint8_t byte;
    std::uint8_t flags;
    std::optional<std::uint16_t> code;
    std::uint8_t lastByte;
  };
  // After the prefix 0xE0 a make code is matched as if the two Shift bits, 0x03, were held: 0x48
  // with flags 0 becomes 0x0348. The prefix outlasts both make codes and goes with the break code
  // 0xC8, so the last 0x48 has pattern 0 again and matches nothing.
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
    // The field is read directly here because TakeLastPortByte would clear it between the steps.
    EXPECT_EQ(port.lastPortByte, step.lastByte) << int{step.byte};
  }
  EXPECT_EQ(TakeLastPortByte(port), 0x48);
  EXPECT_EQ(TakeLastPortByte(port), 0) << "read and cleared";
}

// While the hot-key dialog reads the keys the port records each one and takes none.
TEST(KeyboardPort, WhileTheDialogReadsTheHotKeyIsRecordedNotTaken) {
  HotKeyTable table;
  const std::array<std::uint16_t, 1> list = {DefaultHotKey};
  FillHotKeyTable(table, list);
  KeyboardPort port;
  port.dialogReads = true;
  EXPECT_EQ(TakePortByte(port, table, 0x3B, LeftShift), std::nullopt);
  EXPECT_EQ(TakeLastPortByte(port), 0x3B);
  // The table was not touched while the dialog read, so the same byte and flags give the hot key
  // as soon as the flag is off.
  port.dialogReads = false;
  EXPECT_EQ(TakePortByte(port, table, 0x3B, LeftShift), DefaultHotKey);
}

TEST(KeyboardBuffer, AHotKeyStoredByAnotherProgramIsFoundByItsScanCode) {
  HotKeyTable table;
  const std::array<std::uint16_t, 1> list = {DefaultHotKey};
  FillHotKeyTable(table, list);
  // A word in the buffer has the scan code in its high byte: 0x3B00 gives 0x3B, and the shift
  // flags passed beside it supply the pattern, 2, for 0x023B.
  EXPECT_EQ(MatchBufferKey(table, 0x3B00, LeftShift), 0x023B) << "F1 with Shift held now";
  EXPECT_EQ(MatchBufferKey(table, 0x5400, LeftShift), std::nullopt)
      << "the buffer's own Shift-F1 code has another scan code: only the high byte counts";
  EXPECT_EQ(MatchBufferKey(table, 0x3B00, 0), std::nullopt);
  EXPECT_EQ(MatchBufferKey(table, 0x1E61, LeftShift | 0x10), std::nullopt)
      << "another key; lock bits are no shift pattern";
}

// Ticks until the timer event is due, with the kernel idle.
int TicksUntilDue(TimerAccounting& timer) {
  for (int tick = 1; tick <= 200000; ++tick) {
    if (OnTick(timer, 0, true) == TickOutcome::RunTimer) return tick;
  }
  return -1;
}

TEST(TimerEvent, RunsAfterTheTicksItWasScheduledFor) {
  // The values lie on both sides of 16 bits: a count cut to 16 bits would run 70000 after 4464
  // ticks. A schedule of 0 still needs a tick to be noticed, so it is due at the first.
  for (const std::uint32_t ticks : {0U, 1U, 5U, 65535U, 65536U, 70000U}) {
    TimerAccounting timer;
    ScheduleTimerEvent(timer, ticks);
    EXPECT_EQ(TicksUntilDue(timer), ticks == 0 ? 1 : static_cast<int>(ticks)) << ticks;
    EXPECT_FALSE(timer.armed) << "it runs once";
  }
}

TEST(TimerEvent, WaitsWhileTheKernelIsBusyOrHasNoStack) {
  TimerAccounting timer;
  // Five ticks follow: one with nothing due, two refused as busy, one refused for want of a stack,
  // and the one that runs the timer. It was due at the second, so 5 - 2 = 3 ticks of delay are
  // left in target.
  ScheduleTimerEvent(timer, 2);
  EXPECT_EQ(OnTick(timer, 0, true), TickOutcome::Nothing);
  EXPECT_EQ(OnTick(timer, kernel_state::HotKeyRunning, true), TickOutcome::Busy);
  EXPECT_EQ(OnTick(timer, kernel_state::Starting, true), TickOutcome::Busy);
  EXPECT_EQ(OnTick(timer, 0, false), TickOutcome::NoStack);
  EXPECT_EQ(OnTick(timer, 0, true), TickOutcome::RunTimer) << "looked at again every tick";
  EXPECT_EQ(timer.target, 3U) << "three ticks late: kept for the next schedule";
  TimerAccounting idle;
  EXPECT_EQ(idle.armed, false);
  // The loop takes 0xFFFE ticks, so the call after it is the 0xFFFFth. ASSERT ends the test at the
  // first wrong tick instead of reporting thousands.
  for (int tick = 1; tick < 0xFFFF; ++tick)
    ASSERT_EQ(OnTick(idle, 0, true), TickOutcome::Nothing);
  EXPECT_EQ(OnTick(idle, 0, true), TickOutcome::Idle) << "not armed: no look for 0xFFFF ticks";
}

TEST(KernelEvents, OneAtATimeAndNoneUntilResident) {
  Kernel kernel;
  bool hotKeyPending = false;
  const EventDescriptor popUp = HotKeyEvent(0x03);
  // Bit 7 is added to the mask that was asked for: 0x03 becomes 0x83 and 0x7F becomes 0xFF.
  EXPECT_EQ(popUp.testMask, 0x83);
  EXPECT_EQ(TimerEvent(0x7F).testMask, 0xFF);
  EXPECT_FALSE(TriggerHotKeyEvent(kernel, popUp, hotKeyPending)) << "0x7F until resident";
  EXPECT_TRUE(hotKeyPending) << "set whether or not the event starts";
  kernel.state = 0;
  // Cleared before each trigger, so that a true afterwards can only come from that call.
  hotKeyPending = false;
  const auto frame = TriggerHotKeyEvent(kernel, popUp, hotKeyPending);
  ASSERT_TRUE(frame);
  EXPECT_EQ(kernel.state, kernel_state::HotKeyRunning);
  EXPECT_EQ(kernel.stackTop, 0) << "the whole event stack";
  hotKeyPending = false;
  EXPECT_FALSE(TriggerHotKeyEvent(kernel, popUp, hotKeyPending)) << "no second pop-up";
  EXPECT_TRUE(hotKeyPending) << "the open viewer learns of it";
  // The last field, the mask, is 0, so no running event holds this one back; it is refused because
  // the pop-up has taken the whole stack.
  EXPECT_FALSE(StartEvent(kernel, {EventStackSize, 0x01, 1, 0x00})) << "no stack left";
  // The frame from the start is needed to undo it: state and stack top go back to what they were
  // before the event.
  EndEvent(kernel, *frame);
  EXPECT_EQ(kernel.state, 0);
  EXPECT_EQ(kernel.stackTop, EventStackSize);
  EXPECT_TRUE(StartEvent(kernel, TimerEvent(0x7F))) << "free again";
}

TEST(WaitForDos, ReturnsAtOnceWaitsOrGivesUp) {
  struct Case {
    const char* name;
    bool busyAtStart;
    std::uint32_t ticks;
    int idleAfter;  // ticks until DOS is idle; -1 never, 0 through the idle call
    int result;
    int ticksWaited;
  };
  const Case cases[] = {
      {"not busy", false, 5, -1, 0, 0},
      {"no budget", true, 0, -1, 1, 0},
      {"idle within the budget", true, 5, 3, 0, 3},
      {"busy for the whole budget", true, 5, -1, 1, 5},
      {"DOS idle call", true, 5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Kernel kernel;
    kernel.state = 0;
    const auto frame = StartEvent(kernel, HotKeyEvent(0x03));
    ASSERT_TRUE(frame);
    // An empty result means the event is suspended and the wait goes on; a value is the answer
    // itself, 0 when DOS is idle and 1 when the budget ran out.
    std::optional<int> result = BeginWaitForDos(kernel, *frame, c.busyAtStart, c.ticks);
    int waited = 0;
    if (!result) {
      EXPECT_EQ(kernel.state, kernel_state::Suspended) << c.name << ": the application runs";
      EXPECT_NE(kernel.requests & kernel_requests::Resumable, 0) << c.name;
      bool pending = false;
      EXPECT_FALSE(TriggerHotKeyEvent(kernel, HotKeyEvent(0x03), pending)) << c.name;
      if (c.idleAfter == 0) result = IdleWaitForDos(kernel);
      while (!result && waited < 100) {
        ++waited;
        // With idleAfter 3 the ticks 1 and 2 report busy and the third idle, so the wait ends with
        // 0 after three. With -1 each tick is busy and the fifth uses up the budget of 5. The
        // bound of 100 stops a wait that never ends.
        result = TickWaitForDos(kernel, c.idleAfter < 0 || waited < c.idleAfter);
      }
    }
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(*result, c.result) << c.name;
    EXPECT_EQ(waited, c.ticksWaited) << c.name;
    EXPECT_EQ(kernel.state, kernel_state::HotKeyRunning) << c.name << ": the event goes on";
    EXPECT_EQ(kernel.requests & kernel_requests::Resumable, 0) << c.name;
  }
}

TEST(WaitForDos, AnEventOfNegativePriorityNeverWaits) {
  Kernel kernel;
  kernel.state = 0;
  // The hot-key event in the test above is suspended by the same busy flag and budget of 5; with
  // priority -1 the answer is 0 at once.
  const auto frame = StartEvent(kernel, {EventStackSize, 0x02, -1, 0x83});
  ASSERT_TRUE(frame);
  EXPECT_EQ(BeginWaitForDos(kernel, *frame, true, 5), 0);
}

TEST(KernelRequests, UnloadIsRequestedForTheNextIdleCall) {
  Kernel kernel;
  // The request just leaves a bit in requests; nothing is unloaded by this call.
  RequestUnload(kernel);
  EXPECT_EQ(kernel.requests, kernel_requests::UnloadPending);
}

}  // namespace
}  // namespace qx
