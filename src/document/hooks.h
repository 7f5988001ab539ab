// Where the document layer calls the layers above it: each hook is set by the layer that
// provides it and may be absent (null) until then.
#pragma once

#include "platform/key_buffer.h"

namespace qx {

struct DocumentEngine;

struct DocumentHooks {
  // Draws the viewer's window anew: frame, title row, menu bar or marker row, blank interior.
  void (*drawWindow)(DocumentEngine&) = nullptr;
  // The file selection list: how many files it holds, and its rows drawn from a top line.
  int (*fileCount)(DocumentEngine&) = nullptr;
  void (*drawFileRows)(DocumentEngine&, int top) = nullptr;
  // Brings a marked block up to date after the light bar moved.
  void (*updateMark)(DocumentEngine&) = nullptr;
  // Deletes the cached list of help files, so that it is built again.
  void (*forgetFileList)(DocumentEngine&) = nullptr;
  // The viewer's event reader (keys, mouse clicks, the hot key); the keyboard without it.
  KeyCode (*readEvent)(DocumentEngine&) = nullptr;
};

}  // namespace qx
