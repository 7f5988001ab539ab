// The searches that pass over text a word at a time, the count of plain scrolling and the
// plain start of a run of output, each against a plain reading of one byte after another: the
// same stop for any bytes, wherever in a word (or in the bytes after the last whole word) the
// byte that matters lies, and however the bytes are cut into pieces.
#include "platform/posix/host/byte_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "platform/posix/host/plain_scroll.h"
#include "platform/posix/host/screen_model.h"
#include "tests/support/byte_by_byte.h"

namespace qx {
namespace {

using test::Reference;
using test::ReferencePlainStart;
using test::Scan;
using test::Scans;

// Every start of the bytes.
void ExpectSameStops(const Scan& scan, std::string_view bytes) {
  for (std::size_t at = 0; at <= bytes.size(); ++at) {
    ASSERT_EQ(scan.fast(bytes, at), Reference(scan, bytes, at))
        << scan.name << " from " << at << " in " << testing::PrintToString(std::string(bytes));
  }
}

// Bytes that stop some scans and not others, drawn at random.
std::string RandomBytes(std::mt19937& random, std::size_t length) {
  static constexpr std::array<unsigned char, 24> Alphabet = {
      0x00, 0x07, 0x0A, 0x0D, 0x0E, 0x0F, 0x1B, 0x1F, 0x20, '0',  '9',  ':',
      ';',  '<',  '?',  '@',  'a',  'm',  0x7F, 0x80, 0xBF, 0xC3, 0xE6, 0xFF};
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i)
    bytes += static_cast<char>(Alphabet[random() % Alphabet.size()]);
  return bytes;
}

TEST(ByteScan, StopsAtEveryByteValueAtEveryPlace) {
  for (const Scan& scan : Scans) {
    // A run of bytes that do not stop it, long enough for two whole words and a tail.
    unsigned char filler = 0;
    while (scan.stops(filler))
      ++filler;
    for (std::size_t length = 1; length <= 19; ++length) {
      for (std::size_t place = 0; place < length; ++place) {
        for (int value = 0; value < 256; ++value) {
          std::string bytes(length, static_cast<char>(filler));
          bytes[place] = static_cast<char>(value);
          ExpectSameStops(scan, bytes);
        }
      }
    }
  }
}

TEST(ByteScan, StopsWhereReadingByteByByteDoesInAnyBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes = RandomBytes(random, random() % 40);
    for (const Scan& scan : Scans)
      ExpectSameStops(scan, bytes);
  }
}

void ExpectSamePlainStart(std::string_view bytes) {
  const PlainStart fast = PlainStartOf(bytes);
  const PlainStart reference = ReferencePlainStart(bytes);
  EXPECT_EQ(fast.end, reference.end) << testing::PrintToString(std::string(bytes));
  EXPECT_EQ(fast.lineFeeds, reference.lineFeeds) << testing::PrintToString(std::string(bytes));
}

// Lines of text that the plain start takes whole, for a byte to be put anywhere in.
const std::string PlainLines =
    "a line\r\n\x1b[31mred\x1b[0m r\xc3\xa9sum\xc3\xa9 \xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82"
    "\r\n\xe6\x95\xb0\xe6\x8d\xae\t\x1b[1;38:5:200mx\x1b[m\b\a end\n\r\n";

TEST(PlainStart, EndsWhereReadingByteByByteDoesAtEveryPlace) {
  ASSERT_EQ(ReferencePlainStart(PlainLines).end, PlainLines.size()) << "all of it plain";
  constexpr std::array<unsigned char, 12> Breakers = {0x00, 0x0E, 0x1B, 0x1F, 0x80, 0xC0,
                                                      0xC3, 0xE6, 0xF5, 0xFF, '\r', '\n'};
  for (std::size_t place = 0; place <= PlainLines.size(); ++place) {
    for (const unsigned char breaker : Breakers) {
      std::string bytes = PlainLines;
      bytes.insert(place, 1, static_cast<char>(breaker));
      ExpectSamePlainStart(bytes);
      // And cut short there.
      ExpectSamePlainStart(std::string_view(bytes).substr(0, place + 1));
    }
  }
}

TEST(PlainStart, TakesPenSequencesAsLongAsByteByByte) {
  for (std::size_t digits = 0; digits < 80; ++digits) {
    const std::string pen = "\x1b[" + std::string(digits, '1') + 'm';
    ExpectSamePlainStart("ab" + pen + "cd\r\n");
    ExpectSamePlainStart(pen + "cd\r\n");
  }
}

TEST(PlainStart, EndsWhereReadingByteByByteDoesInAnyBytes) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    // Plain lines with random bytes in them, so that the plain start is not always short.
    std::string bytes = PlainLines;
    bytes.insert(random() % (bytes.size() + 1), RandomBytes(random, random() % 6));
    ExpectSamePlainStart(bytes);
    ExpectSamePlainStart(RandomBytes(random, random() % 40));
  }
}

// The count of plain scrolling fed whole, in two pieces cut anywhere, and byte by byte (where
// its pass over text and whole sequences never comes into play).
void ExpectSameLineFeeds(std::string_view bytes) {
  PlainScroll whole;
  whole.Feed(bytes);
  PlainScroll stepped;
  for (std::size_t at = 0; at < bytes.size(); ++at)
    stepped.Feed(bytes.substr(at, 1));
  ASSERT_EQ(whole.LineFeeds(), stepped.LineFeeds()) << testing::PrintToString(std::string(bytes));
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    PlainScroll split;
    split.Feed(bytes.substr(0, cut));
    split.Feed(bytes.substr(cut));
    ASSERT_EQ(split.LineFeeds(), stepped.LineFeeds())
        << "cut at " << cut << " of " << testing::PrintToString(std::string(bytes));
  }
}

TEST(PlainScrollCount, CountsAsByteByByteAtEveryPlace) {
  PlainScroll lines;
  lines.Feed(PlainLines);
  ASSERT_EQ(lines.LineFeeds(), 4U) << "the line feeds after the first return";
  constexpr std::array<unsigned char, 10> Breakers = {0x00, 0x0E, 0x1B, 0x1F, 0x80,
                                                      0xFF, '\r', '\n', '[',  'm'};
  for (std::size_t place = 0; place <= PlainLines.size(); ++place) {
    for (const unsigned char breaker : Breakers) {
      std::string bytes = PlainLines;
      bytes.insert(place, 1, static_cast<char>(breaker));
      ExpectSameLineFeeds(bytes);
    }
  }
}

TEST(PlainScrollCount, CountsAsByteByByteInAnyBytes) {
  std::mt19937 random(13);
  for (int round = 0; round < 1000; ++round) {
    std::string bytes = PlainLines + PlainLines;
    bytes.insert(random() % (bytes.size() + 1), RandomBytes(random, random() % 4));
    ExpectSameLineFeeds(bytes);
    ExpectSameLineFeeds(RandomBytes(random, random() % 40));
  }
}

}  // namespace
}  // namespace qx
