/*
 * Settles which directory holds the engine's own files and builds file paths from it, so
 * ReadSettingsEnvironment has to run before SettingsPath is of use.
 */
#include "screen/settings.h"

#include "screen/screen_engine.h"

namespace qx {

bool ReadSettingsEnvironment(ScreenEngine& engine) {
  const PlatformTraits& traits = engine.platform.traits;
  Environment& environment = engine.platform.environment;
  std::string directory = engine.directories.qxIniValue;
  bool usable = true;
  if (!directory.empty()) {
    // A directory that QXINI names is made as the default one is, private to the user.
    usable = environment.MakePrivateDirectory(directory);
  } else {
    const std::string config = environment.ConfigHome();
    directory = config.empty() ? engine.directories.programDirectory : config + "quexa";
    // The outcome is not reported: only a directory named by QXINI can make the result false.
    if (!config.empty()) environment.MakePrivateDirectory(directory);
  }
  // An empty name stays empty; a separator alone would name the root directory.
  if (!directory.empty() && directory.back() != traits.separator)
    directory.push_back(traits.separator);
  engine.directories.settingsDirectory = directory;
  return usable;
}

std::string SettingsPath(const ScreenEngine& engine, std::string_view name) {
  return engine.directories.settingsDirectory + std::string(name);
}

}  // namespace qx
