// qx --list: the guides of the library as the file selection finds them, and the guides that
// the other shell commands are named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "tools/tool_request.h"

namespace qx {

struct DialogEngine;

struct LibraryGuide {
  std::string path;   // the directory and the name as the directory holds it
  std::string name;   // the name alone
  std::string title;  // the title of its header, UTF-8
  std::uint64_t size = 0;
  CodePage codePage = CodePage::Cp437;  // remembered for it; its title is read in it
};

// The guides of the library in the file selection's order, from QX.HF, built again first when
// it is missing, not sound or stale. The list's handle is closed afterwards.
std::vector<LibraryGuide> ListLibrary(DialogEngine& engine);

// A guide named on the command line: the path as given when a file lies there, else the guide
// of the library of that name (".ng" added when the name has none). nullopt: neither.
std::optional<std::string> FindGuide(DialogEngine& engine, std::string_view name,
                                     const std::vector<LibraryGuide>& library);

// Where guides go, for the message that the library holds none.
void ReportEmptyLibrary(DialogEngine& engine);

int RunList(DialogEngine& engine, const ToolRequest& request);

}  // namespace qx
