// Where the viewer's commands reach the dialogs of the layers above it: each hook is set by
// the layer that provides the dialog and may be absent (null) until then.
#pragma once

#include "platform/key_buffer.h"

namespace qx {

struct Engine;

struct ViewerHooks {
  void (*openFileSelection)(Engine&) = nullptr;
  void (*chooseFile)(Engine&) = nullptr;
  void (*cancelFileSelection)(Engine&) = nullptr;
  void (*rescanFileList)(Engine&) = nullptr;
  // The index position a key that is no command selects in the file list.
  int (*letterJump)(Engine&, KeyCode key) = nullptr;
};

}  // namespace qx
