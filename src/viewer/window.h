// The viewer's window on the screen: its text area saved and put back, the move by a row, and
// the one reader of events every modal wait of the viewer and its dialogs uses.
#pragma once

#include "platform/key_buffer.h"

namespace qx {

struct ViewerEngine;

// The text area of the window (below its title and menu rows) copied to the block buffer, and
// back onto the screen.
void SaveTextArea(ViewerEngine& engine);
void RestoreTextArea(ViewerEngine& engine);
// Text rows of the window: full screen or the half window.
int TextRowsFor(const ViewerEngine& engine, bool fullScreen);
// Moves the whole window up (-1) or down (+1) by a row, uncovering the screen beneath; false
// when it already touches that edge.
bool MoveWindowBy(ViewerEngine& engine, int direction);
// The next event: a key, or Esc while the hot key asks the pop-up to end, so that every modal
// wait ends as Esc ends it and the loop then ends the viewer.
KeyCode ReadEvent(ViewerEngine& engine);

}  // namespace qx
