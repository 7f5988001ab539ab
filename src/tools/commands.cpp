#include "tools/commands.h"

#include "dialog_engine.h"
#include "tools/dump.h"
#include "tools/find.h"
#include "tools/library.h"

namespace qx {

int RunTool(DialogEngine& engine, const ToolRequest& request) {
  // -CP given to a command stands for every guide it reads, as -CP given to the viewer does.
  if (request.codePage) {
    engine.settings.codePage = *request.codePage;
    engine.settings.codePageGiven = true;
  }
  switch (request.command) {
    case ToolCommand::List:
      return RunList(engine, request);
    case ToolCommand::Find:
      return RunFind(engine, request);
    case ToolCommand::Dump:
      return RunDump(engine, request);
    case ToolCommand::None:
      break;
  }
  return ToolTrouble;
}

}  // namespace qx
