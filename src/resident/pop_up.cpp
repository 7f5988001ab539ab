#include "resident/pop_up.h"

#include <utility>

#include "document/reader.h"
#include "library/file_selection.h"
#include "resident/resident_engine.h"
#include "resident/session.h"
#include "resident/unload.h"
#include "screen/text_screen.h"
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

void PopUpSession(ResidentEngine& engine, const EventFrame& frame) {
  constexpr std::uint32_t DosTicks = 5;
  if (WaitForDos(engine, frame, DosTicks) == 1) return;  // the hot key is lost
  Host& host = *engine.platform.host;
  ViewerState& viewer = engine.viewer;
  host.TakeScreen();
  KeepApplicationScreen(engine);
  CaptureWord(engine);
  OpenHelpFile(engine, false);
  viewer.leaveImage = false;
  RunViewer(engine);
  viewer.exitRequested = false;
  RestoreBlink(engine);
  const bool leaveImage = viewer.leaveImage;
  if (!leaveImage) {
    engine.screen.currentAttribute = 0x07;
    RestoreScreen(engine, 1);
  }
  RestoreCursor(engine);
  viewer.leaveImage = false;
  CloseFileList(engine);
  CloseHelpFile(engine);
  // Mark & Paste carries its request out once it exists; until then it ends the session as
  // leaving does.
  if (viewer.uninstallRequested) UninstallDialogue(engine);
  // The box that says the copy goes stays on the screen.
  const bool unloading = std::exchange(viewer.uninstallRequested, false);
  DeleteSwapFile(engine);
  host.GiveScreenBack(leaveImage || unloading);
}

}  // namespace qx
