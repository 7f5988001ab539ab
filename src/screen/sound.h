// The speaker: tones, the wait that a key cuts short, and the program's one beep.
#pragma once

#include <cstdint>

namespace qx {

struct ScreenEngine;

void Tone(ScreenEngine& engine, int frequency);
void SpeakerOff(ScreenEngine& engine);
// Waits about units milliseconds, ending early when a key arrives; returns the units left.
int Delay(ScreenEngine& engine, int units);
void Beep(ScreenEngine& engine, int frequency, int duration);
// 440 Hz for 50 units: errors, "Not Found" and the start-up messages.
void StandardBeep(ScreenEngine& engine);

}  // namespace qx
