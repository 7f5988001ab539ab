// The code page a guide's text is shown, saved and pasted in.
#pragma once

namespace qx {

struct DialogEngine;

// For the guide just opened: the code page given with -CP, which is then remembered for the
// guide beside its place; else the one remembered for it; else 437. The screen shows the
// guide's text in it from then on.
void ChooseCodePage(DialogEngine& engine);

}  // namespace qx
