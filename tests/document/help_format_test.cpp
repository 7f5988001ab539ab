/*
 * Checks the lowest layer of the help file format: recognising a file, parsing the file and record
 * headers, reading numbers and strings with bounds, and computing offsets inside records. Inputs
 * are mostly small byte vectors made by hand, with a few real guides beside them. Bytes stored in
 * records are XORed with 0x1A, so a test either encodes its input first or uses the readers that
 * decode as they go.
 */
#include "document/help_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/record_walk.h"

namespace qx {
namespace {

// Makes the least that can pass for a help file: two magic bytes, zeros, and the encoded type of
// the first record just behind the header. The size must be at least 2, as the magic is written
// unchecked.
std::vector<std::uint8_t> Header(const char* magic, int firstRecordType, std::size_t size = 379) {
  std::vector<std::uint8_t> bytes(size, 0);
  bytes[0] = static_cast<std::uint8_t>(magic[0]);
  bytes[1] = static_cast<std::uint8_t>(magic[1]);
  if (size > HelpHeaderSize)
    bytes[HelpHeaderSize] = static_cast<std::uint8_t>(firstRecordType ^ 0x1A);
  return bytes;
}

TEST(IsHelpFile, RecognisesMagicAndFirstRecordType) {
  struct Case {
    const char* magic;
    int type;
    std::size_t size;
    bool expected;
  };
  // A size of 378 holds the header but not the type byte behind it, so 379 is the smallest
  // accepted. Types above 2 are refused, and so is the magic in lower case.
  const Case cases[] = {
      {"NG", 0, 379, true},  {"NG", 1, 379, true},     {"NG", 2, 379, true},  {"QX", 2, 400, true},
      {"NG", 3, 379, false}, {"NG", 0xFF, 379, false}, {"ng", 0, 379, false}, {"XQ", 0, 379, false},
      {"NG", 0, 378, false}, {"NG", 0, 2, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsHelpFile(Header(c.magic, c.type, c.size)), c.expected)
        << c.magic << " type " << c.type << " size " << c.size;
  }
}

TEST(IsHelpFile, AcceptsEveryRealGuide) {
  for (const char* name : {"areacode.ng", "cl5ie101.ng", "dos-dk.ng", "perl.ng", "sbguide.ng"}) {
    const auto bytes = test::ReadAll(std::string(QX_REAL_GUIDES) + "/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(IsHelpFile(bytes)) << name;
  }
}

TEST(ParseHelpHeader, TakesATitleThatFillsItsWholeField) {
  // This guide's title uses all 40 bytes and has no terminating NUL.
  const auto bytes = test::ReadAll(std::string(QX_REAL_GUIDES) + "/sbguide.ng");
  const HelpHeader header = ParseHelpHeader(bytes);
  // Making a string from data() needs a NUL behind the 40 characters, which the parser has to
  // supply because the file has none.
  EXPECT_EQ(std::string(header.title.data()), "AdLib and Sound Blaster reference guide.");
  EXPECT_EQ(header.menuCount, 3);
  EXPECT_EQ(header.magic[0], 'N');
}

TEST(ParseHelpHeader, ReadsMissingBytesAsZero) {
  // Only ten bytes: the menu count at offset 6 and the first two letters of the title at 8 are
  // there, the rest is not.
  std::vector<std::uint8_t> bytes = {'N', 'G', 0, 0, 0, 0, 7, 0, 'T', 'i'};
  const HelpHeader header = ParseHelpHeader(bytes);
  EXPECT_EQ(header.menuCount, 7);
  EXPECT_EQ(std::string(header.title.data()), "Ti");
  EXPECT_EQ(header.credits[4][0], '\0');
}

TEST(RecordHeader, DecodesEveryFieldLittleEndian) {
  std::vector<std::uint8_t> raw = {1,    0,    0x34, 0x12, 3,    0,    8,    0,   5,
                                   0,    0x78, 0x56, 0x34, 0x12, 2,    0,    4,   0,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x20, 0x30, 0x40};
  // XOR with the same value undoes itself, so DecodeBlock must give back the plain bytes listed
  // above.
  for (auto& b : raw)
    b ^= RecordXor;  // as stored
  DecodeBlock(raw);
  const auto header = ParseRecordHeader(raw);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->recordType, 1);
  EXPECT_EQ(header->dataSize, 0x1234);
  EXPECT_EQ(header->lineCount, 3);
  EXPECT_EQ(header->seeAlsoOffset, 8);
  EXPECT_EQ(header->parentLine, 5);
  EXPECT_EQ(header->parentOffset, 0x12345678U);
  EXPECT_EQ(header->parentMenu, 2);
  EXPECT_EQ(header->parentItem, 4);
  EXPECT_EQ(header->previousOffset, NoLink);
  EXPECT_EQ(header->nextOffset, 0x40302010U);
  // The header is exactly 26 bytes; one less must give no value rather than a partly filled
  // header.
  raw.pop_back();
  EXPECT_FALSE(ParseRecordHeader(raw)) << "25 bytes are not a record header";
}

TEST(Primitives, NeverReadPastTheBytesGiven) {
  const std::vector<std::uint8_t> bytes = {0x1B, 0x1A, 0x1A, 0x1A, 'a', 'b'};
  // The stored readers remove the XOR: 0x1B ^ 0x1A = 1 and 0x1A ^ 0x1A = 0. U16At takes the bytes
  // as they are.
  EXPECT_EQ(StoredU16At(bytes, 0), 1);
  EXPECT_EQ(StoredU32At(bytes, 0), 1U);
  EXPECT_EQ(U16At(bytes, 4), 0x6261);
  EXPECT_FALSE(U16At(bytes, 5));
  // Four bytes from offset 3 would end at 7, one past the six given.
  EXPECT_FALSE(U32At(bytes, 3));
  EXPECT_FALSE(U16At(bytes, 100));
  EXPECT_EQ(StringAt(bytes, 4), "ab") << "a string cut by the end stops there";
  EXPECT_EQ(StringAt(bytes, 6), "");
  EXPECT_FALSE(ShortEntryItemAt(bytes, 0));
}

TEST(Links, NeighboursCountOnlyWhenPositive) {
  EXPECT_FALSE(IsNeighbourLink(0));
  EXPECT_FALSE(IsNeighbourLink(NoLink));
  // Offsets count as signed 32-bit numbers here, so the top bit makes a link negative and no
  // neighbour.
  EXPECT_FALSE(IsNeighbourLink(0x80000000U));
  EXPECT_TRUE(IsNeighbourLink(378));
}

TEST(Layout, MenuAndRelatedTopicOffsets) {
  // A menu with 3 items (itemCount 4): targets at 26, 30, 34; title behind 8 * 4 unused bytes.
  EXPECT_EQ(MenuTargetOffset(2), 34U);
  EXPECT_EQ(MenuTitleOffset(4), 26U + 4 * 3 + 8 * 4);
  // Two bytes and then three 4-byte targets: 2 + 4 * 3 = 14.
  EXPECT_EQ(SeeAlsoTextsOffset(3), 14U);
}

}  // namespace
}  // namespace qx
