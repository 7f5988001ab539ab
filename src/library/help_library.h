// Which help file the engine shows when none is named on the command line.
#pragma once

#include <string>

namespace qx {

struct Engine;

// The guide that comes with the program, in the program's directory.
std::string BundledGuidePath(const Engine& engine);

// Chooses the default help file into settings.helpFileName. The list of the user's help
// files is not kept yet, so the choice is the bundled guide.
void LoadHelpFileList(Engine& engine);

}  // namespace qx
