// The one help file that is loaded: opening and closing it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dos.h"

namespace qx {

struct Engine;

inline constexpr std::size_t HelpPathSize = 80;  // 79 characters and the NUL

struct HelpFile {
  std::array<char, HelpPathSize> path{};
  FileHandle helpFileHandle = NoHandle;
  bool helpFileClosed = true;
  DosDateTime loadedStamp{0xFFFF, 0xFFFF};  // matches no file
  std::uint32_t filePosition = 0;
};

// Opens HelpFile::path read-only, denying writes to others; with recordStamp the file's date
// and time become loadedStamp. False when it did not open.
bool OpenHelpFile(Engine& engine, bool recordStamp);
void CloseHelpFile(Engine& engine);

}  // namespace qx
