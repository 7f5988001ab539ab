// A walk through the help file as the viewer's keys take it: a menu item chosen from its
// pull-down, then short-entry lines followed with Enter, ending on a line. The way back (Esc)
// is then what walking there by hand leaves.
#pragma once

#include <vector>

namespace qx {

struct ViewerEngine;

struct Walk {
  int slot = 0;               // the menu's slot (1..); 0: the walk starts at the starting entry
  int item = 0;               // the item of that menu, from 0
  bool pullDownOnly = false;  // the menu is left pulled down with the item highlighted
  std::vector<int> lines;     // the short-entry lines followed, from 0
  int line = 0;               // the line put under the light bar in the entry reached, from 0
};

// Takes the walk from the entry the viewer shows; a step the file does not allow ends it
// where it got to.
void TakeWalk(ViewerEngine& engine, const Walk& walk);

}  // namespace qx
