/*
 * Reads, puts back and discards keys in the platform's key buffer and keeps the shift state in
 * engine.keyboard. KeyAvailable is the centre: ReadKey and FlushKeys both loop on it, so the shift
 * state is refreshed before either takes a key. TestEnhancedKeyboard sets the flag that decides
 * whether keys come back raw or pass through StandardForm.
 */
#include "screen/keyboard.h"

#include "screen/screen_engine.h"

namespace qx {
namespace {

constexpr KeyCode EnhancedTestKey = 0x0101;
constexpr int EnhancedTestReads = 16;

KeyBuffer& BufferOf(ScreenEngine& engine) {
  return engine.platform.keyboard->Buffer();
}

// What the standard BIOS functions make of a key of the enhanced keyboard: grey keys lose
// their 0xE0 and keypad Enter and keypad / become their white twins.
KeyCode StandardForm(KeyCode key) {
  // 0xE00D becomes 0x1C0D, 0xE02F becomes 0x352F and 0x48E0 becomes 0x4800; 0x00E0 has no scan
  // code, so it stays the character it is.
  const auto scan = static_cast<std::uint8_t>(key >> 8);
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  if (scan == 0xE0) return static_cast<KeyCode>((character == '/' ? 0x3500 : 0x1C00) | character);
  if (character == 0xE0 && scan != 0) return static_cast<KeyCode>(scan << 8);
  return key;
}

void RefreshShiftState(ScreenEngine& engine) {
  Keyboard& keyboard = *engine.platform.keyboard;
  const std::uint8_t left = keyboard.LeftKeyFlags() & 0x03;
  engine.keyboard.shiftState = static_cast<std::uint16_t>(keyboard.ShiftFlags() | (left << 8));
}

}  // namespace

KeyCode KeyAvailable(ScreenEngine& engine) {
  RefreshShiftState(engine);
  const auto key = BufferOf(engine).Peek();
  if (!key) return 0;
  const KeyCode code = engine.keyboard.enhancedKeyboard ? *key : StandardForm(*key);
  // A plain 0 would read as an empty buffer: ReadKey would wait on and FlushKeys would stop early.
  return code == 0 ? NullKeyWaiting : code;
}

KeyCode ReadKey(ScreenEngine& engine) {
  while (KeyAvailable(engine) == 0)
    engine.platform.keyboard->WaitForKey(Keyboard::Forever);
  // The loop ended with a key at the head, so Take has one to give. Unlike KeyAvailable, this
  // returns the code 0x0000 as it is.
  const KeyCode key = *BufferOf(engine).Take();
  return engine.keyboard.enhancedKeyboard ? key : StandardForm(key);
}

void FlushKeys(ScreenEngine& engine) {
  while (KeyAvailable(engine) != 0)
    BufferOf(engine).Take();
}

int StuffKey(ScreenEngine& engine, KeyCode key, std::uint8_t shiftFlags) {
  KeyBuffer& buffer = BufferOf(engine);
  if (!buffer.Put(key, shiftFlags)) return 0;
  return buffer.Count();
}

void TestEnhancedKeyboard(ScreenEngine& engine) {
  KeyBuffer& buffer = BufferOf(engine);
  buffer.Put(EnhancedTestKey);
  bool cameBack = false;
  for (int removed = 0; removed < EnhancedTestReads && !cameBack; ++removed) {
    const auto key = buffer.Take();
    if (!key) break;
    cameBack = *key == EnhancedTestKey;
  }
  engine.keyboard.enhancedKeyboard = cameBack;
}

std::uint32_t ReadTicks(ScreenEngine& engine) {
  return engine.platform.clock.Ticks();
}

}  // namespace qx
