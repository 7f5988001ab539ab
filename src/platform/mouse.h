// The mouse driver (INT 33h) as the viewer uses it.
#pragma once

#include <cstdint>
#include <span>

namespace qx {

struct MouseMotion {
  int mickeysX = 0;  // since the last call, 8 to a text column
  int mickeysY = 0;  // since the last call, 16 to a text row
};

class Mouse {
 public:
  Mouse() = default;
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;
  virtual ~Mouse() = default;

  virtual bool Present() = 0;
  // Bytes the driver needs to save its state (function 15h).
  virtual std::uint16_t StateSize() = 0;
  virtual void SaveState(std::span<std::uint8_t> into) = 0;           // function 16h
  virtual void RestoreState(std::span<const std::uint8_t> from) = 0;  // function 17h
  // The application's event handlers replaced by one that does nothing (functions 0Ch, 18h).
  virtual void SilenceHandlers() {}
  virtual void Reset() {}                // function 21h
  virtual MouseMotion ReadMotion() = 0;  // function 0Bh
  // Bit 0 left, bit 1 right, bit 2 middle (function 03h).
  virtual std::uint16_t Buttons() = 0;
  // Presses of a button since the last call (function 05h).
  virtual int TakePresses(int button) = 0;
};

}  // namespace qx
