// Arbitrary bytes as the engine's own files: as the help-file list QX.HF (checked, then loaded
// or built again; every row drawn, every entry's path built, letter jumps) and as the
// settings file QX.INI (read, or replaced).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/entry_window.h"
#include "engine.h"
#include "library/file_selection.h"
#include "library/help_library.h"
#include "options/settings_file.h"
#include "platform/sim/sim_platform.h"
#include "screen/text_screen.h"
#include "viewer/viewer.h"

namespace {

// The smallest help file the directory search accepts: a header and a first record type.
std::vector<std::uint8_t> TinyGuide() {
  std::vector<std::uint8_t> bytes(400, 0);
  bytes[0] = 'N';
  bytes[1] = 'G';
  const char title[] = "Tiny";
  for (std::size_t i = 0; i + 1 < sizeof title; ++i)
    bytes[8 + i] = static_cast<std::uint8_t>(title[i]);
  bytes[378] = 1 ^ 0x1A;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qx::SimPlatform machine;
  qx::Engine engine(machine.platform());
  qx::DetectAdapter(engine);
  qx::ApplyColorSets(engine);
  const std::vector<std::uint8_t> bytes(data, data + size);
  machine.disk.AddFile("C:\\QX\\QX.HF", bytes);
  machine.disk.AddFile("C:\\QX\\QX.INI", bytes);
  machine.disk.AddFile("C:\\NG\\TINY.NG", TinyGuide());
  engine.directories.programDirectory = "C:\\QX\\";
  engine.directories.settingsDirectory = "C:\\QX\\";
  engine.directories.qxFilesValue = "C:\\NG";
  qx::ReadSearchDirectories(engine);
  qx::LoadSettings(engine);

  qx::InstallViewerHooks(engine);
  qx::InstallFileSelectionHooks(engine);
  engine.viewer.fileSelectionActive = true;
  engine.entry.viewMode = qx::ViewMode::FileListMode;
  qx::OpenOrBuildFileList(engine, true);
  const int count = engine.fileList.header.entryCount;
  for (int p = 0; p < count && p < 64; ++p) {
    qx::ScrollEntry(engine, qx::ScrollCommand::Init, p);
    qx::SelectEntryPath(engine, p);
  }
  for (const qx::KeyCode key : {0x1E41, 0x1E41, 0x3062, 0x8500, 0x2E43}) {
    qx::ScrollEntry(engine, qx::ScrollCommand::Init, qx::LetterJump(engine, key));
  }
  qx::ScrollEntry(engine, qx::ScrollCommand::Last, 0);
  qx::CloseFileList(engine);
  return 0;
}
