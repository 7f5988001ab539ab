/*
 * Turns the mouse's motion and buttons into the viewer's keys and keeps the application's mouse
 * state while the viewer is up. LoadMouse takes the buffer, MouseOn saves the state into it and
 * resets the driver, PollMouse gives at most one key a call, and MouseOff restores the state.
 * Without a buffer MouseOn does nothing, and the other two then have no effect.
 */
#include "viewer/mouse.h"

#include <algorithm>
#include <cstdlib>

#include "platform/key_codes.h"
#include "platform/mouse.h"
#include "viewer/viewer_engine.h"

namespace qx {
namespace {

constexpr std::uint16_t LeftButton = 1;
constexpr std::uint16_t RightButton = 2;
constexpr std::uint16_t MiddleButton = 4;

// The accumulators are 16-bit: a flood of motion stops at their ends rather than wrapping.
std::int16_t Saturated(int value) {
  return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// Both buttons down after one of them was: F10, and the buttons count as released.
bool BothButtonsDown(Mouse& mouse) {
  return (mouse.Buttons() & (LeftButton | RightButton)) == (LeftButton | RightButton);
}

}  // namespace

int MouseStateSizeOf(Mouse* mouse) {
  if (mouse == nullptr || !mouse->Present()) return 0;
  // Rounds up to a multiple of 16: a state of 100 bytes gives 112.
  return (mouse->StateSize() + 15) / 16 * 16;
}

bool LoadMouse(ViewerEngine& engine, int stateSize) {
  MouseState& state = engine.mouse;
  if (stateSize <= 0 || stateSize >= MouseStateLimit) {
    state.stateSize = 0;
    return false;
  }
  state.stateSize = static_cast<std::uint16_t>(stateSize);
  state.stateBuffer.assign(state.stateSize, 0);
  return true;
}

void MouseOn(ViewerEngine& engine) {
  MouseState& state = engine.mouse;
  Mouse* mouse = engine.platform.mouse;
  if (state.stateSize == 0 || mouse == nullptr) return;
  state.active = true;
  // The state is saved before the handlers are silenced and the driver reset, since otherwise
  // those changes would be given back to the application.
  mouse->SaveState(state.stateBuffer);
  mouse->SilenceHandlers();
  mouse->Reset();
  state.accumulatedX = 0;
  state.accumulatedY = 0;
}

void MouseOff(ViewerEngine& engine) {
  MouseState& state = engine.mouse;
  if (!state.active || engine.platform.mouse == nullptr) return;
  engine.platform.mouse->RestoreState(state.stateBuffer);
}

KeyCode PollMouse(ViewerEngine& engine) {
  MouseState& state = engine.mouse;
  Mouse* mouse = engine.platform.mouse;
  if (!state.active || mouse == nullptr) return 0;
  // At least 1, because s is a divisor below.
  const int s = std::max<int>(engine.settings.mouseSensitivity, 1);
  // Only the stronger axis counts: vertical unless the horizontal motion is over four times it.
  MouseMotion motion = mouse->ReadMotion();
  if (4 * std::abs(motion.mickeysY) < std::abs(motion.mickeysX)) {
    motion.mickeysY = 0;
  } else {
    motion.mickeysX = 0;
  }
  state.accumulatedX = Saturated(state.accumulatedX + motion.mickeysX);
  state.accumulatedY = Saturated(state.accumulatedY + motion.mickeysY);
  const std::uint16_t buttons = mouse->Buttons();
  KeyCode key = 0;
  if (state.accumulatedX > 8 * s) {
    key = key::Right;
    // The rest of the motion is kept, with its sign: at s = 4 a key needs more than 32, and 35
    // leaves 3.
    state.accumulatedX = Saturated(state.accumulatedX % s);
  } else if (state.accumulatedX < -8 * s) {
    key = key::Left;
    state.accumulatedX = Saturated(state.accumulatedX % s);
  }
  if (state.accumulatedY > s) {
    key = key::Down;
    // At s = 4 a motion of 10 gives Down and leaves 6, which is enough for a second Down at the
    // next poll. Vertical motion is looked at last, so it replaces a horizontal key and drops what
    // that axis had gathered.
    state.accumulatedY = Saturated((state.accumulatedY - s) % (4 * s));
    state.accumulatedX = 0;
  } else if (state.accumulatedY < -s) {
    key = key::Up;
    state.accumulatedY = Saturated((state.accumulatedY + s) % (4 * s));
    state.accumulatedX = 0;
  }
  // A first press finds no earlier button, so it gives no key of its own and is just remembered. A
  // button's key replaces one from motion.
  if (buttons != state.lastButtons) {
    // A button acts when it is released, or when the other one joins it.
    if ((state.lastButtons & LeftButton) != 0) {
      if (BothButtonsDown(*mouse)) {
        state.lastButtons = 0;
        return key::F10;
      }
      key = key::Enter;
    } else if ((state.lastButtons & RightButton) != 0) {
      if (BothButtonsDown(*mouse)) {
        state.lastButtons = 0;
        return key::F10;
      }
      key = key::Esc;
    } else if ((state.lastButtons & MiddleButton) != 0) {
      key = key::F1;
    }
    state.lastButtons = buttons;
  }
  return key;
}

}  // namespace qx
