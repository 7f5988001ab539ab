// The encoding of entry lines: characters, runs of blanks and caret sequences for colours and
// styles. Drawing, searching, saving and pasting all read lines through this one decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace qx {

enum class TextToken : std::uint8_t {
  End,        // the line's NUL, the end of the bytes, or a sequence cut short by either
  Character,  // value: the character code
  BlankRun,   // value: the number of blanks (0 to 255)
  Attribute,  // value: the colour attribute
  Bold,       // toggles
  Normal,
  Reverse,    // toggles
  Underline,  // toggles
};

struct TextItem {
  TextToken token = TextToken::End;
  std::uint8_t value = 0;
};

inline constexpr std::uint8_t BlankRunMarker = 0xFF;

// Reads the item at position in a decoded line and moves position behind it. At End the
// position stays, so repeated calls keep returning End. No byte outside line is read.
TextItem NextTextItem(std::span<const std::uint8_t> line, std::size_t& position);

// The value of one hex digit as the format defines it: A-F and a-f are 10 to 15, every other
// byte counts as (byte - 0x30), so malformed digits still yield a value.
int HexDigitValue(std::uint8_t digit);

// The characters of a decoded line with blank runs expanded and sequences removed.
std::string PlainText(std::span<const std::uint8_t> line);

// A line, title, item or Related Topic (decoded bytes) as a part of a written place names it,
// as the viewer shows it: styles and control codes (below 0x20) dropped, the characters of the
// guide's code page in UTF-8, blanks trimmed at both ends. Places are written and resolved
// through this one function, so that what one writes the other finds.
std::string PartText(CodePage page, std::span<const std::uint8_t> decoded);
std::string PartText(CodePage page, std::string_view decoded);

}  // namespace qx
