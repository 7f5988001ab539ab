// Text Search, Find Next and Auto-Lookup: one search text and one search state, so Find Next
// continues whichever search ran last.
#pragma once

#include "platform/key_buffer.h"

namespace qx {

struct Engine;

// The dialog that asks for the text; returns the key that ended it.
KeyCode SearchDialog(Engine& engine);
// Text Search (ask) or Find Next and Auto-Lookup (not ask).
void TextSearch(Engine& engine, bool ask);
// Counts the matches of the current entry; true at the wanted one, which is then shown.
bool SearchEntry(Engine& engine);
void ShowSearching(Engine& engine);
void ShowNotFound(Engine& engine);
// The word under the application's cursor becomes the search text and is painted.
void CaptureWord(Engine& engine);

}  // namespace qx
