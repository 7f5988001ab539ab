// The viewer's window, its title row and menu bar, and the pull-down menus.
#pragma once

#include <string_view>

#include "platform/key_buffer.h"

namespace qx {

struct ViewerEngine;

void DrawWindow(ViewerEngine& engine, bool rereadTitle);
void DrawTitleRow(ViewerEngine& engine, bool rereadTitle);
void DrawMenuBar(ViewerEngine& engine);
void MoveBarHighlight(ViewerEngine& engine);
void StepMenu(ViewerEngine& engine, int direction);  // -1 left, +1 right
void OpenPullDown(ViewerEngine& engine);
void MoveItemHighlight(ViewerEngine& engine);
void ClosePullDown(ViewerEngine& engine);
// The open pull-down drawn again with its highlighted item.
void RedrawPullDown(ViewerEngine& engine);
void FirstLetter(ViewerEngine& engine, KeyCode key);
// What first-letter selection compares: a key's character (or its scan code + 0x100 for a key
// without one) and a text's first character, a to z upper-cased; -1 for an empty text.
int LetterOf(KeyCode key);
int LetterOf(std::string_view text);
// Up (-1), Down (+1), first (PgUp, Home) and last (PgDn, End) item of the open pull-down.
void StepItem(ViewerEngine& engine, int direction);
void FirstOrLastItem(ViewerEngine& engine, bool last);
bool PullDownOpen(const ViewerEngine& engine);
// The Auto-Lookup mark on the bottom border.
void DrawAutoLookupMark(ViewerEngine& engine);

}  // namespace qx
