// The mouse as the viewer uses it: motion becomes cursor keys, buttons Enter, Esc, F1 and F10,
// and the application's own use of the mouse is saved at a pop-up and given back after it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/key_buffer.h"

namespace qx {

struct ViewerEngine;
class Mouse;

// A driver whose state needs this much or more is not used.
inline constexpr int MouseStateLimit = 5120;

struct MouseState {
  std::uint16_t stateSize = 0;  // 0: no mouse is used
  std::vector<std::uint8_t> stateBuffer;
  bool active = false;  // set by the first MouseOn
  std::int16_t accumulatedX = 0;
  std::int16_t accumulatedY = 0;
  std::uint16_t lastButtons = 0;    // bit 0 left, bit 1 right, bit 2 middle
  bool lastEventFromMouse = false;  // what ReadEvent returned last came from the mouse
};

// The bytes the driver needs to save its state, rounded up to 16; 0 without a driver.
int MouseStateSizeOf(Mouse* mouse);
// Takes the state buffer when the driver's state fits; true when the mouse is used from now on.
bool LoadMouse(ViewerEngine& engine, int stateSize);
void MouseOn(ViewerEngine& engine);
void MouseOff(ViewerEngine& engine);
// The key that the motion and buttons since the last poll give, or 0.
KeyCode PollMouse(ViewerEngine& engine);

}  // namespace qx
