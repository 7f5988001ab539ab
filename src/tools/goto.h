// qx --goto PLACE: the guide the place is in, and the place found there before anything is
// drawn, so that the viewer starts by walking to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx {

struct DialogEngine;

// The place text once its guide is chosen. A leading "FILE:" (a --find line pasted) is dropped
// when FILE is the guide given with -F (as given, or its file name); without -F, when it names
// a guide of the library, which becomes the help file to open (settings.helpFileName), or the
// guide the viewer would open anyway.
std::string ChooseGotoGuide(DialogEngine& engine, std::string_view place, bool fileGiven,
                            std::string_view fileArgument);

// Finds the place in the help file at engine.helpFile.path and sets the walk the viewer starts
// with; the message (for standard error) when the file or the place is not there.
std::optional<std::string> PrepareGoto(DialogEngine& engine, std::string_view place);

}  // namespace qx
