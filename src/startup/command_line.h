// The command line: the DOS-style command tail and the option table that reads it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qx {

struct Engine;

// Rebuilds a command tail from program arguments (without the program name): a leading
// blank, then the arguments joined by blanks. An argument that is not an option (the lookup
// text of -N) or that holds a blank is wrapped in double quotes, as a user would have typed
// it before the shell took the quotes away; a lone -F takes the next argument as its value.
std::string BuildCommandTail(std::span<const std::string_view> arguments);

// Reads engine.startup.commandTail into engine.settings by the option table. The tail is
// upper-cased and marked in place, as the table's overwrite rules need.
void ParseCommandLine(Engine& engine);

}  // namespace qx
