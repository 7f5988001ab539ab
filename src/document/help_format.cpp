/*
 * Turns the raw bytes of a help file into header, record and string values. The file header is
 * plain and goes straight to ParseHelpHeader, while record bytes must pass through DecodeBlock, or
 * be read with the Stored variants, before their fields mean anything. The parsers build on U16At,
 * U32At and StringAt, which check the length of the span, so short input gives nullopt, zero or an
 * empty string. No state is kept between calls.
 */
#include "document/help_format.h"

#include <algorithm>
#include <cstring>

namespace qx {

// XOR is its own inverse, so a second call on the same bytes would encode them again.
void DecodeBlock(std::span<std::uint8_t> bytes) {
  // Eight bytes at a time: every byte has the same key.
  constexpr std::uint64_t Key = 0x0101010101010101ULL * RecordXor;
  std::size_t at = 0;
  // All key bytes are equal, so the result is the same in either byte order. With 20 bytes, two
  // words cover 0 to 15 and the loop below does the last four.
  for (; at + sizeof Key <= bytes.size(); at += sizeof Key) {
    std::uint64_t word = 0;
    // memcpy because the span need not be aligned for a 64-bit access.
    std::memcpy(&word, bytes.data() + at, sizeof word);
    word ^= Key;
    std::memcpy(bytes.data() + at, &word, sizeof word);
  }
  for (; at < bytes.size(); ++at)
    bytes[at] = DecodeByte(bytes[at]);
}

std::optional<std::uint16_t> U16At(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The first test keeps the subtraction from wrapping below zero. With 5 bytes and at 4, one byte
  // is left and the result is nullopt.
  if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::optional<std::uint32_t> U32At(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
  // Without the casts, a top byte of 0x80 or more would be shifted into the sign bit of an int.
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::optional<std::uint16_t> StoredU16At(std::span<const std::uint8_t> stored, std::size_t at) {
  const auto value = U16At(stored, at);
  if (!value) return std::nullopt;
  // Both key bytes are 0x1A, so decoding after the bytes are joined equals decoding each one
  // first.
  return static_cast<std::uint16_t>(*value ^ 0x1A1A);
}

std::optional<std::uint32_t> StoredU32At(std::span<const std::uint8_t> stored, std::size_t at) {
  const auto value = U32At(stored, at);
  if (!value) return std::nullopt;
  return *value ^ 0x1A1A1A1AU;
}

std::string_view StringAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Must come first, since begin is dereferenced below. The view returned points into bytes and
  // lives no longer than they do.
  if (at >= bytes.size()) return {};
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
  const auto end = std::find(begin, bytes.end(), std::uint8_t{0});
  return {reinterpret_cast<const char*>(&*begin), static_cast<std::size_t>(end - begin)};
}

namespace {

template <std::size_t N>
void CopyField(std::array<char, N>& into, std::span<const std::uint8_t> plain, std::size_t at,
               std::size_t size) {
  into.fill('\0');
  if (at >= plain.size()) return;
  const std::size_t available = std::min(size, plain.size() - at);
  const std::string_view text = StringAt(plain.subspan(at, available), 0);
  // The last char stays NUL from the fill: a title of 40 characters without a NUL fills 0 to 39 of
  // the 41.
  std::memcpy(into.data(), text.data(), std::min(text.size(), N - 1));
}

}  // namespace

HelpHeader ParseHelpHeader(std::span<const std::uint8_t> plain) {
  HelpHeader header;
  for (std::size_t i = 0; i < header.magic.size() && i < plain.size(); ++i) {
    header.magic[i] = static_cast<char>(plain[MagicOffset + i]);
  }
  header.menuCount = U16At(plain, MenuCountOffset).value_or(0);
  CopyField(header.title, plain, TitleOffset, TitleSize);
  for (std::size_t c = 0; c < CreditCount; ++c) {
    CopyField(header.credits[c], plain, CreditsOffset + c * CreditSize, CreditSize);
  }
  return header;
}

std::optional<RecordHeader> ParseRecordHeader(std::span<const std::uint8_t> decoded) {
  if (decoded.size() < RecordHeaderSize) return std::nullopt;
  RecordHeader h;
  // The size test above covers every dereference here; the last field ends at 22 + 4 = 26.
  h.recordType = *U16At(decoded, 0);
  h.dataSize = *U16At(decoded, 2);
  h.lineCount = *U16At(decoded, 4);
  h.seeAlsoOffset = *U16At(decoded, 6);
  h.parentLine = *U16At(decoded, 8);
  h.parentOffset = *U32At(decoded, 10);
  h.parentMenu = *U16At(decoded, 14);
  h.parentItem = *U16At(decoded, 16);
  h.previousOffset = *U32At(decoded, 18);
  h.nextOffset = *U32At(decoded, 22);
  return h;
}

std::optional<ShortEntryItem> ShortEntryItemAt(std::span<const std::uint8_t> decodedRecord,
                                               std::size_t item) {
  // Item 2 lies at 26 + 6 * 2 = 38, with its target at 40. Only the bytes present limit item, not
  // the record's line count.
  const std::size_t at = RecordHeaderSize + ShortEntryItemSize * item;
  const auto text = U16At(decodedRecord, at);
  const auto target = U32At(decodedRecord, at + 2);
  if (!text || !target) return std::nullopt;
  return ShortEntryItem{*text, *target};
}

bool IsHelpFile(std::span<const std::uint8_t> firstBytes) {
  if (firstBytes.size() < RecognitionSize) return false;
  const bool ng = firstBytes[0] == 'N' && firstBytes[1] == 'G';
  const bool qx = firstBytes[0] == 'Q' && firstBytes[1] == 'X';
  // The low byte of the first record's type, still stored: 0x1A, 0x1B and 0x18 decode to 0, 1 and
  // 2.
  return (ng || qx) && DecodeByte(firstBytes[HelpHeaderSize]) <= 2;
}

}  // namespace qx
