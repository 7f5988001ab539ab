// The machine the list-file target runs on: its directories, its guides and the engine's own
// files holding the given bytes. The seed writer builds the list on the same machine, so its
// seeds are lists that this machine loads instead of building again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine.h"
#include "library/help_library.h"
#include "options/settings_file.h"
#include "platform/sim/sim_platform.h"
#include "screen/text_screen.h"

namespace qx::fuzz {

// The smallest help file the directory search accepts: a header and a first record type.
inline std::vector<std::uint8_t> TinyGuide(const std::string& title) {
  std::vector<std::uint8_t> bytes(400, 0);
  bytes[0] = 'N';
  bytes[1] = 'G';
  for (std::size_t i = 0; i < title.size(); ++i)
    bytes[8 + i] = static_cast<std::uint8_t>(title[i]);
  bytes[378] = 1 ^ 0x1A;
  return bytes;
}

struct ListMachine {
  SimPlatform machine;
  Engine engine{machine.platform()};

  // The bytes as QX.HF and QX.INI; an empty one is absent.
  ListMachine(const std::vector<std::uint8_t>& list, const std::vector<std::uint8_t>& settings) {
    DetectAdapter(engine);
    ApplyColorSets(engine);
    if (!list.empty()) machine.disk.AddFile("C:\\QX\\QX.HF", list);
    if (!settings.empty()) machine.disk.AddFile("C:\\QX\\QX.INI", settings);
    // Titles that sort apart and share first letters, so letter jumps have work to do.
    machine.disk.AddFile("C:\\NG\\TINY.NG", TinyGuide("Tiny"), {0x5A21, 0x6000});
    machine.disk.AddFile("C:\\NG\\ALPHA.NG", TinyGuide("Alpha guide"), {0x5A22, 0x6000});
    machine.disk.AddFile("C:\\NG\\ATLAS.NG", TinyGuide("Atlas"), {0x5A23, 0x6000});
    machine.disk.AddFile("C:\\QX\\OWN.NG", TinyGuide("Beta"), {0x5A24, 0x6000});
    engine.directories.programDirectory = "C:\\QX\\";
    engine.directories.settingsDirectory = "C:\\QX\\";
    engine.directories.qxFilesValue = "C:\\NG";
    ReadSearchDirectories(engine);
    LoadSettings(engine);
  }
};

}  // namespace qx::fuzz
