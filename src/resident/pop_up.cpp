#include "resident/pop_up.h"

#include <utility>

#include "document/reader.h"
#include "export/paste.h"
#include "library/file_selection.h"
#include "library/resume.h"
#include "resident/resident_engine.h"
#include "resident/session.h"
#include "resident/unload.h"
#include "screen/text_screen.h"
#include "viewer/mouse.h"
#include "viewer/search.h"
#include "viewer/swap_file.h"
#include "viewer/viewer.h"

namespace qx {

int WaitForDos(ResidentEngine& engine, const EventFrame& frame, std::uint32_t ticks) {
  Host& host = *engine.platform.host;
  std::optional<int> result = BeginWaitForDos(engine.kernel, frame, host.ApplicationBusy(), ticks);
  while (!result) {
    host.RunApplicationOneTick();
    result = TickWaitForDos(engine.kernel, host.ApplicationBusy());
  }
  return *result;
}

namespace {

constexpr std::uint32_t DosTicks = 5;

void ScheduleNextBatch(ResidentEngine& engine) {
  ScheduleTimerEvent(engine.kernel.timer, engine.settings.pasteSpeed);
}

}  // namespace

void PasteEvent(ResidentEngine& engine, const EventFrame& frame) {
  if (WaitForDos(engine, frame, DosTicks) == 1 || PasteBatch(engine) == PasteOutcome::Again) {
    ScheduleNextBatch(engine);
  }
}

void PopUpSession(ResidentEngine& engine, const EventFrame& frame) {
  if (WaitForDos(engine, frame, DosTicks) == 1) return;  // the hot key is lost
  Host& host = *engine.platform.host;
  ViewerState& viewer = engine.viewer;
  if (PasteRunning(engine)) {
    EndPaste(engine);
    engine.kernel.timer.armed = false;
  }
  host.TakeScreen();
  KeepApplicationScreen(engine);
  MouseOn(engine);
  CaptureWord(engine);
  OpenHelpFile(engine, false);
  viewer.leaveImage = false;
  RunViewer(engine);
  RememberCurrentPlace(engine);
  // Enter while marking for Mark & Paste is the only way out with the mode still on.
  const bool paste = viewer.pasteMarkActive;
  viewer.exitRequested = false;
  RestoreBlink(engine);
  const bool leaveImage = viewer.leaveImage;
  if (!leaveImage) {
    engine.screen.currentAttribute = 0x07;
    RestoreScreen(engine, 1);
  }
  RestoreCursor(engine);
  MouseOff(engine);
  viewer.leaveImage = false;
  CloseFileList(engine);
  CloseHelpFile(engine);
  // The box that says the copy goes stays on the screen.
  if (viewer.uninstallRequested) UninstallDialogue(engine);
  const bool unloading = std::exchange(viewer.uninstallRequested, false);
  DeleteSwapFile(engine);
  host.GiveScreenBack(leaveImage || unloading);
  // The first batch goes to the application with its screen back; the marked lines stay.
  if (paste && PasteBatch(engine) == PasteOutcome::Again) ScheduleNextBatch(engine);
  viewer.pasteMarkActive = false;
  viewer.saveMarkActive = false;
}

}  // namespace qx
