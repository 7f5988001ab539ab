// The byte layout of a help file: a plain 378-byte header, then records that are stored
// XOR-ed with 0x1A. Readers decode raw bytes with the primitives here and never look past
// the bytes they were given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qx {

inline constexpr std::uint32_t NoLink = 0xFFFFFFFF;
inline constexpr std::uint8_t RecordXor = 0x1A;

inline constexpr std::size_t HelpHeaderSize = 378;
inline constexpr std::size_t TitleSize = 40;
inline constexpr std::size_t CreditSize = 66;
inline constexpr std::size_t CreditCount = 5;
inline constexpr std::size_t RecordHeaderSize = 26;
inline constexpr std::size_t ShortEntryItemSize = 6;
// The recognition test needs the header and the first byte of the first record.
inline constexpr std::size_t RecognitionSize = HelpHeaderSize + 1;

enum class RecordType : std::uint16_t { ShortEntry = 0, LongEntry = 1, Menu = 2 };

// Header field offsets.
inline constexpr std::size_t MagicOffset = 0;
inline constexpr std::size_t MenuCountOffset = 6;
inline constexpr std::size_t TitleOffset = 8;
inline constexpr std::size_t CreditsOffset = 48;

struct HelpHeader {
  std::array<char, 2> magic{};
  std::uint16_t menuCount = 0;
  std::array<char, TitleSize + 1> title{};                              // always NUL-terminated
  std::array<std::array<char, CreditSize + 1>, CreditCount> credits{};  // likewise
};

// The 26 bytes in front of every record. For a menu, lineCount holds itemCount (the items
// plus one for the title) and the fields behind it are not used.
struct RecordHeader {
  std::uint16_t recordType = 0;
  std::uint16_t dataSize = 0;
  std::uint16_t lineCount = 0;
  std::uint16_t seeAlsoOffset = 0;
  std::uint16_t parentLine = 0;
  std::uint32_t parentOffset = NoLink;
  std::uint16_t parentMenu = 0xFFFF;
  std::uint16_t parentItem = 0xFFFF;
  std::uint32_t previousOffset = 0;
  std::uint32_t nextOffset = 0;
};

struct ShortEntryItem {
  std::uint16_t textOffset = 0;  // from the start of the data area
  std::uint32_t targetOffset = NoLink;
};

// Decoding of stored bytes.
constexpr std::uint8_t DecodeByte(std::uint8_t stored) {
  return stored ^ RecordXor;
}
void DecodeBlock(std::span<std::uint8_t> bytes);
// Little-endian values in bytes that are already decoded (or plain, in the header); nullopt
// when the value would reach past the end of the bytes.
std::optional<std::uint16_t> U16At(std::span<const std::uint8_t> bytes, std::size_t at);
std::optional<std::uint32_t> U32At(std::span<const std::uint8_t> bytes, std::size_t at);
// The same for stored (XOR-ed) bytes.
std::optional<std::uint16_t> StoredU16At(std::span<const std::uint8_t> stored, std::size_t at);
std::optional<std::uint32_t> StoredU32At(std::span<const std::uint8_t> stored, std::size_t at);
// A NUL-terminated string in decoded bytes, up to its NUL or the end of the bytes.
std::string_view StringAt(std::span<const std::uint8_t> bytes, std::size_t at);

// A neighbour link counts only when it is positive as a signed 32-bit value.
constexpr bool IsNeighbourLink(std::uint32_t offset) {
  return static_cast<std::int32_t>(offset) > 0;
}

// The header from the plain first bytes of the file; missing bytes read as zero.
HelpHeader ParseHelpHeader(std::span<const std::uint8_t> plain);
// A record header from decoded bytes; nullopt when fewer than 26 bytes are present.
std::optional<RecordHeader> ParseRecordHeader(std::span<const std::uint8_t> decoded);
// Item i of a short entry whose decoded record (from its first header byte) is given.
std::optional<ShortEntryItem> ShortEntryItemAt(std::span<const std::uint8_t> decodedRecord,
                                               std::size_t item);

// Offsets inside a menu record with itemCount n (title counted).
constexpr std::size_t MenuTargetOffset(std::size_t item) {
  return RecordHeaderSize + 4 * item;
}
constexpr std::size_t MenuTitleOffset(std::size_t itemCount) {
  return 22 + 12 * itemCount;
}

// Offsets inside a Related Topics block with k topics.
constexpr std::size_t SeeAlsoTargetOffset(std::size_t topic) {
  return 2 + 4 * topic;
}
constexpr std::size_t SeeAlsoTextsOffset(std::size_t count) {
  return 2 + 4 * count;
}

// "NG" or "QX", and a first record of type 0, 1 or 2. Fewer bytes than the test needs are
// not a help file.
bool IsHelpFile(std::span<const std::uint8_t> firstBytes);

}  // namespace qx
