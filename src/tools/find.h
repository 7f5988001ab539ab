// qx --find: every line of every entry of the library's guides (or of the ones named) that
// holds a text, printed as FILE:PLACE:N: TEXT.
#pragma once

#include "tools/tool_request.h"

namespace qx {

struct DialogEngine;

int RunFind(DialogEngine& engine, const ToolRequest& request);

}  // namespace qx
