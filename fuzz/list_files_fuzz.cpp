// Arbitrary bytes as the engine's own files: as the help-file list QX.HF (checked, then loaded
// or built again; every row drawn, every entry's path built, letter jumps) and as the
// settings file QX.INI (read, or replaced); and as the places file QX.PLC (read, and what it
// gave written and read again the same). Seeds: fuzz_list_files_seed; words: list_files.dict.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/entry_window.h"
#include "fuzz/list_files_setup.h"
#include "library/file_selection.h"
#include "library/guide_places.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  qx::fuzz::ListMachine m(bytes, bytes);
  qx::Engine& engine = m.engine;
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
  const std::vector<qx::GuidePlace> places = qx::ParsePlaces(bytes);
  const std::string text = qx::FormatPlaces(places);
  const auto again =
      qx::ParsePlaces(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (again.size() != places.size()) __builtin_trap();
  return 0;
}
