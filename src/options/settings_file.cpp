#include "options/settings_file.h"

#include "engine.h"

namespace qx {

void ReadSettingsEnvironment(Engine& engine) {
  const PlatformTraits& traits = engine.platform.traits;
  std::string directory = engine.startup.qxIniValue;
  if (directory.empty()) {
    const std::string config = engine.platform.environment.ConfigHome();
    directory = config.empty() ? engine.startup.programDirectory : config + "quexa";
    if (!config.empty()) engine.platform.environment.MakePrivateDirectory(directory);
  }
  if (!directory.empty() && directory.back() != traits.separator)
    directory.push_back(traits.separator);
  engine.startup.settingsDirectory = directory;
}

std::string SettingsPath(const Engine& engine, std::string_view name) {
  return engine.startup.settingsDirectory + std::string(name);
}

void LoadSettings(Engine& /*engine*/) {}

}  // namespace qx
