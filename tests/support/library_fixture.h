// A simulated PC with help files in its directories and the list file QX.HF in C:\QX\.
#pragma once

#include <string>
#include <vector>

#include "library/help_library.h"
#include "tests/support/screen_text.h"
#include "tools/guide_builder.h"

namespace qx::test {

// The bytes of a small help file with the given title.
inline std::vector<std::uint8_t> GuideBytes(const std::string& title,
                                            const std::string& magic = "NG") {
  build::GuideBuilder guide;
  guide.Magic(magic).Title(title).Long("a").Text("Text of " + title);
  return guide.Build().bytes;
}

inline constexpr DosDateTime GuideStamp{0x5A21, 0x6000};
inline constexpr const char* ListPath = "C:\\QX\\QX.HF";

struct LibraryMachine : ScreenMachine {
  explicit LibraryMachine(const std::string& qxFiles = "", int rows = 25)
      : ScreenMachine(rows, 80) {
    engine.directories.programDirectory = "C:\\QX\\";
    engine.directories.settingsDirectory = "C:\\QX\\";
    engine.directories.qxFilesValue = qxFiles;
    ReadSearchDirectories(engine);
  }
  void AddGuide(const std::string& path, const std::string& title, DosDateTime stamp = GuideStamp) {
    machine.disk.AddFile(path, GuideBytes(title), stamp);
  }
  // Opens the list file, building it when needed; true when it was built. It stays open.
  bool OpenList() { return OpenOrBuildFileList(engine, false); }
  // The titles in display order, read from the open list file.
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (int p = 0; p < engine.fileList.header.entryCount; ++p) {
      FileRecord record;
      titles.emplace_back(ReadIndexRecord(engine, p, record) ? record.title() : "?");
    }
    return titles;
  }
  // The titles of the list, built when needed; the list file is closed afterwards.
  std::vector<std::string> ListTitles() {
    OpenList();
    auto titles = Titles();
    CloseFileList(engine);
    return titles;
  }
  std::vector<std::uint8_t> ListBytes() const { return machine.disk.FileBytes(ListPath); }
};

inline std::uint16_t U16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

}  // namespace qx::test
