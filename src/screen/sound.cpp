/*
 * Sounds the speaker by way of a timer divisor and waits in milliseconds; Beep strings tone, wait
 * and silence together, so a key that arrives meanwhile shortens the note.
 */
#include "screen/sound.h"

#include <algorithm>

#include "screen/screen_engine.h"

namespace qx {

void Tone(ScreenEngine& engine, int frequency) {
  // Below 19 Hz the divisor would not fit 16 bits; 0 makes the timer divide by 65536.
  const std::uint16_t divisor =
      frequency >= 19 ? static_cast<std::uint16_t>(1193181 / frequency) : std::uint16_t{0};
  // For 440 Hz the divisor is 1193181 / 440 = 2711, rounded down.
  engine.platform.speaker.Tone(divisor);
}

void SpeakerOff(ScreenEngine& engine) {
  engine.platform.speaker.Off();
}

int Delay(ScreenEngine& engine, int units) {
  if (units <= 0) return 0;
  Clock& clock = engine.platform.clock;
  Keyboard* keyboard = engine.platform.keyboard;
  // Without a keyboard nothing can cut the wait short, so no units are left over.
  if (keyboard == nullptr) {
    clock.Sleep(static_cast<std::uint32_t>(units));
    return 0;
  }
  const std::uint64_t start = clock.Milliseconds();
  keyboard->WaitForKey(static_cast<std::uint32_t>(units));
  // A wait that overruns counts as units, so the result never drops below 0: 20 of 50 waited
  // leaves 30, 53 leaves 0.
  const auto waited = static_cast<int>(
      std::min<std::uint64_t>(clock.Milliseconds() - start, static_cast<std::uint64_t>(units)));
  return units - waited;
}

void Beep(ScreenEngine& engine, int frequency, int duration) {
  Tone(engine, frequency);
  Delay(engine, duration);
  SpeakerOff(engine);
}

void StandardBeep(ScreenEngine& engine) {
  Beep(engine, 440, 50);
}

}  // namespace qx
