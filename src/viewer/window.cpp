#include "viewer/window.h"

#include <algorithm>

#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "viewer/relayout.h"
#include "viewer/swap_file.h"
#include "viewer/viewer_engine.h"

namespace qx {
namespace {

// The rows of the text area that the screen holds.
int TextAreaTop(const ViewerEngine& engine) {
  return engine.window.windowTop + 2;
}
int WindowWidth(const ViewerEngine& engine) {
  return engine.screen.layoutColumns;
}
int TextAreaHeight(const ViewerEngine& engine) {
  return std::min(TextAreaRows, engine.screen.rows - TextAreaTop(engine));
}

}  // namespace

void SaveTextArea(ViewerEngine& engine) {
  SetPen(engine, 0, TextAreaTop(engine));
  GetBlock(engine, WindowWidth(engine), TextAreaHeight(engine), engine.viewer.blockBuffer);
}

void RestoreTextArea(ViewerEngine& engine) {
  SetPen(engine, 0, TextAreaTop(engine));
  PutBlock(engine, WindowWidth(engine), TextAreaHeight(engine), engine.viewer.blockBuffer);
}

int TextRowsFor(const ViewerEngine& engine, bool fullScreen) {
  const int rows = engine.screen.rows;
  return fullScreen ? rows - 4 : rows / 2 - 4;
}

bool MoveWindowBy(ViewerEngine& engine, int direction) {
  WindowLayout& window = engine.window;
  const int height = window.textRows + 4;
  if (direction < 0 && window.windowTop <= 0) return false;
  if (direction > 0 && window.windowTop + height >= engine.screen.rows) return false;
  auto& block = engine.viewer.blockBuffer;
  SetPen(engine, 0, window.windowTop);
  GetBlock(engine, WindowWidth(engine), height, block);
  const int uncovered = direction < 0 ? window.windowTop + height - 1 : window.windowTop;
  MoveTextMarks(engine, {0, window.windowTop, WindowWidth(engine), height}, direction);
  window.windowTop += direction;
  RestoreScreenRow(engine, uncovered);
  SetPen(engine, 0, window.windowTop);
  PutBlock(engine, WindowWidth(engine), height, block);
  return true;
}

KeyCode ReadEvent(ViewerEngine& engine) {
  for (;;) {
    // The hot key ends every wait as Esc does, for as long as it is pending; the loop clears it
    // once the waits are over and then ends the viewer. (The re-entry lock keeps interrupts out
    // of the engine in expanded memory; here the hot key always reaches the viewer.)
    engine.mouse.lastEventFromMouse = false;
    if (engine.viewer.hotKeyPending) return key::Esc;
    if (engine.platform.video->TakeResized()) LayOutAnew(engine);
    if (KeyAvailable(engine) == 0) {
      if (const KeyCode moved = PollMouse(engine); moved != 0) {
        engine.mouse.lastEventFromMouse = true;
        return moved;
      }
      engine.platform.keyboard->WaitForKey(Keyboard::Forever);
      continue;
    }
    KeyCode code = ReadKey(engine);
    // Grey keys of an enhanced keyboard act as their white twins.
    if (key::Character(code) == 0xE0) code = static_cast<KeyCode>(code & 0xFF00);
    return code;
  }
}

}  // namespace qx
