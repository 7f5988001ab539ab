// The keyboard as the BIOS presents it: key codes in a 16-slot buffer, the shift flags and
// the make code of the last key seen at the keyboard port.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/key_buffer.h"

namespace qx {

// Bits of the BIOS shift flags (0x40:0x17).
namespace shift_flags {
inline constexpr std::uint8_t RightShift = 0x01;
inline constexpr std::uint8_t LeftShift = 0x02;
inline constexpr std::uint8_t Ctrl = 0x04;
inline constexpr std::uint8_t Alt = 0x08;
inline constexpr std::uint8_t ScrollLock = 0x10;
inline constexpr std::uint8_t NumLock = 0x20;
inline constexpr std::uint8_t CapsLock = 0x40;
inline constexpr std::uint8_t Insert = 0x80;
}  // namespace shift_flags

// Sees each key as it arrives, before the buffer (where the keyboard interrupt sees it): its
// make code and the shift flags held with it. True takes the key.
using PortHook = std::function<bool(std::uint8_t makeCode, std::uint8_t shifts)>;

class Keyboard {
 public:
  Keyboard() = default;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  virtual ~Keyboard() = default;

  // Takes in whatever input has arrived and returns the buffer with it. Never blocks.
  virtual KeyBuffer& Buffer() = 0;
  // The shift flags held with the key at the head of the buffer (a terminal reports them
  // with each key, not when they are released).
  virtual std::uint8_t ShiftFlags() = 0;
  // The second shift byte (0x40:0x18) as far as the engine reads it: bit 0 left Ctrl, bit 1
  // left Alt. A terminal tells no left from right: its Ctrl and Alt are the left keys.
  virtual std::uint8_t LeftKeyFlags() {
    const std::uint8_t flags = ShiftFlags();
    return static_cast<std::uint8_t>(((flags & shift_flags::Ctrl) != 0 ? 0x01 : 0) |
                                     ((flags & shift_flags::Alt) != 0 ? 0x02 : 0));
  }
  // The set-1 make code of the most recent key press.
  virtual std::uint8_t LastMakeCode() = 0;
  // Blocks until a key is in the buffer or the time is up; true when a key is waiting.
  // The platform's idle wait: it uses no processor time. The screen is presented first.
  virtual bool WaitForKey(std::uint32_t milliseconds) = 0;
  // A key the hook takes is not buffered, and a wait for a key ends without one.
  virtual void SetPortHook(PortHook hook) = 0;

  static constexpr std::uint32_t Forever = UINT32_MAX;
};

}  // namespace qx
