// The hot-key dialog inside the Options / Help screen: the user presses the key that is to wake
// the resident copy from now on. How a hot key is written down: its code (the key's make code
// in the low byte, the modifier's shift pattern in the high byte) and its display name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/key_buffer.h"
#include "screen/settings.h"

namespace qx {

struct DialogEngine;

// Where the dialog reaches the resident kernel, which the layer above provides; without it
// there is no key at the port and no hot key to change.
namespace no_hook {
inline std::uint8_t NoPortByte(DialogEngine& /*engine*/) {
  return 0;
}
inline void NoHotKeyChange(DialogEngine& /*engine*/, std::uint16_t /*from*/, std::uint16_t /*to*/) {
}
inline void NoKernel(DialogEngine& /*engine*/, bool /*on*/) {}
}  // namespace no_hook

struct HotKeyHooks {
  // The make code of the last key at the keyboard port, read and cleared.
  std::uint8_t (*takeLastPortByte)(DialogEngine&) = no_hook::NoPortByte;
  // The kernel matches the code to from now on, no longer from.
  void (*changeHotKey)(DialogEngine&, std::uint16_t from,
                       std::uint16_t to) = no_hook::NoHotKeyChange;
  // While on, every key reaches the dialog, the hot key too; the port still records it.
  void (*readEveryKey)(DialogEngine&, bool on) = no_hook::NoKernel;
};

struct HotKeyDialog {
  HotKeyHooks hooks;
  // The key last pressed: its port byte and BIOS code, shown on the Kbd Port line once there
  // is one, and the hot key it gives (code 0: none).
  bool keyShown = false;
  std::uint8_t portByte = 0;
  KeyCode key = 0;
  std::uint16_t pendingCode = 0;
  std::array<char, HotKeyNameSize> pendingName{};
};

inline constexpr std::uint8_t LastNamedScanCode = 0x58;
inline constexpr std::string_view InvalidKeyName = "Invalid Key";

// The key names by make code, 0x01 to 0x58; the modifier and lock keys have empty names.
extern const std::array<std::string_view, LastNamedScanCode + 1> KeyNames;

// The hot key a key gives: its code and display name, from the byte the keyboard port read,
// the BIOS key code and the shift state (low byte the BIOS shift flags, high byte left Ctrl
// 0x01 and left Alt 0x02). A port byte without a name gives code 0 and "Invalid Key".
struct HotKeyCandidate {
  std::uint16_t code = 0;
  std::array<char, HotKeyNameSize> name{};
};
HotKeyCandidate CandidateFor(std::uint8_t portByte, KeyCode key, std::uint16_t shiftState);

// Runs the dialog over the right half of the Options / Help screen until Enter or Esc without
// a modifier; Enter makes the key pressed last the hot key, at once.
void SelectHotKey(DialogEngine& engine);

}  // namespace qx
