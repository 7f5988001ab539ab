#include "tools/output.h"

#include <array>
#include <cstdint>

#include "document/entry_text.h"
#include "platform/cp437.h"

namespace qx {
namespace {

// The length of the well-formed UTF-8 sequence at the start of text; 0 when it is malformed.
std::size_t SequenceLength(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr std::array<char32_t, 5> Least = {0, 0, 0x80, 0x800, 0x10000};
  if (value < Least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string SafeText(std::string_view utf8) {
  std::string safe;
  while (!utf8.empty()) {
    const std::size_t length = SequenceLength(utf8);
    const auto byte = static_cast<std::uint8_t>(utf8[0]);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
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
