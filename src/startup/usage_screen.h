// The list of command-line options, shown for -H or a question mark.
#pragma once

#include <array>
#include <string_view>

namespace qx {

struct Engine;

extern const std::array<std::string_view, 24> UsageText;

void ShowUsage(Engine& engine);

}  // namespace qx
