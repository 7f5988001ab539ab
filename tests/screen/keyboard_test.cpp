/*
 * Checks key reading and stuffing, the test for an enhanced keyboard, and the sounds and delays
 * that depend on waiting keys. The simulated machine holds a key buffer, a typing script, a
 * speaker log and a clock, and the engine's calls are judged by what they leave there. The
 * enhancedKeyboard flag decides whether keys come back as stored or translated, so tests that care
 * set it before reading.
 */
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "screen/sound.h"
#include "tests/support/screen_text.h"

namespace qx {
namespace {

using test::ScreenMachine;

TEST(KeyAvailable, ReportsTheNullKeyAsFFFF) {
  ScreenMachine s;
  s.engine.keyboard.enhancedKeyboard = true;
  EXPECT_EQ(KeyAvailable(s.engine), 0) << "nothing waiting";
  s.machine.keyboard.buffer.Put(0x0000);
  // A stored key of 0x0000 would look the same as the 0 that means nothing is waiting, so
  // KeyAvailable reports it by a separate value. ReadKey still returns the key as it is.
  EXPECT_EQ(KeyAvailable(s.engine), NullKeyWaiting);
  EXPECT_EQ(ReadKey(s.engine), 0x0000);
  EXPECT_EQ(KeyAvailable(s.engine), 0);
}

TEST(KeyAvailable, RefreshesTheShiftState) {
  ScreenMachine s;
  // The left shift comes with the stored key, while Ctrl and Alt are set as the flags of the
  // moment; the state read below holds both.
  s.machine.keyboard.buffer.Put(key::Up, shift_flags::LeftShift);
  s.machine.keyboard.shiftFlags = shift_flags::Ctrl | shift_flags::Alt;
  KeyAvailable(s.engine);
  EXPECT_EQ(s.engine.keyboard.shiftState,
            0x0300 | shift_flags::LeftShift | shift_flags::Ctrl | shift_flags::Alt);
}

TEST(ReadKey, StandardReadsGiveGreyKeysAsTheirWhiteTwins) {
  struct Case {
    KeyCode stored;
    bool enhanced;
    KeyCode read;
  };
  // Without the enhanced flag a grey key loses its mark: 0x48E0 becomes the plain Up key and
  // 0xE02F becomes 0x352F. With the flag set the stored code passes unchanged, and an ordinary key
  // such as 0x1E61 is not altered in standard mode either.
  for (const Case c :
       {Case{0x48E0, true, 0x48E0}, Case{0x48E0, false, key::Up},
        Case{key::KeypadEnter, false, key::Enter}, Case{0xE02F, false, 0x352F},
        Case{key::KeypadEnter, true, key::KeypadEnter}, Case{0x1E61, false, 0x1E61}}) {
    ScreenMachine s;
    s.engine.keyboard.enhancedKeyboard = c.enhanced;
    s.machine.keyboard.buffer.Put(c.stored);
    EXPECT_EQ(ReadKey(s.engine), c.read) << std::hex << c.stored;
  }
}

TEST(ReadKey, WaitsForTheNextTypedKey) {
  ScreenMachine s;
  // The buffer is empty at the call, so the key can come only from the typing script while ReadKey
  // waits.
  s.machine.keyboard.script = {key::Enter};
  EXPECT_EQ(ReadKey(s.engine), key::Enter);
}

TEST(StuffKey, FifteenKeysFillTheBuffer) {
  ScreenMachine s;
  // Stores 0x1E61 to 0x1E6E, fourteen different codes, so the first one read back shows the order.
  for (int i = 0; i < 14; ++i)
    ASSERT_NE(StuffKey(s.engine, static_cast<KeyCode>(0x1E61 + i)), 0);
  EXPECT_NE(StuffKey(s.engine, key::AltD), 0) << "the 15th key fits";
  EXPECT_EQ(StuffKey(s.engine, 0x2100), 0) << "a 16th does not";
  EXPECT_EQ(s.machine.keyboard.buffer.Count(), 15);
  s.engine.keyboard.enhancedKeyboard = true;
  EXPECT_EQ(ReadKey(s.engine), 0x1E61) << "stuffed keys come back in order";
  FlushKeys(s.engine);
  EXPECT_EQ(KeyAvailable(s.engine), 0);
}

TEST(TestEnhancedKeyboard, FindsTheTestKeyAndLosesTypedAheadKeys) {
  ScreenMachine s;
  StuffKey(s.engine, 0x1E61);
  StuffKey(s.engine, 0x3062);
  // The test works through the same buffer as the typed keys, and the two stuffed above do not
  // survive it. Callers must expect typed-ahead keys to be gone afterwards.
  TestEnhancedKeyboard(s.engine);
  EXPECT_TRUE(s.engine.keyboard.enhancedKeyboard);
  EXPECT_TRUE(s.machine.keyboard.buffer.Empty());

  ScreenMachine full;
  for (int i = 0; i < 15; ++i)
    StuffKey(full.engine, 0x1E61);
  TestEnhancedKeyboard(full.engine);
  EXPECT_FALSE(full.engine.keyboard.enhancedKeyboard) << "no room for the test key";
}

TEST(Sound, ToneDivisorsAndTheStandardBeep) {
  struct Case {
    int frequency;
    std::uint16_t divisor;
  };
  // The divisor is the timer's input clock of about 1193182 Hz divided by the frequency, with the
  // fraction dropped: for 440 Hz that is 2711.8, so 2711. At 18 Hz the quotient is about 66287,
  // which does not fit in 16 bits, and the divisor is 0. 19 Hz is the lowest whole frequency that
  // fits.
  for (const Case c :
       {Case{440, 2711}, Case{10, 0}, Case{18, 0}, Case{19, 62799}, Case{1000, 1193}}) {
    ScreenMachine s;
    Tone(s.engine, c.frequency);
    EXPECT_EQ(s.machine.speaker.events.back().divisor, c.divisor) << c.frequency;
  }
  ScreenMachine s;
  const std::uint64_t before = s.machine.clock.milliseconds;
  StandardBeep(s.engine);
  EXPECT_EQ(s.machine.clock.milliseconds - before, 50U) << "the beep lasts 50 units";
  // One event turns the tone on and the second turns it off.
  ASSERT_EQ(s.machine.speaker.events.size(), 2U);
  EXPECT_FALSE(s.machine.speaker.events[1].on);
}

TEST(Sound, AKeyWaitingCutsTheBeepToAClick) {
  ScreenMachine s;
  s.machine.keyboard.buffer.Put(key::Esc);
  const std::uint64_t before = s.machine.clock.milliseconds;
  // With a key waiting, Delay returns at once with the whole 50 units, and the clock does not
  // move.
  EXPECT_EQ(Delay(s.engine, 50), 50);
  StandardBeep(s.engine);
  EXPECT_EQ(s.machine.clock.milliseconds, before);
  EXPECT_EQ(s.machine.speaker.ToneCount(), 1);
  EXPECT_EQ(s.machine.keyboard.buffer.Count(), 1) << "the key stays for the reader";
}

TEST(ReadTicks, FollowsTheClock) {
  ScreenMachine s;
  s.machine.clock.milliseconds = 10000;
  // The tick count runs at about 18.2 per second, so 10 seconds give 182.
  EXPECT_EQ(ReadTicks(s.engine), 182U);
}

}  // namespace
}  // namespace qx
