/*
 * Checks the decoder that turns an entry's line bytes into text items, by writing its whole output
 * as one readable string and comparing that with the expected one. Describe calls NextTextItem
 * over and over with one position that the decoder moves on, and both case tables go through the
 * same parameterised test. Lines cut inside a code have a table of their own, where the next
 * line's bytes follow the NUL, so that reading too far would show up in the result. HexDigitValue
 * and PlainText are checked directly.
 */
#include "document/entry_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

// A token stream written as text: characters as themselves, the rest in braces.
std::string Describe(const std::string& line) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(line.data()),
                                            line.size());
  std::string out;
  std::size_t position = 0;
  // The bound turns a decoder that never reaches End into a failed test instead of an endless
  // loop.
  for (int guard = 0; guard < 1000; ++guard) {
    const std::size_t before = position;
    const TextItem item = NextTextItem(bytes, position);
    switch (item.token) {
      case TextToken::End:
        EXPECT_EQ(position, before) << "End must not move the position";
        return out;
      case TextToken::Character:
        // Codes outside printable ASCII are written as numbers, so 0xB3 appears as {c179} and a
        // failure message stays readable.
        if (item.value >= 0x20 && item.value < 0x7F) {
          out.push_back(static_cast<char>(item.value));
        } else {
          out += "{c" + std::to_string(item.value) + "}";
        }
        break;
      case TextToken::BlankRun:
        out += "{run" + std::to_string(item.value) + "}";
        break;
      case TextToken::Attribute:
        out += "{attr" + std::to_string(item.value) + "}";
        break;
      case TextToken::Bold:
        out += "{B}";
        break;
      case TextToken::Normal:
        out += "{N}";
        break;
      case TextToken::Reverse:
        out += "{R}";
        break;
      case TextToken::Underline:
        out += "{U}";
        break;
    }
    // Reached for items other than End: one that left the position alone would be decoded again on
    // the next turn.
    EXPECT_GT(position, before) << "every item must consume input";
  }
  ADD_FAILURE() << "the decoder did not reach the end";
  return out;
}

// The name becomes part of the test's name, so it has to be unique in its table and made of
// letters, digits and underscores.
struct DecodeCase {
  const char* name;
  std::string line;
  std::string expected;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// case.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class EntryTextDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(EntryTextDecode, YieldsTheItemsOfTheFormat) {
  EXPECT_EQ(Describe(GetParam().line), GetParam().expected);
}

// Lines with a NUL inside are built with an explicit length, since a string made from the bare
// literal would end at that NUL.
const DecodeCase DecodeCases[] = {
    {"plain", "abc", "abc"},
    {"stops_at_nul", std::string("ab\0cd", 5), "ab"},
    {"blank_run", "a\xFF\x05z", "a{run5}z"},
    // The line's NUL is never a count: the run and the line end there.
    {"blank_run_cut_by_nul", std::string("a\xFF\0z", 4), "a"},
    {"blank_run_without_count", "a\xFF", "a"},
    {"attribute_upper", "^A1Fx", "{attr31}x"},
    {"attribute_lower_digits", "^a4fx", "{attr79}x"},
    {"character_code", "^C41", "A"},
    {"character_code_lower", "^cb3", "{c179}"},
    {"bold_normal_reverse_underline", "^Bb^N^Rr^Uu", "{B}b{N}{R}r{U}u"},
    {"lower_case_styles", "^b^n^r^u", "{B}{N}{R}{U}"},
    {"double_caret", "^^", "^"},
    {"caret_other_letter", "^Xy^z", "Xyz"},
    {"caret_before_blank_run", "^\xFF\x03.", "{run3}."},
    {"caret_at_end", "ab^", "ab"},
    {"caret_before_nul", std::string("ab^\0c", 5), "ab"},
    // Digits outside 0-9 and A-F count as (byte - 0x30); the value is taken modulo 256.
    {"malformed_digits_g", "^AG0", "{attr112}"},  // 16 * 23 = 368, modulo 256
    {"malformed_digits_low", "^A!!", "{attr1}"},  // 16 * -15 - 15 = -255, modulo 256
    {"attribute_cut_by_end", "x^A1", "x"},
    {"attribute_cut_by_nul", std::string("x^A1\0F", 6), "x"},
    {"character_cut_by_end", "x^C", "x"},
    {"high_characters", "\xC4\xB3\x7F", "{c196}{c179}{c127}"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EntryTextDecode, testing::ValuesIn(DecodeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Lines cut short inside a code, each followed by the next line's bytes, as they lie in an
// entry: the decoding ends at the line's NUL and never shows the next line.
const DecodeCase CutLines[] = {
    {"run_count_missing", std::string("a\xFF\x05\xFF\0NEXT", 9), "a{run5}"},
    {"run_marker_at_nul", std::string("ab\xFF\0NEXT", 8), "ab"},
    {"caret", std::string("ab^\0NEXT", 8), "ab"},
    {"caret_c_one_digit", std::string("ab^C4\0NEXT", 10), "ab"},
    {"caret_c_no_digit", std::string("ab^C\0NEXT", 9), "ab"},
    {"caret_a_one_digit", std::string("ab^A1\0NEXT", 10), "ab"},
    {"caret_a_no_digit", std::string("ab^A\0NEXT", 9), "ab"},
    {"caret_then_run_marker", std::string("ab^\xFF\0NEXT", 9), "ab"},
};

INSTANTIATE_TEST_SUITE_P(CutShort, EntryTextDecode, testing::ValuesIn(CutLines),
                         [](const auto& test) { return std::string(test.param.name); });

// Letters past F are not refused: 'G' is 0x47, so it counts as 0x47 - 0x30 = 23, and '!' (0x21)
// gives -15.
TEST(HexDigitValue, FollowsTheFormatsLenientRule) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('A'), 10);
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('G'), 'G' - 0x30);
  EXPECT_EQ(HexDigitValue('!'), '!' - 0x30);
}

TEST(PlainText, ExpandsBlankRunsAndDropsSequences) {
  // The run of 4 becomes four blanks, the bold and attribute codes vanish, and the doubled caret
  // leaves one.
  const std::string line = "^BKey^B\xFF\x04^A1Fvalue^^";
  EXPECT_EQ(PlainText({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}),
            "Key    value^");
}

}  // namespace
}  // namespace qx
