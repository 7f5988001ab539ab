// The settings file that keeps the user's choices between runs.
#pragma once

namespace qx {

struct Engine;

// Reads the settings file into the settings. It is not kept yet: the built-in defaults stand.
void LoadSettings(Engine& engine);

}  // namespace qx
