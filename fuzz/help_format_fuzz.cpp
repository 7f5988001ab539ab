// Arbitrary bytes as a help file: the header, every record header found by walking the
// records one behind the other, and every line of text through the decoder.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "document/entry_text.h"
#include "document/help_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  (void)qx::IsHelpFile(file);
  (void)qx::ParseHelpHeader(file);
  std::size_t offset = qx::HelpHeaderSize;
  for (int records = 0; records < 64 && offset < size; ++records) {
    std::vector<std::uint8_t> record(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                     file.end());
    qx::DecodeBlock(record);
    const auto header = qx::ParseRecordHeader(record);
    if (!header) break;
    for (std::size_t item = 0; item < header->lineCount && item < 64; ++item) {
      (void)qx::ShortEntryItemAt(record, item);
    }
    const std::span<const std::uint8_t> text =
        std::span<const std::uint8_t>(record).subspan(qx::RecordHeaderSize);
    std::size_t position = 0;
    while (position < text.size()) {
      const std::size_t before = position;
      const qx::TextItem item = qx::NextTextItem(text, position);
      if (item.token == qx::TextToken::End) position = before + 1;
    }
    offset += qx::RecordHeaderSize + header->dataSize;
  }
  return 0;
}
