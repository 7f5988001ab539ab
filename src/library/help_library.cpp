#include "library/help_library.h"

#include "engine.h"

namespace qx {

std::string BundledGuidePath(const Engine& engine) {
  const PlatformTraits& traits = engine.platform.traits;
  return engine.startup.programDirectory + (traits.upperCaseNames ? "QUEXA" : "quexa") +
         std::string(traits.helpExtension);
}

void LoadHelpFileList(Engine& engine) {
  engine.settings.helpFileName = BundledGuidePath(engine);
}

}  // namespace qx
