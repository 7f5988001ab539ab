// The part of the engine that the screen layer owns, the first of the layered records: the
// platform, the settings and directories that every layer reads, the text screen and the
// keyboard's state. Each layer above extends the record of the one below it.
#pragma once

#include "platform/platform.h"
#include "screen/keyboard.h"
#include "screen/settings.h"
#include "screen/text_screen.h"

namespace qx {

struct ScreenEngine {
  explicit ScreenEngine(Platform& machine) : platform(machine) {}

  Platform& platform;
  Settings settings;
  Directories directories;
  TextScreen screen;
  KeyboardState keyboard;
};

}  // namespace qx
