// The engine: one instance of every record of its state, and the platform it runs on. Each
// layer owns a part of it (ScreenEngine, DocumentEngine, ViewerEngine, DialogEngine,
// ResidentEngine), each part
// extending the one below, and an operation takes the narrowest part it needs; the whole
// engine converts to each. Start-up's own state is the top part.
#pragma once

#include "resident/resident_engine.h"
#include "startup/startup.h"

namespace qx {

struct Engine : ResidentEngine {
  using ResidentEngine::ResidentEngine;

  StartupState startup;
};

}  // namespace qx
