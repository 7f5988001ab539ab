// The two screens of start-up: the sign-on box of the resident start, and the list of
// command-line options shown for -H or a question mark.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qx {

struct Engine;

// 24 lines of 77 characters: what the usage screen shows, one line a row.
extern const std::array<std::string_view, 24> UsageText;
// The sign-on text for WriteFormatted, and its colour tables.
extern const std::string_view SignOnText;
extern const std::array<std::uint8_t, 7> SignOnColors;
extern const std::array<std::uint8_t, 7> SignOnMonoColors;

void ShowUsage(Engine& engine);
void ShowSignOn(Engine& engine);

}  // namespace qx
