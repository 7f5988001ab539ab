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

void PopUpSession(ResidentEngine& engine, const EventFrame& frame);

}  // namespace qx
