#include "platform/dos.h"

#include <algorithm>

#include "platform/ascii.h"

namespace qx {

DosDateTime PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  const int years = std::clamp(year - 1980, 0, 127);
  DosDateTime packed;
  packed.date = static_cast<std::uint16_t>((years << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
  packed.time = static_cast<std::uint16_t>(((hour & 0x1F) << 11) | ((minute & 0x3F) << 5) |
                                           ((second / 2) & 0x1F));
  return packed;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  // Iterative glob with one backtrack point: linear in practice, never recursive.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

}  // namespace qx
