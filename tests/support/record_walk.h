// Reading help-file bytes back in tests with the engine's own format code.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "document/entry_text.h"
#include "document/help_format.h"

namespace qx::test {

// Takes help files apart for tests. The bytes of a whole file go to RecordAt, which cuts out and
// decodes the one record at an offset; the functions after it read only that decoded copy and turn
// it into lines, topics, menus or targets. Offsets inside a record count from its header, which
// stays at the front of the bytes. The readers trust the caller to pass a record of the fitting
// type, except where they test recordType themselves.
inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record decoded from its first header byte to the end of its data area (or of the file).
struct Record {
  std::uint32_t offset = 0;
  RecordHeader header;
  std::vector<std::uint8_t> bytes;  // decoded, header included
};

// Decodes twice: first a small copy of the head, to learn dataSize, then the whole record copied
// afresh from the file, so that no byte is decoded a second time. An offset inside the file's
// header or past the end gives nullopt.
inline std::optional<Record> RecordAt(const std::vector<std::uint8_t>& file, std::uint32_t offset) {
  if (offset < HelpHeaderSize || offset >= file.size()) return std::nullopt;
  std::vector<std::uint8_t> head(file.begin() + offset,
                                 file.begin() + std::min<std::size_t>(file.size(), offset + 26));
  DecodeBlock(head);
  const auto header = ParseRecordHeader(head);
  if (!header) return std::nullopt;
  // A record that claims more than the file holds is cut: offset 900 with dataSize 200 would end
  // at 1126, but in a file of 1000 bytes it ends at 1000.
  const std::size_t end = std::min<std::size_t>(file.size(), offset + 26 + header->dataSize);
  Record record{
      offset, *header, {file.begin() + offset, file.begin() + static_cast<std::ptrdiff_t>(end)}};
  DecodeBlock(record.bytes);
  return record;
}

// The lines of a short or long entry as plain text.
inline std::vector<std::string> EntryLines(const Record& record) {
  std::vector<std::string> lines;
  const std::span<const std::uint8_t> bytes(record.bytes);
  if (record.header.recordType == 0) {
    for (std::size_t i = 0; i < record.header.lineCount; ++i) {
      const auto item = ShortEntryItemAt(bytes, i);
      if (!item) break;
      const std::size_t at = RecordHeaderSize + item->textOffset;
      // A text offset past the data gives an empty line, so the lines stay in step with the items.
      lines.push_back(at < bytes.size() ? PlainText(bytes.subspan(at)) : std::string{});
    }
    return lines;
  }
  // The text stops where the see-also block begins or, without one, at the end of the data.
  const std::size_t textEnd =
      RecordHeaderSize +
      (record.header.seeAlsoOffset != 0 ? record.header.seeAlsoOffset : record.header.dataSize);
  std::size_t at = RecordHeaderSize;
  for (std::size_t i = 0; i < record.header.lineCount && at < std::min(textEnd, bytes.size());
       ++i) {
    const auto line = bytes.subspan(at, std::min(textEnd, bytes.size()) - at);
    lines.push_back(PlainText(line));
    const std::string_view raw = StringAt(line, 0);
    // Steps by the stored length and its terminator, not by the length of the plain text, which
    // can differ.
    at += raw.size() + 1;
  }
  return lines;
}

// A target that cannot be read stays NoLink.
struct Topic {
  std::string text;
  std::uint32_t target = NoLink;
};

inline std::vector<Topic> SeeAlso(const Record& record) {
  std::vector<Topic> topics;
  if (record.header.recordType != 1 || record.header.seeAlsoOffset == 0) return topics;
  const std::span<const std::uint8_t> bytes(record.bytes);
  const std::size_t block = RecordHeaderSize + record.header.seeAlsoOffset;
  const auto count = U16At(bytes, block);
  // The count is judged as a signed number: 0xFFFF is -1 and gives no topics instead of 65535.
  if (!count || static_cast<std::int16_t>(*count) <= 0) return topics;
  std::size_t textAt = block + SeeAlsoTextsOffset(*count);
  // Targets sit at computed places, but the texts are packed one after another, so they can only
  // be walked in order.
  for (std::size_t k = 0; k < *count; ++k) {
    const auto target = U32At(bytes, block + SeeAlsoTargetOffset(k));
    const std::string_view text = StringAt(bytes, textAt);
    topics.push_back({std::string(text), target.value_or(NoLink)});
    textAt += text.size() + 1;
  }
  return topics;
}

struct MenuView {
  std::string title;
  std::vector<Topic> items;
};

// The line count includes the title: with n = 4 the loop gives items 0, 1 and 2. The title is the
// first string and the item texts follow it directly.
inline MenuView MenuOf(const Record& record) {
  MenuView menu;
  const std::span<const std::uint8_t> bytes(record.bytes);
  const std::size_t n = record.header.lineCount;
  std::size_t at = MenuTitleOffset(n);
  menu.title = std::string(StringAt(bytes, at));
  at += menu.title.size() + 1;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const std::string_view text = StringAt(bytes, at);
    menu.items.push_back({std::string(text), U32At(bytes, MenuTargetOffset(i)).value_or(NoLink)});
    at += text.size() + 1;
  }
  return menu;
}

// The item targets of a short entry.
inline std::vector<std::uint32_t> ItemTargets(const Record& record) {
  std::vector<std::uint32_t> targets;
  for (std::size_t i = 0; i < record.header.lineCount; ++i) {
    const auto item = ShortEntryItemAt(record.bytes, i);
    if (!item) break;
    targets.push_back(item->targetOffset);
  }
  return targets;
}

}  // namespace qx::test
