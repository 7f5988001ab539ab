// The searches that pass over text in the application's output to the next byte that matters:
// most of a flood is printable text, read here eight bytes at a time. Each starts at a place
// within the bytes or at their end, and reads none beyond them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qx {

namespace byte_scan {

// A word with the byte in each of its eight places.
constexpr std::uint64_t EachByte(std::uint8_t byte) {
  return std::uint64_t{0x0101010101010101} * byte;
}

// Where the first byte from at on is that stops it (bytes.size() when none does). marks gives
// a word whose bytes have their high bit set for the bytes of its argument that stop it, exact
// for the first one at least (a borrow may mark bytes after it).
template <typename Marks, typename Stops>
std::size_t FindFirst(std::string_view bytes, std::size_t at, Marks marks, Stops stops) {
  constexpr std::size_t Word = sizeof(std::uint64_t);
  while (bytes.size() - at >= Word) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, Word);
    const std::uint64_t found = marks(word);
    if (found != 0) {
      // The first byte in memory is the word's lowest on a little-endian machine; elsewhere
      // the bytes of this word are looked at one by one.
      if constexpr (std::endian::native == std::endian::little) {
        return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
      }
      break;
    }
    at += Word;
  }
  while (at < bytes.size() && !stops(static_cast<unsigned char>(bytes[at])))
    ++at;
  return at;
}

}  // namespace byte_scan

// Where the first byte below 0x20 (a C0 control, Esc among them) is from at on: bytes.size()
// when there is none.
inline std::size_t FindControl(std::string_view bytes, std::size_t at) {
  using byte_scan::EachByte;
  return byte_scan::FindFirst(
      bytes, at,
      // A byte below 0x20 borrows from its high bit, which a byte from 0x80 on has already.
      [](std::uint64_t word) { return (word - EachByte(0x20)) & ~word & EachByte(0x80); },
      [](unsigned char byte) { return byte < 0x20; });
}

// Where the first byte outside Low to High (both ASCII) is from at on: bytes.size() when
// there is none. A short run, such as a sequence's parameters, is measured without a loop.
template <unsigned char Low, unsigned char High>
std::size_t FindOutside(std::string_view bytes, std::size_t at) {
  static_assert(Low <= High && High < 0x80);
  using byte_scan::EachByte;
  return byte_scan::FindFirst(
      bytes, at,
      [](std::uint64_t word) {
        // A byte below Low borrows from its high bit; one above High carries into it (its high
        // bit taken off first, so that it carries no further); one from 0x80 on has it.
        const std::uint64_t below = word - EachByte(Low);
        const std::uint64_t above = (word & EachByte(0x7F)) + EachByte(0x7F - High);
        return (below | above | word) & EachByte(0x80);
      },
      [](unsigned char byte) { return byte < Low || byte > High; });
}

// Where the first byte outside 0x20 to 0x7F (a control, or a byte of UTF-8) is from at on:
// bytes.size() when there is none.
inline std::size_t FindNonAscii(std::string_view bytes, std::size_t at) {
  return FindOutside<0x20, 0x7F>(bytes, at);
}

// Where the first byte from at on is that is no digit, ';' or ':' (a pen sequence's
// parameters): bytes.size() when there is none.
inline std::size_t FindParametersEnd(std::string_view bytes, std::size_t at) {
  return FindOutside<'0', ';'>(bytes, at);
}

// Where the first byte from at on is that is one of Stops: bytes.size() when there is none.
template <unsigned char... Stops>
std::size_t FindAnyOf(std::string_view bytes, std::size_t at) {
  using byte_scan::EachByte;
  // A byte that equals a stop is zero after the exclusive or with it, and borrows.
  const auto zeroes = [](std::uint64_t word) {
    return (word - EachByte(0x01)) & ~word & EachByte(0x80);
  };
  return byte_scan::FindFirst(
      bytes, at, [&](std::uint64_t word) { return (zeroes(word ^ EachByte(Stops)) | ...); },
      [](unsigned char byte) { return ((byte == Stops) || ...); });
}

}  // namespace qx
