// The Related Topics list of a long entry, and the PREVIOUS ENTRY row that leads back to the
// long entry left through a topic.
#pragma once

#include "platform/key_buffer.h"

namespace qx {

struct ViewerEngine;

enum class RelatedMove { Up, Down, First, Last };

void MeasureRelatedList(ViewerEngine& engine);
void OpenRelatedList(ViewerEngine& engine);
void MoveRelatedSelection(ViewerEngine& engine, RelatedMove move);
void SelectRelatedTopic(ViewerEngine& engine);
void CloseRelatedList(ViewerEngine& engine);
// The open list drawn again with its selection.
void RedrawRelatedList(ViewerEngine& engine);
// First letters while a long entry is shown; true when the key was taken.
bool RelatedFirstLetter(ViewerEngine& engine, KeyCode key);

}  // namespace qx
