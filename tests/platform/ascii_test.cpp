// The block forms give what the byte forms give, for every byte at every place in a word.
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "document/help_format.h"

namespace qx {
namespace {

// Since 256 is a multiple of 8, plain repetition would keep each value at one place in an 8-byte
// word. Starting each run one value higher moves it: 65 is at index 65, place 1, then at 256 + 64,
// place 0.
std::vector<std::uint8_t> EveryByteAtEveryOffset() {
  std::vector<std::uint8_t> bytes;
  for (int shift = 0; shift < 9; ++shift) {
    for (int b = 0; b < 256; ++b)
      bytes.push_back(static_cast<std::uint8_t>((b + shift) & 0xFF));
  }
  return bytes;
}

TEST(Blocks, LowerAsciiBlockIsLowerAsciiOfEachByte) {
  const std::vector<std::uint8_t> source = EveryByteAtEveryOffset();
  for (std::size_t start = 0; start < 9; ++start) {
    // Empty, one short of a word, a whole word and one over, then all the rest: from start 1 that
    // is 2303 bytes, 287 words and a tail of 7.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8},
                                   std::size_t{9}, source.size() - start}) {
      std::vector<std::uint8_t> block(source.begin() + static_cast<std::ptrdiff_t>(start),
                                      source.begin() + static_cast<std::ptrdiff_t>(start + size));
      std::vector<std::uint8_t> expected = block;
      for (auto& b : expected)
        b = static_cast<std::uint8_t>(LowerAscii(static_cast<char>(b)));
      LowerAsciiBlock(block);
      ASSERT_EQ(block, expected) << start << " " << size;
    }
  }
}

TEST(Blocks, DecodeBlockIsDecodeByteOfEachByte) {
  const std::vector<std::uint8_t> source = EveryByteAtEveryOffset();
  // The starts 0 to 8 leave 2304 down to 2296 bytes, so every tail length from 0 to 7 occurs.
  for (std::size_t start = 0; start < 9; ++start) {
    std::vector<std::uint8_t> block(source.begin() + static_cast<std::ptrdiff_t>(start),
                                    source.end());
    std::vector<std::uint8_t> expected = block;
    for (auto& b : expected)
      b = DecodeByte(b);
    DecodeBlock(block);
    ASSERT_EQ(block, expected) << start;
  }
}

}  // namespace
}  // namespace qx
