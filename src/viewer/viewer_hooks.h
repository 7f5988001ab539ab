// Where the viewer's commands reach the dialogs of the layers above it: each hook is set by
// the layer that provides the dialog and may be absent (null) until then.
#pragma once

#include <cstdint>

#include "platform/key_buffer.h"

namespace qx {

struct ViewerEngine;

// What the viewer's keys ask of the Options / Help screen.
enum class OptionsCommand : std::uint8_t { Open, Close, Run, Previous, Next, First, Last };
// What they ask of the colour dialog inside it.
enum class ColorCommand : std::uint8_t {
  NextGroup,
  BackgroundDown,
  BackgroundUp,
  ForegroundDown,
  ForegroundUp,
  Confirm,
  Cancel,
};

struct ViewerHooks {
  void (*openFileSelection)(ViewerEngine&) = nullptr;
  void (*chooseFile)(ViewerEngine&) = nullptr;
  void (*cancelFileSelection)(ViewerEngine&) = nullptr;
  void (*rescanFileList)(ViewerEngine&) = nullptr;
  // The index position a key that is no command selects in the file list.
  int (*letterJump)(ViewerEngine&, KeyCode key) = nullptr;
  void (*options)(ViewerEngine&, OptionsCommand command) = nullptr;
  void (*colors)(ViewerEngine&, ColorCommand command) = nullptr;
  // Mark & Save switched on or off, and its save dialog (Enter while marking).
  void (*toggleSaveMark)(ViewerEngine&) = nullptr;
  void (*saveMarkedText)(ViewerEngine&) = nullptr;
};

}  // namespace qx
