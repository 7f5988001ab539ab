// The viewer's window, its title row and menu bar, and the pull-down menus.
#pragma once

#include <string_view>

#include "platform/key_buffer.h"

namespace qx {

struct Engine;

void DrawWindow(Engine& engine, bool rereadTitle);
void DrawTitleRow(Engine& engine, bool rereadTitle);
void DrawMenuBar(Engine& engine);
void MoveBarHighlight(Engine& engine);
void StepMenu(Engine& engine, int direction);  // -1 left, +1 right
void OpenPullDown(Engine& engine);
void MoveItemHighlight(Engine& engine);
void ClosePullDown(Engine& engine);
void FirstLetter(Engine& engine, KeyCode key);
// What first-letter selection compares: a key's character (or its scan code + 0x100 for a key
// without one) and a text's first character, a to z upper-cased; -1 for an empty text.
int LetterOf(KeyCode key);
int LetterOf(std::string_view text);
// Up (-1), Down (+1), first (PgUp, Home) and last (PgDn, End) item of the open pull-down.
void StepItem(Engine& engine, int direction);
void FirstOrLastItem(Engine& engine, bool last);
bool PullDownOpen(const Engine& engine);
// The Auto-Lookup mark on the bottom border.
void DrawAutoLookupMark(Engine& engine);

}  // namespace qx
