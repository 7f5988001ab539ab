// The formatted-text writer of the sign-on screen: plain text with backtick codes for colours,
// line breaks, margins, fills and repeats, written at the pen of the text screen.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace qx {

struct Engine;

inline constexpr char CodeMark = '`';

// Column and row of each position code, in the order met.
using PositionList = std::vector<std::pair<int, int>>;

// Writes text (up to its end or a NUL) with the colour table for the colour codes; positions,
// when given, receives the places of the position codes.
void WriteFormatted(Engine& engine, std::string_view text, std::span<const std::uint8_t> colors,
                    PositionList* positions = nullptr);
// Each line on its own row from the pen's column, in the current attribute, as it stands.
void WriteLines(Engine& engine, std::span<const std::string_view> lines);

}  // namespace qx
