#include "screen/settings.h"

#include "screen/screen_engine.h"

namespace qx {

void ReadSettingsEnvironment(ScreenEngine& engine) {
  const PlatformTraits& traits = engine.platform.traits;
  std::string directory = engine.directories.qxIniValue;
  if (directory.empty()) {
    const std::string config = engine.platform.environment.ConfigHome();
    directory = config.empty() ? engine.directories.programDirectory : config + "quexa";
    if (!config.empty()) engine.platform.environment.MakePrivateDirectory(directory);
  }
  if (!directory.empty() && directory.back() != traits.separator)
    directory.push_back(traits.separator);
  engine.directories.settingsDirectory = directory;
}

std::string SettingsPath(const ScreenEngine& engine, std::string_view name) {
  return engine.directories.settingsDirectory + std::string(name);
}

}  // namespace qx
