// The entry window: the text rows of the viewer's window, the light bar, scrolling and the
// position indicator. One command interpreter, ScrollEntry, moves the light bar.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/video.h"

namespace qx {

struct DocumentEngine;

// Where the viewer's window lies on the screen (kept by the viewer, read here).
struct WindowLayout {
  int windowTop = 0;
  int textRows = 21;  // the window is textRows + 4 rows high
};

struct EntryWindow {
  std::int16_t currentLine = 0;  // L, the line under the light bar
  std::int16_t barRow = 3;       // B, relative to windowTop; absolute for the file list
  std::array<Cell, 78> barSave{};
  bool searchHit = false;
};

enum class ScrollCommand : int {
  Init = 0,
  LineUp = 1,
  LineDown = 2,
  PageUp = 3,
  PageDown = 4,
  First = 5,
  Last = 6,
  Center = -1,
  Redraw = 99,
};

int ScrollEntry(DocumentEngine& engine, ScrollCommand command, int line);

struct Entry;
// The bytes of a line of the entry; 0 when its offsets go backwards.
std::size_t LineLength(const Entry& entry, int line);
// Reads lines from first on, up to last, into the read buffer, decoded: whole lines and at most
// a buffer full, unless the first line alone is longer (then as much of it as fits). Returns
// the line behind the chunk.
int ReadLineChunk(DocumentEngine& engine, int first, int last);
void DrawEntryLines(DocumentEngine& engine, int top);
void DrawLightBar(DocumentEngine& engine);
void RemoveLightBar(DocumentEngine& engine);
void DrawPosition(DocumentEngine& engine);
// The column of the window's position indicator (and of its messages), ten before the right edge.
int PositionColumn(const DocumentEngine& engine);
// The window's text columns: from column 1 to the last inside its right border.
int TextColumns(const DocumentEngine& engine);
void DrawRelatedMarker(DocumentEngine& engine);

}  // namespace qx
