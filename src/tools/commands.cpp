#include "tools/commands.h"

#include "tools/dump.h"
#include "tools/find.h"
#include "tools/library.h"

namespace qx {

int RunTool(DialogEngine& engine, const ToolRequest& request) {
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
