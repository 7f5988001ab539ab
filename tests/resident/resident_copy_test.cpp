// Where a resident copy can be found by a later start: only in a directory no other user may
// write to, the runtime directory first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "platform/sim/sim_platform.h"
#include "resident/going_resident.h"

namespace qx {
namespace {

TEST(RendezvousDirectories, AreTheRuntimeThenTheSettingsDirectoryWhenPrivate) {
  struct Case {
    const char* name;
    std::string runtime;
    std::vector<std::string> shared;
    std::vector<std::string> expected;
  };
  const std::string run = "/run/user/1000/";
  const std::string settings = "C:\\QX\\";
  const Case cases[] = {
      {"both private", run, {}, {run, settings}},
      {"runtime directory unset", "", {}, {settings}},
      {"runtime directory shared (/tmp)", run, {run}, {settings}},
      {"settings directory shared", run, {settings}, {run}},
      {"both shared", run, {run, settings}, {}},
  };
  for (const Case& c : cases) {
    SimPlatform machine;
    Engine engine(machine.platform());
    engine.directories.settingsDirectory = settings;
    machine.environment.runtimeDirectory = c.runtime;
    machine.environment.sharedDirectories = c.shared;
    EXPECT_EQ(RendezvousDirectories(engine), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qx
