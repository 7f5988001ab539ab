// qx --history: the places where guides were left (QX.PLC), newest first, each in the
// written form --goto takes, behind its guide's path.
#pragma once

#include <string>

namespace qx {

struct DialogEngine;
struct GuidePlace;

// "PATH:PART > PART > ...:N", N the light bar's line from 1.
std::string HistoryLine(const GuidePlace& place);
// One line for each guide left at a place, newest first, on standard output.
void PrintHistory(DialogEngine& engine);

}  // namespace qx
