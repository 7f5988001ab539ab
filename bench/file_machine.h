// The engine on real file services with the simulated screen, keyboard and console, so a
// benchmark measures the files and the engine, not a terminal.
#pragma once

#include "engine.h"
#include "platform/posix/posix_dos.h"
#include "platform/sim/sim_platform.h"
#include "screen/text_screen.h"

namespace qx::bench {

struct FileMachine {
  SimPlatform sim;
  PosixDos disk;
  Dos dos{disk};
  Platform platform{dos,         sim.environment, sim.clock,     sim.speaker, sim.console,
                    LinuxTraits, &sim.video,      &sim.keyboard, &sim.mouse,  &sim.host};
  Engine engine{platform};

  FileMachine() {
    DetectAdapter(engine);
    ApplyColorSets(engine);
  }
};

}  // namespace qx::bench
