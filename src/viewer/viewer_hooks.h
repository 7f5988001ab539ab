// Where the viewer's commands reach the dialogs of the layers above it: each hook is set by
// the layer that provides the dialog and does nothing until then.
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

// What a hook does before a dialog sets it.
namespace no_hook {
inline void NoDialog(ViewerEngine& /*engine*/) {}
// The line that is current already.
int NoJump(ViewerEngine& engine, KeyCode key);
inline void NoOptions(ViewerEngine& /*engine*/, OptionsCommand /*command*/) {}
inline void NoColors(ViewerEngine& /*engine*/, ColorCommand /*command*/) {}
inline bool NoPlace(ViewerEngine& /*engine*/) {
  return false;
}
}  // namespace no_hook

struct ViewerHooks {
  void (*openFileSelection)(ViewerEngine&) = no_hook::NoDialog;
  void (*chooseFile)(ViewerEngine&) = no_hook::NoDialog;
  void (*cancelFileSelection)(ViewerEngine&) = no_hook::NoDialog;
  void (*rescanFileList)(ViewerEngine&) = no_hook::NoDialog;
  // The index position a key that is no command selects in the file list.
  int (*letterJump)(ViewerEngine&, KeyCode key) = no_hook::NoJump;
  void (*options)(ViewerEngine&, OptionsCommand command) = no_hook::NoOptions;
  void (*colors)(ViewerEngine&, ColorCommand command) = no_hook::NoColors;
  // Mark & Save switched on or off, and its save dialog (Enter while marking).
  void (*toggleSaveMark)(ViewerEngine&) = no_hook::NoDialog;
  void (*saveMarkedText)(ViewerEngine&) = no_hook::NoDialog;
  // Mark & Paste switched on or off; Enter while marking ends the viewer with the request.
  void (*togglePasteMark)(ViewerEngine&) = no_hook::NoDialog;
  // The open dialog drawn again over a window laid out anew.
  void (*redrawFileSelection)(ViewerEngine&) = no_hook::NoDialog;
  void (*redrawOptions)(ViewerEngine&) = no_hook::NoDialog;
  // A guide opened at the place it was left; false when it was not, for its starting entry.
  bool (*showStartingPlace)(ViewerEngine&) = no_hook::NoPlace;
};

// A run without the file selection (a test of the viewer alone) leaves where F2 would lead.
inline bool HasFileSelection(const ViewerHooks& hooks) {
  return hooks.openFileSelection != no_hook::NoDialog;
}

}  // namespace qx
