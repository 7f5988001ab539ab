// The viewer: the loop that reads one event at a time and dispatches it through the one
// table of key codes, the window it keeps on the screen, and how it ends.
#pragma once

#include <array>
#include <cstdint>

#include "platform/key_buffer.h"
#include "platform/video.h"

namespace qx {

struct ViewerEngine;

inline constexpr int BlockRows = 70;  // the largest window: every row of the tallest screen
inline constexpr int TextAreaRows = 24;

struct ViewerState {
  bool lookupDue = false;
  bool searchDialogOpen = false;
  bool optionsActive = false;
  bool colorDialogActive = false;
  bool fileSelectionActive = false;
  bool pasteMarkActive = false;
  bool saveMarkActive = false;
  bool exitRequested = false;
  bool uninstallRequested = false;
  bool leaveImage = false;
  bool hotKeyPending = false;
  KeyCode currentKey = 0;
  int savedWindowTop = 0;
  std::array<Cell, std::size_t{BlockRows} * 80> blockBuffer{};
};

void RunViewer(ViewerEngine& engine);
// The first part of a run, up to the loop: the window, the entry, the saved text area.
void StartViewer(ViewerEngine& engine);
// Dispatches one key as the loop does, with the window move after it.
void DispatchKey(ViewerEngine& engine, KeyCode key);
KeyCode ReadEvent(ViewerEngine& engine);
bool CommandsAllowed(const ViewerEngine& engine);
bool ExitPrompt(ViewerEngine& engine);
void SaveTextArea(ViewerEngine& engine);
void RestoreTextArea(ViewerEngine& engine);
// Sets the hooks through which the document layer draws the window and reads events.
void InstallViewerHooks(ViewerEngine& engine);

}  // namespace qx
