// Code page 437, the PC's character set, the other code pages a guide may be written in, and
// their Unicode counterparts. Control codes map to the glyphs the PC shows for them (the same in
// every code page), so text of any bytes can be displayed as characters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// The code pages a guide's text can be read in. The engine's own screens are code page 437.
enum class CodePage : std::uint8_t { Cp437, Cp850, Cp852, Cp865, Cp866 };
inline constexpr std::array<CodePage, 5> CodePages = {
    CodePage::Cp437, CodePage::Cp850, CodePage::Cp852, CodePage::Cp865, CodePage::Cp866};

int CodePageNumber(CodePage page);  // 437, 850, ...
std::optional<CodePage> CodePageOfNumber(int number);

char32_t ToUnicode(CodePage page, std::uint8_t code);
// The byte of the code page whose glyph is this character; nullopt for characters it lacks.
std::optional<std::uint8_t> FromUnicode(CodePage page, char32_t character);
// Text of the code page as UTF-8, every byte shown as its glyph.
std::string ToUtf8(CodePage page, std::string_view text);
// UTF-8 text in the code page: each character by its glyph, "?" where the page has none (and
// for control characters and malformed bytes).
std::string FromUtf8(CodePage page, std::string_view text);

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
