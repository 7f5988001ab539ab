#include "resident/going_resident.h"

#include "resident/hot_key.h"
#include "resident/pop_up.h"
#include "resident/resident_copy.h"
#include "resident/resident_engine.h"
#include "resident/unload.h"

namespace qx {

void InstallEvents(ResidentEngine& engine) {
  FillHotKeyTable(engine.kernel.hotKeys, engine.settings.hotKeyList);
  engine.hotKeyEvent = HotKeyEvent(0x03);
  engine.timerEvent = TimerEvent(0x7F);
  InstallHotKeyDialogHooks(engine);
}

std::vector<std::string> RendezvousDirectories(const ResidentEngine& engine) {
  const Environment& environment = engine.platform.environment;
  std::vector<std::string> directories;
  for (const std::string& directory :
       {environment.RuntimeDirectory(), engine.directories.settingsDirectory}) {
    if (!directory.empty() && environment.IsPrivateDirectory(directory)) {
      directories.push_back(directory);
    }
  }
  return directories;
}

bool StartApplication(ResidentEngine& engine, std::string& error) {
  return engine.platform.host->Start(RendezvousDirectories(engine), ResidentSignature(), error);
}

bool OnKeyPressed(ResidentEngine& engine, std::uint8_t makeCode, std::uint8_t shifts) {
  Kernel& kernel = engine.kernel;
  if (!TakePortByte(kernel.port, kernel.hotKeys, makeCode, shifts)) return false;
  // The key is the kernel's now, whether or not the event can start: a viewer that runs
  // already ends as with F10.
  if (const auto frame =
          TriggerHotKeyEvent(kernel, engine.hotKeyEvent, engine.viewer.hotKeyPending)) {
    PopUpSession(engine, *frame);
    EndEvent(kernel, *frame);
  }
  // A paste started in the pop-up goes on at the ticks.
  engine.platform.host->WantTicks(kernel.timer.armed);
  // Uninstall in the pop-up: the copy goes now that the application runs again.
  if ((kernel.requests & kernel_requests::UnloadPending) != 0) {
    kernel.requests = 0;
    engine.platform.host->Unload(true);
  }
  return true;
}

void OnTimerTick(ResidentEngine& engine) {
  Kernel& kernel = engine.kernel;
  const bool stackRoom = kernel.stackTop >= kernel.stackBase + engine.timerEvent.stackSize;
  if (OnTick(kernel.timer, kernel.state, stackRoom) == TickOutcome::RunTimer) {
    if (const auto frame = StartEvent(kernel, engine.timerEvent)) {
      PasteEvent(engine, *frame);
      EndEvent(kernel, *frame);
    }
  }
  engine.platform.host->WantTicks(kernel.timer.armed);
}

int GoResident(ResidentEngine& engine) {
  Kernel& kernel = engine.kernel;
  Host& host = *engine.platform.host;
  // While a copy started inside this one lives, the hot key is its.
  const auto takesKey = [&kernel, &host](std::uint8_t makeCode, std::uint8_t shifts) {
    return MatchHotKey(kernel.hotKeys, makeCode, static_cast<std::uint8_t>(shifts & 0x0F))
               .has_value() &&
           !host.HooksTakenOver();
  };
  const auto keyPressed = [&engine](std::uint8_t makeCode, std::uint8_t shifts) {
    return OnKeyPressed(engine, makeCode, shifts);
  };
  // Keys typed into a pop-up pass the same hook: the hot key there ends the viewer.
  if (engine.platform.keyboard != nullptr) engine.platform.keyboard->SetPortHook(keyPressed);
  const HostHooks hooks{takesKey, keyPressed, [&engine] { OnTimerTick(engine); },
                        [&engine] { return AcceptUnload(engine); }};
  kernel.state = 0;  // resident: events may start from now on
  host.WantTicks(kernel.timer.armed);
  const int status = host.Run(hooks);
  kernel.state = kernel_state::Starting;
  if (engine.platform.keyboard != nullptr) engine.platform.keyboard->SetPortHook({});
  return status;
}

}  // namespace qx
