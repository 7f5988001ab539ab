// What the shell commands print: text made safe for a terminal, JSON strings, lines.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace qx {

// UTF-8 text with every control byte (below 0x20, and 0x7F) and every malformed sequence
// shown as "?": a file name is outside data and reaches the terminal.
std::string SafeText(std::string_view utf8);
// A JSON string of text that SafeText has made safe or that is well-formed UTF-8.
std::string JsonString(std::string_view utf8);
// A line of an entry as the viewer shows it, styles dropped, every byte its glyph in the
// guide's code page, in UTF-8.
std::string LineText(CodePage page, std::string_view decoded);

}  // namespace qx
