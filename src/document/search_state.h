// What the text search and Auto-Lookup look for, and how far the last search got.
#pragma once

#include <array>
#include <cstdint>

namespace qx {

inline constexpr std::size_t SearchTextSize = 66;
inline constexpr std::size_t SearchFieldWidth = 60;
inline constexpr std::size_t LookupTextLimit = 61;  // what -N "text" may set

// Which matches count: lines of short entries with the text at position 0 or 1, at position 2
// or later, or lines of long entries with the text anywhere.
enum class SearchPhase : std::uint8_t { KeywordPhase, TextPhase, LongPhase };

struct SearchState {
  std::array<char, SearchTextSize> searchText{};  // NUL-terminated, lower case
  bool searchAll = false;
  SearchPhase searchPhase = SearchPhase::KeywordPhase;
  int wantedMatch = 0;
  int matchCount = 0;
  // Find Next goes on from the last match instead of walking again; the same results.
  bool resumeFindNext = true;
};

}  // namespace qx
