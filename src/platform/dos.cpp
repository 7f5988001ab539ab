/*
 * Packs calendar values into DOS words, matches wildcard patterns and shortens names to 8.3. An
 * alias is computed from the bytes of the name alone, so no table is kept and calls may come in
 * any order. The hash cannot be reversed: finding the name behind an alias means computing the
 * aliases of candidate names and comparing.
 */
#include "platform/dos.h"

#include <algorithm>

#include "platform/ascii.h"

namespace qx {

DosDateTime PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  const int years = std::clamp(year - 1980, 0, 127);
  DosDateTime packed;
  // 20 May 1993 packs as 13 << 9 | 5 << 5 | 20 = 0x1AB4. Month and day are masked, not clamped, so
  // month 16 becomes 0.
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
      // On a mismatch the latest star takes one more character and the pattern after it is tried
      // again: "*.TXT" on "A.B.TXT" fails at "B", then matches from the second dot.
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

namespace {

constexpr std::size_t StemLimit = 8;
constexpr std::size_t ExtensionLimit = 3;
constexpr std::size_t AliasDigits = 7;

// FNV-1a: the same alias for the same name on every run and machine.
std::uint32_t NameHash(std::string_view name) {
  std::uint32_t hash = 2166136261U;
  for (const char c : name) {
    // The cast stops bytes from 0x80 up being sign-extended where char is signed, which would
    // change the alias.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619U;
  }
  return hash;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool FitsShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  return !stem.empty() && stem.size() <= StemLimit && extension.size() <= ExtensionLimit &&
         extension.find('.') == std::string_view::npos;
}

std::string ShortNameFor(std::string_view name) {
  if (FitsShortName(name)) return std::string(name);
  constexpr std::string_view Digits = "0123456789ABCDEF";
  std::string alias = "~";
  const std::uint32_t hash = NameHash(name);
  // Highest digit first; the hash's top four bits are dropped, so 0x12345678 gives "~2345678".
  for (std::size_t i = AliasDigits; i-- > 0;) {
    alias.push_back(Digits[(hash >> (4 * i)) & 0x0F]);
  }
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) {
    const std::string_view extension = name.substr(dot + 1, ExtensionLimit);
    if (extension.find('.') == std::string_view::npos) {
      alias.push_back('.');
      alias.append(extension);
    }
  }
  return alias;
}

// Checks the shape only: a real file named "~0000000" passes too.
bool IsShortAlias(std::string_view name) {
  if (name.size() < 1 + AliasDigits || name[0] != '~') return false;
  for (std::size_t i = 1; i <= AliasDigits; ++i) {
    if (!IsHexDigit(name[i])) return false;
  }
  const std::string_view rest = name.substr(1 + AliasDigits);
  return rest.empty() || (rest[0] == '.' && rest.size() <= 1 + ExtensionLimit);
}

}  // namespace qx
