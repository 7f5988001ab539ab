// The part of the engine that the viewer owns: its modes and saved window, the swap file, the
// search's place, and the hooks through which its keys reach the dialogs above it.
#pragma once

#include "document/document_engine.h"
#include "viewer/mouse.h"
#include "viewer/search.h"
#include "viewer/swap_file.h"
#include "viewer/viewer_hooks.h"
#include "viewer/viewer_state.h"

namespace qx {

struct ViewerEngine : DocumentEngine {
  using DocumentEngine::DocumentEngine;

  ViewerState viewer;
  MouseState mouse;
  SwapFile swapFile;
  SearchCursor searchCursor;
  ViewerHooks viewerHooks;
};

// A lower layer calls the viewer's hooks with its own part of the engine; the viewer set them
// on an engine of its own, so the cast back is always to what the object is.
inline ViewerEngine& ViewerPart(ScreenEngine& engine) {
  return static_cast<ViewerEngine&>(engine);
}

}  // namespace qx
