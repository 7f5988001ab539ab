// Going resident: the kernel installed over the application (the user's shell, started by the
// host), the hot key and the timer fed to it, until the application ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

struct ResidentEngine;

// The kernel's hot-key and timer events, from the settings' hot-key list.
void InstallEvents(ResidentEngine& engine);
// Where a later start may find this copy, in order: the runtime directory, then the settings
// directory, each only when no other user may write to it (and so replace what is there).
std::vector<std::string> RendezvousDirectories(const ResidentEngine& engine);
// Starts the application under the host; false, with the reason, when it cannot.
bool StartApplication(ResidentEngine& engine, std::string& error);
// Stays resident over the application until it ends; its exit status.
int GoResident(ResidentEngine& engine);

// What the kernel's interrupts do, as the host reports them.
// The keyboard: true when the key is a hot key and was taken (the event run if it could start).
bool OnKeyPressed(ResidentEngine& engine, std::uint8_t makeCode, std::uint8_t shifts);
// The timer: the countdown, the wait for the application, a due timer event.
void OnTimerTick(ResidentEngine& engine);

}  // namespace qx
