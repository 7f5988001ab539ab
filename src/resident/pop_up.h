// The pop-up session: the hot-key event's routine. It waits for the application to be between
// its own work, takes its screen, runs the viewer over it with the word at its cursor for
// Auto-Lookup, and gives everything back as it was.
#pragma once

#include <cstdint>

namespace qx {

struct EventFrame;
struct ResidentEngine;

// WaitForDos: 0 when the application is (or became, within the ticks) between its work, 1 when
// it stayed busy. The application runs on meanwhile.
int WaitForDos(ResidentEngine& engine, const EventFrame& frame, std::uint32_t ticks);

// A pop-up ends a paste that is still running: what it shows may be another entry by then.
void PopUpSession(ResidentEngine& engine, const EventFrame& frame);
// The timer event's routine: one batch of Mark & Paste once the application is between its
// work, and the next one scheduled while text is left.
void PasteEvent(ResidentEngine& engine, const EventFrame& frame);

}  // namespace qx
