// Picking up where the user left a guide (--resume): the place of the screen shown when a
// session ends, kept in QX.PLC, and the walk that opens the guide there again.
#pragma once

#include <optional>

#include "library/guide_places.h"

namespace qx {

struct DialogEngine;

// The place of the entry the open guide shows: the walk from a menu of the bar through the
// short entries to it (their links checked in the file), its top line and light-bar line.
// nullopt when no guide is open or no walk from the menus reaches the entry.
std::optional<GuidePlace> CaptureCurrentPlace(DialogEngine& engine);
// With --resume, the place of the open guide goes into QX.PLC (its code page kept).
void RememberCurrentPlace(DialogEngine& engine);
// With --resume, the open guide is shown at its remembered place, walked to with the
// viewer's own steps so that Esc goes back as if the user had walked there. False (nothing
// shown) when no place is kept for the guide as it is now, or the walk no longer reaches it.
bool ShowRememberedPlace(DialogEngine& engine);
void InstallResumeHooks(DialogEngine& engine);

}  // namespace qx
