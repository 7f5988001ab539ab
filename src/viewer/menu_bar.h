// The viewer's window, its title row and menu bar, and the pull-down menus.
#pragma once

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
// Up (-1), Down (+1), first (PgUp, Home) and last (PgDn, End) item of the open pull-down.
void StepItem(Engine& engine, int direction);
void FirstOrLastItem(Engine& engine, bool last);
bool PullDownOpen(const Engine& engine);
// The Auto-Lookup mark on the bottom border.
void DrawAutoLookupMark(Engine& engine);

}  // namespace qx
