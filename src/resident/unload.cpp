/*
 * Decides whether a resident copy may leave memory and tells the user the result. CanUnload looks
 * at the hooks alone, and AcceptUnload also wants an idle kernel. The pop-up's dialogue uses the
 * first test, because its own event is still running then.
 */
#include "resident/unload.h"

#include "platform/key_codes.h"
#include "resident/resident_engine.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/text_screen.h"
#include "viewer/swap_file.h"

namespace qx {

bool CanUnload(ResidentEngine& engine) {
  return engine.platform.host != nullptr && !engine.platform.host->HooksTakenOver();
}

bool AcceptUnload(ResidentEngine& engine) {
  const Kernel& kernel = engine.kernel;
  return kernel.state == 0 && !kernel.timer.armed && CanUnload(engine);
}

void UninstallDialogue(ResidentEngine& engine) {
  constexpr std::uint8_t BoxAttribute = 0x0F;
  TextScreen& screen = engine.screen;
  if (CanUnload(engine)) {
    screen.currentAttribute = 0x07;
    ClearScreen(engine);
    SetPen(engine, 0, 2);
    screen.currentAttribute = BoxAttribute;
    DrawBox(engine, 42, 3, DoubleLine);
    PutStringAt(engine, 3, 3, BoxAttribute, UnloadedBoxMessage);
    // The application's prompt comes on the last row, under the box.
    SetCursor(engine, 0, screen.rows - 1);
    // This only records the wish; the pop-up still has to finish on its own stack.
    RequestUnload(engine.kernel);
    return;
  }
  // PopUpSession reads this flag after the dialogue to learn whether the copy goes.
  engine.viewer.uninstallRequested = false;
  DrawFrame(engine, {0, 2, 47, 4}, DoubleLine, BoxAttribute, true);
  PutStringAt(engine, 3, 3, BoxAttribute, UnableBoxMessage);
  PutStringAt(engine, 11, 4, BoxAttribute, PressEscMessage);
  StandardBeep(engine);
  while (ReadKey(engine) != key::Esc) {
  }
  RestoreScreen(engine, 1);
}

UnloadAnswer UnloadResidentCopy(ScreenEngine& engine) {
  if (engine.platform.host == nullptr) return UnloadAnswer::NoCopy;
  return engine.platform.host->AskUnload();
}

}  // namespace qx
