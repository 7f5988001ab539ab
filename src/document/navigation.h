// Following the links of the help file: the starting entry, short-entry lines, menu items,
// the way back to the parent, and the neighbours of a long entry.
#pragma once

namespace qx {

struct Engine;

void ShowStartingEntry(Engine& engine);
void FollowShortEntryItem(Engine& engine);
void FollowMenuItem(Engine& engine, int slot, int item);
// False when the entry has no parent: the viewer then leaves.
bool GoToParent(Engine& engine);
void RememberCameFrom(Engine& engine);
void ApplyCameFrom(Engine& engine);
// True when the step was taken and the new entry shown.
bool NextLongEntry(Engine& engine);
bool PreviousLongEntry(Engine& engine);

}  // namespace qx
