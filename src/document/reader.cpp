#include "document/reader.h"

#include "engine.h"

namespace qx {

bool OpenHelpFile(Engine& engine, bool recordStamp) {
  HelpFile& file = engine.helpFile;
  Dos& dos = engine.platform.dos;
  file.helpFileClosed = true;
  file.helpFileHandle = dos.Open(file.path.data(), open_mode::ReadOnlyDenyWrite);
  if (dos.lastError() != DosError::None) {
    file.helpFileHandle = NoHandle;
    return false;
  }
  file.helpFileClosed = false;
  file.filePosition = 0;
  if (recordStamp) {
    const DosDateTime stamp = dos.FileDateTime(file.helpFileHandle);
    if (dos.lastError() == DosError::None) file.loadedStamp = stamp;
  }
  return true;
}

void CloseHelpFile(Engine& engine) {
  HelpFile& file = engine.helpFile;
  if (file.helpFileClosed) return;
  engine.platform.dos.Close(file.helpFileHandle);
  file.helpFileHandle = NoHandle;
  file.helpFileClosed = true;
}

}  // namespace qx
