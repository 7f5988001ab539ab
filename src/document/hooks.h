// Where the document layer calls the layers above it: each hook is set by the layer that
// provides it and does nothing (or the plain thing) until then.
#pragma once

#include "platform/key_buffer.h"

namespace qx {

struct DocumentEngine;

// What a hook does before a layer above sets it.
namespace no_hook {
inline void Nothing(DocumentEngine& /*engine*/) {}
inline int NoFiles(DocumentEngine& /*engine*/) {
  return 0;
}
inline void NoRows(DocumentEngine& /*engine*/, int /*top*/) {}
// The keyboard itself.
KeyCode ReadKeyboard(DocumentEngine& engine);
}  // namespace no_hook

struct DocumentHooks {
  // Draws the viewer's window anew: frame, title row, menu bar or marker row, blank interior.
  void (*drawWindow)(DocumentEngine&) = no_hook::Nothing;
  // The file selection list: how many files it holds, and its rows drawn from a top line.
  int (*fileCount)(DocumentEngine&) = no_hook::NoFiles;
  void (*drawFileRows)(DocumentEngine&, int top) = no_hook::NoRows;
  // Brings a marked block up to date after the light bar moved.
  void (*updateMark)(DocumentEngine&) = no_hook::Nothing;
  // Deletes the cached list of help files, so that it is built again.
  void (*forgetFileList)(DocumentEngine&) = no_hook::Nothing;
  // The viewer's event reader (keys, mouse clicks, the hot key).
  KeyCode (*readEvent)(DocumentEngine&) = no_hook::ReadKeyboard;
};

}  // namespace qx
