// A simulated PC with a help file built in code and loaded as the engine's help file.
#pragma once

#include <string>
#include <vector>

#include "document/reader.h"
#include "tests/support/screen_text.h"
#include "tools/guide_builder.h"

namespace qx::test {

struct DocumentMachine : ScreenMachine {
  build::BuildResult file;

  explicit DocumentMachine(const std::vector<std::uint8_t>& bytes,
                           DosDateTime stamp = {0x5A21, 0x6000}) {
    Load(bytes, stamp);
  }
  explicit DocumentMachine(const build::GuideBuilder& guide) {
    file = guide.Build();
    Load(file.bytes, {0x5A21, 0x6000});
  }
  void Load(const std::vector<std::uint8_t>& bytes, DosDateTime stamp) {
    machine.disk.AddFile("C:\\NG\\TEST.NG", bytes, stamp);
    std::snprintf(engine.helpFile.path.data(), engine.helpFile.path.size(), "C:\\NG\\TEST.NG");
    OpenHelpFile(engine, true);
  }
  std::uint32_t At(const std::string& label) const { return file.offsets.at(label); }
  // Opens and reads the record at a label as the current entry.
  std::uint16_t Open(std::uint32_t offset) {
    const std::uint16_t type = OpenRecord(engine, offset);
    if (type == 0) ReadShortEntry(engine);
    if (type == 1) ReadLongEntry(engine);
    engine.entry.viewMode = type == 1 ? ViewMode::LongMode : ViewMode::ShortMode;
    return type;
  }
};

}  // namespace qx::test
