// Code page 437, the PC's character set, and its Unicode counterparts. Control codes map to
// the glyphs the PC shows for them, so text of any bytes can be displayed as characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

char32_t Cp437ToUnicode(std::uint8_t code);
// The code page 437 byte whose glyph is this character; nullopt for characters it lacks.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

void AppendUtf8(std::string& out, char32_t character);
// Code page 437 text as UTF-8, every byte shown as its glyph.
std::string Cp437ToUtf8(std::string_view text);

// UTF-8 text shown in code page 437: each character by its glyph, "?" where the code page has
// none (and for malformed bytes).
std::string Utf8ToCp437(std::string_view text);

// Decodes one UTF-8 character at the start of text; consumed is the number of bytes used
// (at least 1, so a caller always makes progress). Malformed input gives U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& consumed);

}  // namespace qx
