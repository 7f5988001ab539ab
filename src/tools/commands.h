// The shell commands of the library, run in place of the viewer or the resident copy.
#pragma once

#include "tools/tool_request.h"

namespace qx {

struct DialogEngine;

// Runs the command and returns its exit status. The settings and the search directories are
// read already.
int RunTool(DialogEngine& engine, const ToolRequest& request);

}  // namespace qx
