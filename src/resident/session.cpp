/*
 * Puts the steps around a viewer run in order: the application's screen is kept first, then the
 * viewer runs, then what was kept is given back. RunSession does the whole round, while
 * KeepApplicationScreen is its opening part.
 */
#include "resident/session.h"

#include "dialog_engine.h"
#include "document/reader.h"
#include "export/mark.h"
#include "library/file_selection.h"
#include "library/help_library.h"
#include "library/resume.h"
#include "options/options_screen.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "viewer/mouse.h"
#include "viewer/swap_file.h"
#include "viewer/viewer.h"

namespace qx {

void PrepareSessions(DialogEngine& engine) {
  TestEnhancedKeyboard(engine);
  InstallViewerHooks(engine);
  InstallFileSelectionHooks(engine);
  InstallOptionsHooks(engine);
  InstallExportHooks(engine);
  InstallResumeHooks(engine);
}

void KeepApplicationScreen(DialogEngine& engine) {
  ReadGeometry(engine);
  SaveCursor(engine);
  HideCursor(engine);
  CreateSwapFile(engine);
  SaveScreen(engine, 1);
  ApplyColorSets(engine);
}

void RunSession(DialogEngine& engine) {
  engine.viewer.exitRequested = false;
  engine.viewer.leaveImage = false;
  KeepApplicationScreen(engine);
  MouseOn(engine);
  OpenHelpFile(engine, false);
  RunViewer(engine);
  RememberCurrentPlace(engine);
  CloseFileList(engine);
  CloseHelpFile(engine);
  // After Leave Image the blink switch stays as well, since the window left behind was drawn under
  // it.
  if (!engine.viewer.leaveImage) {
    RestoreBlink(engine);
    engine.screen.currentAttribute = 0x07;
    RestoreScreen(engine, 1);
  }
  // Only now, because RestoreScreen needs image 1 from this file.
  DeleteSwapFile(engine);
  RestoreCursor(engine);
  MouseOff(engine);
}

}  // namespace qx
