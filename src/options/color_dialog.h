// The colour dialog inside the Options / Help screen: the five colour groups shown in their
// own colours, changed with the arrow keys, kept with F10 or dropped with Esc.
#pragma once

#include <cstdint>

#include "viewer/viewer_hooks.h"

namespace qx {

struct DialogEngine;

struct ColorDialog {
  int colorMarkerRow = 0;
};

inline constexpr std::uint8_t ColorMarker = 0x10;

void OpenColorDialog(DialogEngine& engine);
// The group the marker is on, and the dialog drawn again with the marker on a group.
int MarkedColorGroup(const DialogEngine& engine);
void RedrawColorDialog(DialogEngine& engine, int group);
void NextColorGroup(DialogEngine& engine);
void ChangeColor(DialogEngine& engine, ColorCommand command);
// F10: the edited colours kept for this run; the Options / Help screen closes.
void ConfirmColors(DialogEngine& engine);
// Esc: the edits dropped; back to the Options / Help screen.
void CancelColors(DialogEngine& engine);
// The new attribute for a change of foreground or background, with its wrap-around.
std::uint8_t ChangedAttribute(std::uint8_t attribute, ColorCommand command);
void ColorHook(DialogEngine& engine, ColorCommand command);

}  // namespace qx
