// Case of the ASCII letters only: every other byte, code page 437 letters included, stays.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace qx {

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// LowerAscii over a block, eight bytes at a time: a byte's high bit marks A to Z in each lane,
// and 0x20 is added where it is set; bytes of 0x80 and above are never letters.
inline void LowerAsciiBlock(std::span<std::uint8_t> bytes) {
  constexpr std::uint64_t Ones = 0x0101010101010101ULL;
  constexpr std::uint64_t High = Ones * 0x80;
  std::size_t at = 0;
  for (; at + sizeof Ones <= bytes.size(); at += sizeof Ones) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    const std::uint64_t low = word & ~High;                     // each byte below 0x80
    const std::uint64_t fromA = low + Ones * (0x80 - 'A');      // high bit: byte >= 'A'
    const std::uint64_t pastZ = low + Ones * (0x80 - 'Z' - 1);  // high bit: byte > 'Z'
    const std::uint64_t letters = fromA & ~pastZ & ~word & High;
    word |= letters >> 2;  // 0x80 >> 2 is 0x20
    std::memcpy(bytes.data() + at, &word, sizeof word);
  }
  for (; at < bytes.size(); ++at)
    bytes[at] = static_cast<std::uint8_t>(LowerAscii(static_cast<char>(bytes[at])));
}

}  // namespace qx
