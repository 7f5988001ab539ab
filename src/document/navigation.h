// Following the links of the help file: the starting entry, short-entry lines, menu items,
// the way back to the parent, and the neighbours of a long entry.
#pragma once

namespace qx {

struct DocumentEngine;

void ShowStartingEntry(DocumentEngine& engine);
void FollowShortEntryItem(DocumentEngine& engine);
void FollowMenuItem(DocumentEngine& engine, int slot, int item);
// False when the entry has no parent: the viewer then leaves.
bool GoToParent(DocumentEngine& engine);
void RememberCameFrom(DocumentEngine& engine);
void ApplyCameFrom(DocumentEngine& engine);
// True when the step was taken and the new entry shown.
bool NextLongEntry(DocumentEngine& engine);
bool PreviousLongEntry(DocumentEngine& engine);

}  // namespace qx
