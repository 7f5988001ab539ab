#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

namespace qx {
namespace {

// The C library's converter of a code page: its UTF-8 for one byte, empty when it has none.
std::string LibraryUtf8(int number, std::uint8_t byte) {
  const std::string name = "IBM" + std::to_string(number);
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  char in = static_cast<char>(byte);
  char* inAt = &in;
  std::size_t inLeft = 1;
  std::array<char, 8> out{};
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return {};
  return std::string(out.data(), out.size() - outLeft);
}

TEST(CodePages, HighHalvesAgreeWithTheLibrarysConverters) {
  for (const CodePage page : CodePages) {
    for (int code = 0x80; code < 0x100; ++code) {
      std::string ours;
      AppendUtf8(ours, ToUnicode(page, static_cast<std::uint8_t>(code)));
      EXPECT_EQ(ours, LibraryUtf8(CodePageNumber(page), static_cast<std::uint8_t>(code)))
          << CodePageNumber(page) << " byte " << code;
    }
  }
}

TEST(CodePages, AgreeWithCodePage437BelowTheHighHalf) {
  for (const CodePage page : CodePages) {
    for (int code = 0; code < 0x80; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      EXPECT_EQ(ToUnicode(page, byte), Cp437ToUnicode(byte)) << CodePageNumber(page) << " " << code;
    }
  }
}

// Each byte is its own character and maps back to itself. The PC shows the same glyph for a
// control code as for a sign some pages have among their letters (the pilcrow and section sign
// of 850 and 852), and a NUL as a blank; those characters map back to the letter or the blank.
TEST(CodePages, EachTableIsABijectionOntoItsCharacters) {
  for (const CodePage page : CodePages) {
    std::set<char32_t> seen;
    for (int code = 0xFF; code > 0; --code) {
      const auto byte = static_cast<std::uint8_t>(code);
      const char32_t glyph = ToUnicode(page, byte);
      EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F) << "control character for byte " << code;
      const bool shared = !seen.insert(glyph).second;
      const auto back = FromUnicode(page, glyph);
      ASSERT_TRUE(back) << CodePageNumber(page) << " " << code;
      if (shared) {
        EXPECT_LT(code, 0x20) << "only a control code shares its glyph";
        EXPECT_GE(*back, 0x80) << "the letter is meant";
        EXPECT_EQ(ToUnicode(page, *back), glyph);
      } else {
        EXPECT_EQ(*back, code) << CodePageNumber(page);
      }
    }
    EXPECT_GE(seen.size(), 253u) << CodePageNumber(page);
    EXPECT_EQ(FromUnicode(page, U' '), 0x20) << "a blank never becomes NUL";
  }
}

TEST(CodePages, NumbersNameThemAndNoOther) {
  for (const CodePage page : CodePages)
    EXPECT_EQ(CodePageOfNumber(CodePageNumber(page)), page);
  for (const int number : {0, 436, 860, 1252, -865})
    EXPECT_FALSE(CodePageOfNumber(number));
}

TEST(CodePages, LettersWhereCodePage437HasOthers) {
  struct Case {
    CodePage page;
    std::string_view bytes;
    std::string_view utf8;
  };
  const Case cases[] = {
      {CodePage::Cp437, "\x9B\x9D", "\u00A2\u00A5"},
      {CodePage::Cp865, "\x9B\x9D\x86", "\u00F8\u00D8\u00E5"},
      {CodePage::Cp850, "\xC7\xB6\xCD", "\u00C3\u00C2\u2550"},
      {CodePage::Cp852, "\xA5\xC9", "\u0105\u2554"},
      {CodePage::Cp866, "\x8F\xE0\xBA", "\u041F\u0440\u2551"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToUtf8(c.page, c.bytes), c.utf8) << CodePageNumber(c.page);
}

TEST(Cp437, EveryByteHasAVisibleGlyphAndMapsBack) {
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F) << "control character for byte " << code;
    const auto back = UnicodeToCp437(glyph);
    ASSERT_TRUE(back) << code;
    EXPECT_EQ(*back, code);
  }
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20) << "a blank never becomes NUL";
}

TEST(Cp437, KnownGlyphs) {
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x1B), U'\u2190');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0x9B), U'\u00A2');
  EXPECT_EQ(Cp437ToUnicode(0xC9), U'\u2554');
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');
  EXPECT_FALSE(UnicodeToCp437(U'\u20AC'));
  EXPECT_EQ(Cp437ToUtf8("a\x1b\xC4"), "a\u2190\u2500");
}

TEST(Utf8, DecodesAndRejectsMalformedInput) {
  struct Case {
    std::string_view bytes;
    char32_t expected;
    std::size_t consumed;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x94\x80x", U'\u2500', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC3", U'\uFFFD', 1},          // cut short
      {"\xC0\xAF", U'\uFFFD', 1},      // overlong
      {"\xED\xA0\x80", U'\uFFFD', 1},  // surrogate
      {"\x80", U'\uFFFD', 1},          // stray continuation
      {"\xE2\x28\xA1", U'\uFFFD', 1},  // bad continuation
  };
  for (const auto& c : cases) {
    std::size_t consumed = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, consumed), c.expected);
    EXPECT_EQ(consumed, c.consumed);
  }
  std::string out;
  AppendUtf8(out, U'\U0001F600');
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

// Names from a UTF-8 file system on the code page 437 screen.
TEST(Cp437, Utf8NamesShowTheirGlyphsOrAQuestionMark) {
  struct Case {
    const char* utf8;
    const char* shown;
  };
  const Case cases[] = {
      {"plain.ng", "plain.ng"},
      {"caf\xc3\xa9.ng", "caf\x82.ng"},  // é is in the code page
      {"\xe2\x82\xac.ng", "?.ng"},       // the euro sign is not
      {"a\xff"
       "b",
       "a?b"},                                   // a byte that is no UTF-8
      {"tab\there", "tab?here"},                 // a control character is no glyph of a name
      {"\xe2\x95\x94\xe2\x95\x90", "\xC9\xCD"},  // box drawing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.shown) << c.utf8;
  }
}

}  // namespace
}  // namespace qx
