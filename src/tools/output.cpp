/*
 * Prepares text for output: SafeText works character by character on UTF-8, JsonString byte by
 * byte, and LineText starts from code page bytes.
 */
#include "tools/output.h"

#include <cstdint>

#include "document/entry_text.h"
#include "platform/cp437.h"

namespace qx {
std::string SafeText(std::string_view utf8) {
  std::string safe;
  while (!utf8.empty()) {
    std::size_t length = 0;
    const char32_t character = DecodeUtf8(utf8, length);
    // A real U+FFFD takes three bytes in UTF-8, so a length of 1 marks a failed decode.
    const bool malformed = character == U'\uFFFD' && length == 1;
    if (malformed || character < 0x20 || character == 0x7F) {
      safe.push_back('?');
      utf8.remove_prefix(1);
      continue;
    }
    safe.append(utf8.substr(0, length));
    utf8.remove_prefix(length);
  }
  return safe;
}

std::string JsonString(std::string_view utf8) {
  std::string json = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '"' || c == '\\') {
      json.push_back('\\');
      json.push_back(c);
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr std::string_view Hex = "0123456789abcdef";
      json += "\\u00";
      json.push_back(Hex[byte >> 4]);
      json.push_back(Hex[byte & 0x0F]);
    } else {
      json.push_back(c);
    }
  }
  json.push_back('"');
  return json;
}

std::string LineText(CodePage page, std::string_view decoded) {
  return ToUtf8(page, PlainText(std::span(reinterpret_cast<const std::uint8_t*>(decoded.data()),
                                          decoded.size())));
}

}  // namespace qx
