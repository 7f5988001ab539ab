#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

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
