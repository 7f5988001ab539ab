// What the terminal's terminfo entry says about colours and line drawing.
#pragma once

#include <string>
#include <string_view>

namespace qx {

struct TerminfoEntry {
  bool found = false;
  int colors = -1;          // "colors"; -1 when the entry does not say
  std::string lineDrawing;  // "acsc": pairs of a VT100 line-drawing character and the
                            // terminal's own for it; empty when it has none
};

// The entry of a terminal type; not found for an empty or unknown type.
TerminfoEntry ReadTerminfo(std::string_view type);

}  // namespace qx
