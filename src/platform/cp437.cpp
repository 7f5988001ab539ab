/*
 * Converts text between five single-byte DOS code pages and Unicode, in both directions, with
 * UTF-8 as the outer form. The pages share the codes below 0x80 and differ in a 128-entry table
 * for the upper half, which ToUnicode indexes directly. FromUnicode has no table of its own: it
 * searches ToUnicode's results backwards, so the two directions cannot drift apart when a table
 * changes. ToUtf8 and FromUtf8 run one character at a time through these two and the UTF-8 encoder
 * and decoder; the Cp437 functions fix the page. Nothing here keeps state between calls.
 */
#include "platform/cp437.h"

#include <array>

namespace qx {
namespace {

// clang-format off
constexpr std::array<char16_t, 32> LowGlyphs = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

using HighHalf = std::array<char16_t, 128>;

// 0x80 to 0xFF of each code page, as the Unicode Consortium's mapping tables of the vendor give
// them (checked in the tests against the C library's converters).
constexpr HighHalf Cp437High = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0'};
// An entry's place is its code minus 0x80, so entries may be replaced but not moved. Plain single
// and double frames keep their codes from 437, while joints that mix the two give way to letters:
// 0xB5 is U+00C1 here and U+2561 there. The pilcrow and section sign at 0xF4 and 0xF5 also appear
// in LowGlyphs, which is why FromUnicode's search order matters.
constexpr HighHalf Cp850High = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00F8', u'\u00A3', u'\u00D8', u'\u00D7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u00AE', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u00C1', u'\u00C2', u'\u00C0',
    u'\u00A9', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u00A2', u'\u00A5', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u00E3', u'\u00C3',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u00A4',
    u'\u00F0', u'\u00D0', u'\u00CA', u'\u00CB', u'\u00C8', u'\u0131', u'\u00CD', u'\u00CE',
    u'\u00CF', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u00A6', u'\u00CC', u'\u2580',
    u'\u00D3', u'\u00DF', u'\u00D4', u'\u00D2', u'\u00F5', u'\u00D5', u'\u00B5', u'\u00FE',
    u'\u00DE', u'\u00DA', u'\u00DB', u'\u00D9', u'\u00FD', u'\u00DD', u'\u00AF', u'\u00B4',
    u'\u00AD', u'\u00B1', u'\u2017', u'\u00BE', u'\u00B6', u'\u00A7', u'\u00F7', u'\u00B8',
    u'\u00B0', u'\u00A8', u'\u00B7', u'\u00B9', u'\u00B3', u'\u00B2', u'\u25A0', u'\u00A0'};
// As in 850, the plain frames stay where 437 has them and the mixed joints become letters. Only
// the section sign, at 0xF5, repeats a glyph of the control codes; the pilcrow is still found at
// 0x14.
constexpr HighHalf Cp852High = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u016F', u'\u0107', u'\u00E7',
    u'\u0142', u'\u00EB', u'\u0150', u'\u0151', u'\u00EE', u'\u0179', u'\u00C4', u'\u0106',
    u'\u00C9', u'\u0139', u'\u013A', u'\u00F4', u'\u00F6', u'\u013D', u'\u013E', u'\u015A',
    u'\u015B', u'\u00D6', u'\u00DC', u'\u0164', u'\u0165', u'\u0141', u'\u00D7', u'\u010D',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u0104', u'\u0105', u'\u017D', u'\u017E',
    u'\u0118', u'\u0119', u'\u00AC', u'\u017A', u'\u010C', u'\u015F', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u00C1', u'\u00C2', u'\u011A',
    u'\u015E', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u017B', u'\u017C', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u0102', u'\u0103',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u00A4',
    u'\u0111', u'\u0110', u'\u010E', u'\u00CB', u'\u010F', u'\u0147', u'\u00CD', u'\u00CE',
    u'\u011B', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u0162', u'\u016E', u'\u2580',
    u'\u00D3', u'\u00DF', u'\u00D4', u'\u0143', u'\u0144', u'\u0148', u'\u0160', u'\u0161',
    u'\u0154', u'\u00DA', u'\u0155', u'\u0170', u'\u00FD', u'\u00DD', u'\u0163', u'\u00B4',
    u'\u00AD', u'\u02DD', u'\u02DB', u'\u02C7', u'\u02D8', u'\u00A7', u'\u00F7', u'\u00B8',
    u'\u00B0', u'\u00A8', u'\u02D9', u'\u0171', u'\u0158', u'\u0159', u'\u25A0', u'\u00A0'};
// Differs from 437 in three entries: 0x9B is U+00F8, 0x9D is U+00D8 and 0xAF is U+00A4.
constexpr HighHalf Cp865High = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00F8', u'\u00A3', u'\u00D8', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00A4',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0'};
// The frames and shades from 0xB0 to 0xDF are those of 437, and they split the small Cyrillic
// letters into two runs: U+0430 to U+043F at 0xA0 to 0xAF, then U+0440 to U+044F at 0xE0 to 0xEF.
// A single offset therefore cannot map the small letters.
constexpr HighHalf Cp866High = {
    u'\u0410', u'\u0411', u'\u0412', u'\u0413', u'\u0414', u'\u0415', u'\u0416', u'\u0417',
    u'\u0418', u'\u0419', u'\u041A', u'\u041B', u'\u041C', u'\u041D', u'\u041E', u'\u041F',
    u'\u0420', u'\u0421', u'\u0422', u'\u0423', u'\u0424', u'\u0425', u'\u0426', u'\u0427',
    u'\u0428', u'\u0429', u'\u042A', u'\u042B', u'\u042C', u'\u042D', u'\u042E', u'\u042F',
    u'\u0430', u'\u0431', u'\u0432', u'\u0433', u'\u0434', u'\u0435', u'\u0436', u'\u0437',
    u'\u0438', u'\u0439', u'\u043A', u'\u043B', u'\u043C', u'\u043D', u'\u043E', u'\u043F',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u0440', u'\u0441', u'\u0442', u'\u0443', u'\u0444', u'\u0445', u'\u0446', u'\u0447',
    u'\u0448', u'\u0449', u'\u044A', u'\u044B', u'\u044C', u'\u044D', u'\u044E', u'\u044F',
    u'\u0401', u'\u0451', u'\u0404', u'\u0454', u'\u0407', u'\u0457', u'\u040E', u'\u045E',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u2116', u'\u00A4', u'\u25A0', u'\u00A0'};
// clang-format on

constexpr char32_t House = U'\u2302';  // the glyph of 0x7F

// The reference is to a constant table, so it stays valid for the whole run. Cp437 leaves the
// switch to reach the final return, which also serves a value outside the enumeration.
const HighHalf& HighOf(CodePage page) {
  switch (page) {
    case CodePage::Cp850:
      return Cp850High;
    case CodePage::Cp852:
      return Cp852High;
    case CodePage::Cp865:
      return Cp865High;
    case CodePage::Cp866:
      return Cp866High;
    case CodePage::Cp437:
      break;
  }
  return Cp437High;
}

}  // namespace

// CodePageOfNumber inverts this by comparing its results, so each page needs a number of its own.
int CodePageNumber(CodePage page) {
  switch (page) {
    case CodePage::Cp850:
      return 850;
    case CodePage::Cp852:
      return 852;
    case CodePage::Cp865:
      return 865;
    case CodePage::Cp866:
      return 866;
    case CodePage::Cp437:
      break;
  }
  return 437;
}

// Only a page listed in CodePages can be found, so a new enumerator needs an entry there as well
// as a case above. An unsupported number such as 1252 gives no page, rather than falling back to
// 437.
std::optional<CodePage> CodePageOfNumber(int number) {
  for (const CodePage page : CodePages) {
    if (CodePageNumber(page) == number) return page;
  }
  return std::nullopt;
}

// Every byte has a result. The test for 0x7F must come before the one for 0x80, or the code would
// come out as the control character U+007F instead of its glyph. From 0x80 on the index is 0 to
// 127: 0x9B reads entry 27, which is U+00A2 in 437 and U+00F8 in 865.
char32_t ToUnicode(CodePage page, std::uint8_t code) {
  if (code < 0x20) return LowGlyphs[code];
  if (code == 0x7F) return House;
  if (code < 0x80) return code;
  return HighOf(page)[code - 0x80];
}

// Printable ASCII is the same in every page and returns at once. For the rest the highest matching
// code wins: U+00B6 gives 0xF4 in 850 but 0x14 in 437, so a result may lie below 0x20. Control
// characters, U+007F among them, match no glyph and give no code. A byte need not survive a round
// trip: 0x14 in 850 becomes U+00B6 and returns as 0xF4.
std::optional<std::uint8_t> FromUnicode(CodePage page, char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
  // The letters first: where a page has a sign among them that the PC also shows for a control
  // code (the pilcrow of 850), the letter is the character meant.
  for (int code = 0xFF; code > 0; --code) {
    if (code >= 0x20 && code < 0x7F) continue;  // a blank is never taken for NUL either
    if (ToUnicode(page, static_cast<std::uint8_t>(code)) == character) {
      return static_cast<std::uint8_t>(code);
    }
  }
  return std::nullopt;
}

// Control codes become their glyphs, so a line feed comes out as U+25D9 and does not break the
// line, and a NUL becomes a blank. The reserved size is a lower bound, as each code yields one to
// three bytes.
std::string ToUtf8(CodePage page, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    AppendUtf8(out, ToUnicode(page, static_cast<std::uint8_t>(c)));
  return out;
}

char32_t Cp437ToUnicode(std::uint8_t code) {
  return ToUnicode(CodePage::Cp437, code);
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t character) {
  return FromUnicode(CodePage::Cp437, character);
}

// The lead byte tells the length and each later byte carries six bits: U+2302 becomes E2 8C 82.
// The value is not checked, so it must be a valid code point and no surrogate. The table entries
// all lie below 0x10000 and never reach the four-byte branch.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  return ToUtf8(CodePage::Cp437, text);
}

std::string FromUtf8(CodePage page, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t consumed = 1;
    const char32_t character = DecodeUtf8(text, consumed);
    const auto code = FromUnicode(page, character);
    // Control characters of a name are no glyphs of it.
    out.push_back(code && character >= 0x20 ? static_cast<char>(*code) : '?');
    // DecodeUtf8 reports at least one byte consumed, so the loop always ends.
    text.remove_prefix(consumed);
  }
  return out;
}

std::string Utf8ToCp437(std::string_view text) {
  return FromUtf8(CodePage::Cp437, text);
}

// On failure the result is U+FFFD with one byte consumed, so decoding resumes at the very next
// byte and a good character after a broken one is not lost. Empty text also reports one byte, so a
// caller must test for it before removing the prefix, as FromUtf8 does.
char32_t DecodeUtf8(std::string_view text, std::size_t& consumed) {
  constexpr char32_t Replacement = U'\uFFFD';
  consumed = 1;
  if (text.empty()) return Replacement;
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return lead;
  int length = 0;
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
    // A continuation byte with no lead (0x80 to 0xBF) or a byte from 0xF8 up.
    return Replacement;
  }
  // Checked before the loop, which would otherwise read past the end of a sequence cut short.
  if (text.size() < static_cast<std::size_t>(length)) return Replacement;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return Replacement;
    // For E2 8C 82 the value grows from 0x2 to 0x8C and then to 0x2302.
    value = (value << 6) | (next & 0x3F);
  }
  // Indexed by length, the least value that needs that many bytes. Longer spellings are refused:
  // C1 BF would decode to 0x7F, below 0x80. The upper limit is needed too, since F4 90 80 80 would
  // give 0x110000.
  constexpr std::array<char32_t, 5> Smallest = {0, 0, 0x80, 0x800, 0x10000};
  if (value < Smallest[static_cast<std::size_t>(length)] || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return Replacement;
  }
  consumed = static_cast<std::size_t>(length);
  return value;
}

}  // namespace qx
