// Unloading a resident copy: the rules that say when it may go, the pop-up's Uninstall dialogue
// (Alt-U), and the copy's answer to a later start that asks it to go (qx -U).
#pragma once

#include <string_view>

#include "platform/host.h"

namespace qx {

struct ResidentEngine;
struct ScreenEngine;

inline constexpr std::string_view UnloadedBoxMessage = "Quexa is Unloaded from Memory.";
inline constexpr std::string_view UnableBoxMessage = "Unable to unload Quexa from memory.";
inline constexpr std::string_view PressEscMessage = "Press ESC to continue.";

// The copy's hooks are still its own: no copy started inside it lives (such a copy sees the
// keys first, as a later resident program on the same interrupts would).
bool CanUnload(ResidentEngine& engine);
// A later start asks the copy to go: only when it is idle (no pop-up and no paste running or
// waiting) and its hooks are its own.
bool AcceptUnload(ResidentEngine& engine);
// After the viewer asked for Uninstall and the application's screen is back: the box that
// says the copy goes (which stays on the screen) or the one that says it cannot (until Esc,
// then the application's screen again). The request stays set only when the copy goes.
void UninstallDialogue(ResidentEngine& engine);

// A later start asks the copy it runs under to unload.
UnloadAnswer UnloadResidentCopy(ScreenEngine& engine);

}  // namespace qx
