// The mark mode of Mark & Save and Mark & Paste: the light-bar line starts the mark, moving down
// extends it, moving above its first line ends the mode.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

namespace qx {

struct DialogEngine;

inline constexpr KeyCode MarkSaveKey = key::AltP;   // switches Mark & Save on and off
inline constexpr KeyCode MarkPasteKey = key::AltC;  // the same for Mark & Paste

struct MarkState {
  int markFirst = -1;
  int markLast = -1;
};

void StartMark(DialogEngine& engine);
void ExtendMark(DialogEngine& engine);
void EndMark(DialogEngine& engine);
// The Mark & Save command: the mode on, or off again.
void ToggleSaveMark(DialogEngine& engine);
// The same for Mark & Paste.
void TogglePasteMark(DialogEngine& engine);
// Sets the hooks through which the viewer and the entry window reach the mark and the save.
void InstallExportHooks(DialogEngine& engine);

}  // namespace qx
