#include "viewer/relayout.h"

#include <algorithm>

#include "document/entry_window.h"
#include "document/overlays.h"
#include "screen/text_screen.h"
#include "viewer/menu_bar.h"
#include "viewer/related_topics.h"
#include "viewer/swap_file.h"
#include "viewer/viewer_engine.h"
#include "viewer/window.h"

namespace qx {
namespace {

// What was under the window, kept where it fits the new screen, and kept again at its size.
void PaintBackground(ViewerEngine& engine) {
  engine.screen.currentAttribute = 0x07;
  ClearScreen(engine);
  RestoreScreen(engine, 1);
  SaveScreen(engine, 1);
}

// The window with the entry, and what the viewer's modes show in it.
void DrawWindowAndModes(ViewerEngine& engine) {
  const ViewerState& viewer = engine.viewer;
  if (viewer.fileSelectionActive) {
    engine.viewerHooks.redrawFileSelection(engine);
    return;
  }
  // A window drawn anew starts with its menu bar at rest; the bar is put back as it was.
  const MenuBarState bar = engine.menuBar;
  ScrollEntry(engine, ScrollCommand::Redraw, engine.entryWindow.currentLine);
  SaveTextArea(engine);
  if (viewer.saveMarkActive || viewer.pasteMarkActive) engine.hooks.updateMark(engine);
  if (engine.entry.viewMode == ViewMode::ShortMode) {
    engine.menuBar.openSlot = bar.openSlot;
    MoveBarHighlight(engine);
    engine.menuBar.highlightedItem = bar.highlightedItem;
    if (PullDownOpen(engine)) RedrawPullDown(engine);
  }
  if (engine.related.relatedListOpen) RedrawRelatedList(engine);
  if (viewer.optionsActive) engine.viewerHooks.redrawOptions(engine);
}

}  // namespace

void PlaceWindow(ViewerEngine& engine) {
  WindowLayout& window = engine.window;
  window.textRows = TextRowsFor(engine, engine.settings.fullScreen);
  if (engine.settings.fullScreen) window.windowTop = 0;
  window.windowTop =
      std::clamp(window.windowTop, 0, std::max(engine.screen.rows - (window.textRows + 4), 0));
}

void LayOutAnew(ViewerEngine& engine) {
  Video& video = *engine.platform.video;
  const VideoGeometry before = video.Geometry();
  const int oldTop = engine.window.windowTop;
  ReadGeometry(engine);
  PlaceWindow(engine);
  PaintBackground(engine);
  if (!engine.helpFile.helpFileClosed || engine.viewer.fileSelectionActive) {
    DrawWindowAndModes(engine);
  }
  RedrawOverlays(engine);
  // A cursor in a dialog moves with the window.
  SetCursor(engine, before.cursorColumn, before.cursorRow + engine.window.windowTop - oldTop);
}

}  // namespace qx
