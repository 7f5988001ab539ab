// Reading keys the way the BIOS gives them, putting keys back into the keyboard buffer, and
// the test for an enhanced keyboard.
#pragma once

#include <cstdint>

#include "platform/key_buffer.h"
#include "platform/key_codes.h"

namespace qx {

struct ScreenEngine;

struct KeyboardState {
  // Low byte: the BIOS shift flags; high byte: bit 0 left Ctrl, bit 1 left Alt.
  std::uint16_t shiftState = 0;
  bool enhancedKeyboard = false;
  bool insertMode = false;
};

inline constexpr KeyCode NullKeyWaiting = 0xFFFF;  // how KeyAvailable reports the code 0x0000

// Enter of the main keys or of the keypad.
constexpr bool IsEnterKey(KeyCode key) {
  return key == key::Enter || key == key::KeypadEnter;
}

// The key waiting at the head of the buffer without taking it, 0 when none is.
KeyCode KeyAvailable(ScreenEngine& engine);
// Waits for a key and takes it.
KeyCode ReadKey(ScreenEngine& engine);
void FlushKeys(ScreenEngine& engine);
// Appends a key as if it had been typed with the shift flags held; 0 when the buffer was full.
// A key read and put back keeps its flags, so Shift+Up stays Shift+Up.
int StuffKey(ScreenEngine& engine, KeyCode key, std::uint8_t shiftFlags = 0);
// Stores a test key and reads keys until it comes back: an enhanced keyboard returns it.
// Keys typed ahead are lost.
void TestEnhancedKeyboard(ScreenEngine& engine);
std::uint32_t ReadTicks(ScreenEngine& engine);

}  // namespace qx
