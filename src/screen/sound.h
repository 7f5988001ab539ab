// The speaker: tones, the wait that a key cuts short, and the program's one beep.
#pragma once

#include <cstdint>

namespace qx {

struct Engine;

void Tone(Engine& engine, int frequency);
void SpeakerOff(Engine& engine);
// Waits about units milliseconds, ending early when a key arrives; returns the units left.
int Delay(Engine& engine, int units);
void Beep(Engine& engine, int frequency, int duration);
// 440 Hz for 50 units: errors, "Not Found" and the start-up messages.
void StandardBeep(Engine& engine);

}  // namespace qx
