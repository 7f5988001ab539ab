// What a modal wait has drawn over the window (a prompt, a dialog, a message): while it waits,
// its drawing is kept here, so that a screen laid out anew (a new size) shows it again.
#pragma once

#include <array>
#include <cstddef>

namespace qx {

struct DocumentEngine;

struct Overlays {
  static constexpr std::size_t Depth = 4;
  std::array<void (*)(DocumentEngine&), Depth> redraw{};
  std::size_t count = 0;
};

// Keeps a drawing for the time of a scope, the wait that shows it.
class OverlayScope {
 public:
  OverlayScope(DocumentEngine& engine, void (*redraw)(DocumentEngine&));
  ~OverlayScope();
  OverlayScope(const OverlayScope&) = delete;
  OverlayScope& operator=(const OverlayScope&) = delete;

 private:
  DocumentEngine& engine_;
  bool kept_;
};

// Draws every kept overlay again, the oldest first.
void RedrawOverlays(DocumentEngine& engine);

}  // namespace qx
