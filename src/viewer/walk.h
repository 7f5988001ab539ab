// A walk through the help file as the viewer's keys take it: a menu item chosen from its
// pull-down, then short-entry lines and Related Topics followed with Enter, ending on a line. The
// way back (Esc) is then what walking there by hand leaves.
#pragma once

#include <cstdint>
#include <vector>

namespace qx {

struct ViewerEngine;

enum class StepKind : std::uint8_t { Line, RelatedTopic };

// A line of a short entry, or a topic of a long entry's Related Topics (from 0, as the file
// holds them: the PREVIOUS ENTRY row not counted).
struct WalkStep {
  StepKind kind = StepKind::Line;
  int index = 0;
  friend bool operator==(const WalkStep&, const WalkStep&) = default;
};

struct Walk {
  int slot = 0;                 // the menu's slot (1..); 0: the walk starts at the starting entry
  int item = 0;                 // the item of that menu, from 0
  bool pullDownOnly = false;    // the menu is left pulled down with the item highlighted
  std::vector<WalkStep> steps;  // followed one after the other
  int line = 0;                 // the line put under the light bar in the entry reached, from 0
};

// Takes the walk from the entry the viewer shows; a step the file does not allow ends it
// where it got to.
void TakeWalk(ViewerEngine& engine, const Walk& walk);

}  // namespace qx
