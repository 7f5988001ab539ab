// A shell command of the library, as the command line asks for it: qx --list, qx --find TEXT
// and qx --dump GUIDE, with their own options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace qx {

enum class ToolCommand : std::uint8_t { None, List, Find, Dump };

struct ToolRequest {
  ToolCommand command = ToolCommand::None;
  std::string text;                 // --find: the text or the expression, as typed (UTF-8)
  std::vector<std::string> guides;  // --find: each -F; --dump: its guide
  std::string place;                // --dump --goto
  bool gotoGiven = false;
  bool regex = false;
  bool json = false;
  bool count = false;
  std::optional<CodePage> codePage;  // -CPnnn: the guides' text is read in it
};

// The exit statuses of the shell commands, grep's: found, not found, trouble.
inline constexpr int ToolFound = 0;
inline constexpr int ToolNotFound = 1;
inline constexpr int ToolTrouble = 2;

}  // namespace qx
