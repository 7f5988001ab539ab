// The part of the engine owned by the dialogs above the viewer, one layer of three folders:
// the help-file list and its selection (library), Mark & Save (export), the Options / Help
// screen with its colour and hot-key dialogs (options).
#pragma once

#include "export/mark.h"
#include "export/save_dialog.h"
#include "library/file_selection.h"
#include "library/help_library.h"
#include "options/color_dialog.h"
#include "options/hot_key_dialog.h"
#include "options/options_screen.h"
#include "viewer/viewer_engine.h"

namespace qx {

struct DialogEngine : ViewerEngine {
  using ViewerEngine::ViewerEngine;

  FileList fileList;
  FileSelection fileSelection;
  OptionsScreen optionsScreen;
  ColorDialog colorDialog;
  HotKeyDialog hotKeyDialog;
  MarkState mark;
  SaveDialog saveDialog;
};

// A lower layer calls the dialogs' hooks with its own part of the engine; the dialogs set them
// on an engine of their own, so the cast back is always to what the object is.
inline DialogEngine& DialogPart(ScreenEngine& engine) {
  return static_cast<DialogEngine&>(engine);
}

}  // namespace qx
