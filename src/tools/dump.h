// qx --dump: the text of a guide, entry by entry under its place, for pagers and scripts.
#pragma once

#include "tools/tool_request.h"

namespace qx {

struct DialogEngine;

int RunDump(DialogEngine& engine, const ToolRequest& request);

}  // namespace qx
