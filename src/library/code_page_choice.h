// The code page a guide's text is shown, saved, pasted, dumped and exported in.
#pragma once

#include <string_view>

#include "platform/cp437.h"

namespace qx {

struct DialogEngine;

// The code page remembered for the guide at path (in QX.PLC); 437 when none is.
CodePage RememberedCodePage(DialogEngine& engine, std::string_view path);

// The code page of the guide at path for this run: the one given with -CP (in the settings),
// else the one remembered for it, else 437. With remember, a page given is kept for the guide
// beside its place, so that it need not be given again.
CodePage GuideCodePage(DialogEngine& engine, std::string_view path, bool remember);

// For the guide just opened in the viewer: GuideCodePage, remembered, into the settings. The
// screen shows the guide's text in it from then on.
void ChooseCodePage(DialogEngine& engine);

}  // namespace qx
