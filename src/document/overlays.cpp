/*
 * Keeps a small stack of redraw functions, pushed and popped by scope.
 */
#include "document/overlays.h"

#include "document/document_engine.h"

namespace qx {

OverlayScope::OverlayScope(DocumentEngine& engine, void (*redraw)(DocumentEngine&))
    : engine_(engine), kept_(engine.overlays.count < Overlays::Depth) {
  // With four kept, a fifth scope stores nothing, and kept_ stops its destructor from popping
  // another's.
  if (kept_) engine.overlays.redraw[engine.overlays.count++] = redraw;
}

OverlayScope::~OverlayScope() {
  if (kept_) --engine_.overlays.count;
}

void RedrawOverlays(DocumentEngine& engine) {
  for (std::size_t i = 0; i < engine.overlays.count; ++i)
    engine.overlays.redraw[i](engine);
}

}  // namespace qx
