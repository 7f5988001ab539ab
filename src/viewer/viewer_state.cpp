/*
 * Gathers the viewer's separate mode flags into one set, built afresh on each call, so that the
 * key rules need no stored copy kept in step.
 */
#include "viewer/viewer_state.h"

#include "viewer/viewer_engine.h"

namespace qx {

ModeSet ActiveModes(const ViewerEngine& engine) {
  const ViewerState& viewer = engine.viewer;
  ModeSet active{};
  const auto add = [&active](bool on, Mode mode) {
    if (on) active = active.With(mode);
  };
  add(viewer.searchDialogOpen, Mode::SearchDialog);
  add(viewer.optionsActive, Mode::OptionsHelp);
  add(viewer.colorDialogActive, Mode::ColorDialog);
  add(viewer.fileSelectionActive, Mode::FileSelection);
  add(viewer.pasteMarkActive, Mode::PasteMark);
  add(viewer.saveMarkActive, Mode::SaveMark);
  add(engine.related.relatedListOpen, Mode::RelatedList);
  return active;
}

bool CommandsAllowed(const ViewerEngine& engine) {
  return CommandsAllowed(ActiveModes(engine));
}

// Defined here because viewer_hooks.h only declares ViewerEngine, and reading the current line
// needs its full definition.
int no_hook::NoJump(ViewerEngine& engine, KeyCode /*key*/) {
  return engine.entryWindow.currentLine;
}

}  // namespace qx
