// The screen laid out again after it changed its size: the geometry read again, the window
// placed anew, and the window with whatever is open over it drawn afresh.
#pragma once

namespace qx {

struct ViewerEngine;

// The window's height for full screen or the half window, its top row kept inside the screen.
void PlaceWindow(ViewerEngine& engine);
void LayOutAnew(ViewerEngine& engine);

}  // namespace qx
