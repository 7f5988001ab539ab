// The viewer's session as a run of the program has it: prepared once per process, then run
// once by `qx -N`, or once per pop-up by a resident copy.
#pragma once

namespace qx {

struct DialogEngine;

// Once per process, before the first session: the keyboard test and every layer's hooks.
void PrepareSessions(DialogEngine& engine);
// The application's screen kept before a viewer runs over it: the screen's size and the
// application's cursor read, the cursor saved and hidden, the screen saved in the swap file
// as image 1, the colours applied.
void KeepApplicationScreen(DialogEngine& engine);
// One session: the screen taken and what is under the window kept in the swap file, the help
// file opened, the viewer run, and the screen given back as it was (or with the window left on
// it, after Leave Image).
void RunSession(DialogEngine& engine);

}  // namespace qx
