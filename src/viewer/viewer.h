// The viewer: the loop that reads one event at a time and dispatches it through the one
// table of key codes, and how it ends.
#pragma once

#include "platform/key_buffer.h"

namespace qx {

struct ViewerEngine;

void RunViewer(ViewerEngine& engine);
// The first part of a run, up to the loop: the window, the entry, the saved text area.
void StartViewer(ViewerEngine& engine);
// Dispatches one key as the loop does, with the window move after it.
void DispatchKey(ViewerEngine& engine, KeyCode key);
bool ExitPrompt(ViewerEngine& engine);
// Sets the hooks through which the document layer draws the window and reads events; once.
void InstallViewerHooks(ViewerEngine& engine);

}  // namespace qx
