#include "options/settings_file.h"

#include "engine.h"

namespace qx {

void LoadSettings(Engine& /*engine*/) {}

}  // namespace qx
