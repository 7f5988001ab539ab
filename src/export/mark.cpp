/*
 * Runs the marking of lines for saving and pasting. Two flags in the viewer state say which mode
 * is on, and both share one MarkState. ToggleMark flips a flag and starts or ends the mark; while
 * a flag is set, the updateMark hook extends the mark to the light bar and recolors the rows.
 */
#include "export/mark.h"

#include "dialog_engine.h"
#include "document/entry_window.h"
#include "export/save_dialog.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "viewer/menu_bar.h"
#include "viewer/window.h"

namespace qx {
namespace {

constexpr int FirstTextRow = 3;

bool Marking(const DialogEngine& engine) {
  return engine.viewer.saveMarkActive || engine.viewer.pasteMarkActive;
}

void RecolorRow(DialogEngine& engine, int row, std::uint8_t attribute) {
  TextScreen& screen = engine.screen;
  screen.currentAttribute = attribute;
  SetPen(engine, 1, engine.window.windowTop + FirstTextRow + row);
  FillAttribute(engine, TextColumns(engine));
}

// Every text row in normal, then the marked rows from the first text row down to the light
// bar in highlight; only attributes change.
void DrawMark(DialogEngine& engine) {
  const MarkState& mark = engine.mark;
  const ColorSet& colors = engine.screen.activeColors;
  const int rows = engine.window.textRows;
  for (int row = 0; row < rows; ++row)
    RecolorRow(engine, row, colors.normal);
  const int barRow = engine.entryWindow.barRow - FirstTextRow;
  if (barRow < 0 || barRow >= rows) return;
  const int firstShown = engine.entryWindow.currentLine - barRow;
  for (int row = 0; row <= barRow; ++row) {
    if (mark.markLast - mark.markFirst >= rows || firstShown + row >= mark.markFirst) {
      RecolorRow(engine, row, colors.highlight);
    }
  }
}

void UpdateMarkHook(DialogEngine& engine) {
  if (Marking(engine)) ExtendMark(engine);
}

}  // namespace

void StartMark(DialogEngine& engine) {
  MarkState& mark = engine.mark;
  mark.markFirst = engine.entryWindow.currentLine;
  mark.markLast = mark.markFirst;
  DrawMark(engine);
}

void ExtendMark(DialogEngine& engine) {
  MarkState& mark = engine.mark;
  mark.markLast = engine.entryWindow.currentLine;
  if (mark.markLast < mark.markFirst) {
    // The mode's own key: the next event ends the mode.
    StuffKey(engine, engine.viewer.pasteMarkActive ? MarkPasteKey : MarkSaveKey);
    return;
  }
  DrawMark(engine);
}

void EndMark(DialogEngine& engine) {
  MarkState& mark = engine.mark;
  mark.markFirst = -1;
  mark.markLast = -1;
  ScrollEntry(engine, ScrollCommand::Center, engine.entryWindow.currentLine);
  SaveTextArea(engine);
}

namespace {

void ToggleMark(DialogEngine& engine, bool& active) {
  if (engine.entry.viewMode == ViewMode::ShortMode && PullDownOpen(engine)) ClosePullDown(engine);
  // Flipped before EndMark scrolls, so that an updateMark call from there finds the mode off and
  // draws no mark.
  active = !active;
  if (active) {
    StartMark(engine);
  } else {
    EndMark(engine);
  }
}

}  // namespace

void ToggleSaveMark(DialogEngine& engine) {
  ToggleMark(engine, engine.viewer.saveMarkActive);
}

void TogglePasteMark(DialogEngine& engine) {
  ToggleMark(engine, engine.viewer.pasteMarkActive);
}

// The hooks pass a narrower part of the engine, which DialogPart widens again; it must therefore
// belong to a DialogEngine.
void InstallExportHooks(DialogEngine& engine) {
  engine.hooks.updateMark = [](DocumentEngine& e) { UpdateMarkHook(DialogPart(e)); };
  engine.viewerHooks.toggleSaveMark = [](ViewerEngine& e) { ToggleSaveMark(DialogPart(e)); };
  engine.viewerHooks.saveMarkedText = [](ViewerEngine& e) { SaveMarkedText(DialogPart(e)); };
  engine.viewerHooks.togglePasteMark = [](ViewerEngine& e) { TogglePasteMark(DialogPart(e)); };
}

}  // namespace qx
