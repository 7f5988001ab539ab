// The resident layer's part of the engine: the kernel and the two events it runs.
#pragma once

#include "dialog_engine.h"
#include "resident/kernel.h"

namespace qx {

struct ResidentEngine : DialogEngine {
  using DialogEngine::DialogEngine;

  Kernel kernel;
  EventDescriptor hotKeyEvent = HotKeyEvent(0x03);
  EventDescriptor timerEvent = TimerEvent(0x7F);
};

}  // namespace qx
