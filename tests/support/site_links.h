// Reading the pages of an export back in tests: the texts between markers, found by plain
// search (a regular expression recurses per character and overflows on a large page).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx::test {

// Every text that stands between open and the next close.
inline std::vector<std::string> Between(std::string_view text, std::string_view open,
                                        std::string_view close) {
  std::vector<std::string> found;
  for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at)) {
    at += open.size();
    const std::size_t end = text.find(close, at);
    if (end == std::string_view::npos) break;
    found.emplace_back(text.substr(at, end - at));
    at = end + close.size();
  }
  return found;
}

// "e" and digits, then the extension: a page name of the export's making.
inline bool IsPageName(std::string_view name, std::string_view extension) {
  if (!name.starts_with('e') || !name.ends_with(extension)) return false;
  const std::string_view digits = name.substr(1, name.size() - 1 - extension.size());
  if (digits.empty()) return false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace qx::test
