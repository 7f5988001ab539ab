// qx: the program on a Linux terminal.
#include <string_view>
#include <vector>

#include "engine.h"
#include "platform/posix/posix_platform.h"
#include "startup/command_line.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  qx::PosixPlatform machine;
  qx::Engine engine(machine.platform());
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  // A command line that is not understood is refused before anything is drawn or read.
  if (const auto refusal = qx::CheckArguments(arguments)) {
    machine.platform().console.WriteError(*refusal);
    machine.platform().console.WriteError(qx::TryHelpMessage);
    return qx::UsageErrorStatus;
  }
  if (const auto tool = qx::ReadToolCommand(arguments)) engine.startup.tool = tool->request;
  engine.startup.exportRequest = qx::ReadExportCommand(arguments);
  engine.startup.commandTail = qx::BuildCommandTail(arguments);
  return qx::RunStartup(engine);
}
