// The plain-text source of a help file (see tools/README.md) compiled with the builder.
#pragma once

#include <string_view>

#include "tools/guide_builder.h"

namespace qx::build {

// sourceName only labels error messages ("name:line: message").
BuildResult CompileGuideSource(std::string_view source, std::string_view sourceName);

}  // namespace qx::build
