// The Related Topics list of a long entry, and the PREVIOUS ENTRY row that leads back to the
// long entry left through a topic.
#pragma once

#include "platform/key_buffer.h"

namespace qx {

struct Engine;

enum class RelatedMove { Up, Down, First, Last };

void MeasureRelatedList(Engine& engine);
void OpenRelatedList(Engine& engine);
void MoveRelatedSelection(Engine& engine, RelatedMove move);
void SelectRelatedTopic(Engine& engine);
void CloseRelatedList(Engine& engine);
// First letters while a long entry is shown; true when the key was taken.
bool RelatedFirstLetter(Engine& engine, KeyCode key);

}  // namespace qx
