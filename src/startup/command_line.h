// The command line: the DOS-style command tail and the option table that reads it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/export_site.h"
#include "tools/tool_request.h"

namespace qx {

struct Engine;

// Rebuilds a command tail from program arguments (without the program name): a leading
// blank, then the arguments joined by blanks. An argument that is not an option (the lookup
// text of -N) or that holds a blank is wrapped in double quotes, as a user would have typed
// it before the shell took the quotes away; a lone -F takes the next argument as its value.
// "--" ends the options: every argument after it is text, and "--" itself is left out.
std::string BuildCommandTail(std::span<const std::string_view> arguments);

// The exit status of a command line that is refused, and the line that follows the reason.
inline constexpr int UsageErrorStatus = 2;
inline constexpr std::string_view TryHelpMessage = "Try 'qx --help'.";

// Checks program arguments (without the program name) against the option table, letters in
// either case: an argument that starts with "-" must be one of its options, with a value in
// the option's range. The reason the first one that is not is refused, "qx: " first; nullopt
// when all are options or text.
std::optional<std::string> CheckArguments(std::span<const std::string_view> arguments);

// The library from the shell (Linux additions): qx --list [--json], qx --find TEXT [-F GUIDE]...
// [--regex] [--json] [--count], qx --dump GUIDE [--goto PLACE], --find and --dump with -CPnnn
// for the guides' code page. Their arguments are read here,
// never through the DOS tail: a text to find may hold anything that the option table would
// take for an option. The value after --find, -F, --dump and --goto is taken whatever it
// holds; after "--" the arguments are the text or the guide.
struct ToolLine {
  ToolRequest request;
  std::optional<std::string> refusal;  // "qx: " and why, as CheckArguments gives it
};
// nullopt when the arguments ask for no shell command.
std::optional<ToolLine> ReadToolCommand(std::span<const std::string_view> arguments);

// qx --export html|md GUIDE DIR (a Linux addition): the three values after --export, taken
// whatever they hold, before "--"; nullopt when the arguments ask for no export (or
// CheckArguments refuses them).
std::optional<ExportRequest> ReadExportCommand(std::span<const std::string_view> arguments);

// Reads engine.startup.commandTail into engine.settings by the option table. The tail is
// upper-cased and marked in place, as the table's overwrite rules need.
void ParseCommandLine(Engine& engine);

}  // namespace qx
