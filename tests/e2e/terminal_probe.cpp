// A small program on the real terminal layer for the end-to-end tests: it draws a screen,
// shows each key it reads as its BIOS code and shift flags, ends on q, crashes on c.
#include <csignal>
#include <cstdio>

#include "engine.h"
#include "platform/posix/posix_platform.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"

int main() {
  qx::PosixPlatform machine;
  qx::Engine engine(machine.platform());
  engine.platform.video->Acquire();
  qx::DetectAdapter(engine);
  qx::ApplyColorSets(engine);
  qx::TestEnhancedKeyboard(engine);
  engine.screen.currentAttribute = 0x1F;
  qx::ClearScreen(engine);
  SetPen(engine, 0, 0);
  qx::PutString(engine, "probe ready \xC9\xCD\xBB \x01 \x1B");
  for (int count = 1;; ++count) {
    const qx::KeyCode key = qx::ReadKey(engine);
    SetPen(engine, 0, 2);
    qx::ConsolePrint(engine, "key %04X shifts %02X count %d   ", key,
                     static_cast<int>(engine.keyboard.shiftState & 0xFF), count);
    if ((key & 0xFF) == 'q') return 0;
    if ((key & 0xFF) == 'c') std::raise(SIGSEGV);
  }
}
