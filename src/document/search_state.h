// What the text search and Auto-Lookup look for.
#pragma once

#include <array>

namespace qx {

inline constexpr std::size_t SearchTextSize = 66;
inline constexpr std::size_t LookupTextLimit = 61;  // what -N "text" may set

struct SearchState {
  std::array<char, SearchTextSize> searchText{};  // NUL-terminated, lower case
};

}  // namespace qx
