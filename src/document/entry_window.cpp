#include "document/entry_window.h"

#include <algorithm>
#include <string>

#include "document/document_engine.h"
#include "document/entry_text.h"
#include "document/help_format.h"
#include "document/reader.h"
#include "screen/format.h"
#include "screen/text_screen.h"

namespace qx {
namespace {

constexpr int FirstTextRow = 3;
constexpr int TextColumns = 78;
constexpr int LastTextColumn = 78;
constexpr std::uint8_t BarMarker = 0x10;
constexpr std::uint8_t FrameLine = 0xBA;
constexpr int FileListBarColumn = 16;
constexpr int FileListBarWidth = 43;

bool ShowsFileList(const DocumentEngine& engine) {
  return engine.entry.viewMode == ViewMode::FileListMode;
}

// R: the text rows less one; for the file list the screen rows less six.
int RowsLessOne(const DocumentEngine& engine) {
  if (ShowsFileList(engine)) return engine.screen.rows - 6;
  return engine.window.textRows - 1;
}

// N: the lines of the entry, or the files of the list.
int LineCount(DocumentEngine& engine) {
  if (ShowsFileList(engine)) {
    return engine.hooks.fileCount(engine);
  }
  return engine.entry.lineCount;
}

int BarScreenRow(const DocumentEngine& engine) {
  return ShowsFileList(engine) ? engine.entryWindow.barRow
                               : engine.window.windowTop + engine.entryWindow.barRow;
}

void DrawWindowAnew(DocumentEngine& engine) {
  engine.hooks.drawWindow(engine);
}

// Style of entry text: which attribute the pen has, and which toggle is on.
enum class Style : std::uint8_t { Normal, Bold, Reverse, Underline, Explicit };

struct StyleMachine {
  const ColorSet& colors;
  Style style = Style::Normal;
  std::uint8_t attribute;

  explicit StyleMachine(const ColorSet& set) : colors(set), attribute(set.normal) {}

  void Toggle(Style wanted, std::uint8_t wantedAttribute) {
    if (style == wanted) {
      style = Style::Normal;
      attribute = colors.normal;
    } else {
      style = wanted;
      attribute = wantedAttribute;
    }
  }
};

// Draws one decoded line from the pen at column 1 up to column 78.
void DrawLine(DocumentEngine& engine, std::span<const std::uint8_t> line) {
  TextScreen& screen = engine.screen;
  StyleMachine machine(screen.activeColors);
  std::size_t position = 0;
  while (screen.writeColumn <= LastTextColumn) {
    const TextItem item = NextTextItem(line, position);
    if (item.token == TextToken::End) break;
    switch (item.token) {
      case TextToken::Character:
        screen.currentAttribute = machine.attribute;
        PutChar(engine, item.value);
        break;
      case TextToken::BlankRun:
        screen.currentAttribute = machine.attribute;
        for (int i = 0; i < item.value && screen.writeColumn <= LastTextColumn; ++i)
          PutChar(engine, ' ');
        break;
      case TextToken::Attribute:
        machine.style = Style::Explicit;
        machine.attribute = item.value;
        break;
      case TextToken::Bold:
        machine.Toggle(Style::Bold, machine.colors.bold);
        break;
      case TextToken::Reverse:
        machine.Toggle(Style::Reverse, machine.colors.highlight);
        break;
      case TextToken::Underline:
        machine.Toggle(Style::Underline, machine.colors.underline);
        break;
      case TextToken::Normal:
        machine.style = Style::Normal;
        machine.attribute = machine.colors.normal;
        break;
      case TextToken::End:
        break;
    }
  }
}

}  // namespace

std::size_t LineLength(const Entry& entry, int line) {
  const int length = entry.LineOffsets[static_cast<std::size_t>(line) + 1] -
                     entry.LineOffsets[static_cast<std::size_t>(line)];
  return static_cast<std::size_t>(std::max(length, 0));
}

int ReadLineChunk(DocumentEngine& engine, int first, int last) {
  const Entry& entry = engine.entry;
  int line = first;
  std::size_t total = LineLength(entry, line++);
  while (line <= last && total + LineLength(entry, line) <= ReadBufferSize) {
    total += LineLength(entry, line++);
  }
  ReadBlock(engine,
            entry.entryOffset + static_cast<std::uint32_t>(RecordHeaderSize) +
                entry.LineOffsets[static_cast<std::size_t>(first)],
            total);
  DecodeBlock(std::span(engine.readBuffer.bytes).first(engine.readBuffer.valid));
  return line;
}

void DrawEntryLines(DocumentEngine& engine, int top) {
  if (ShowsFileList(engine)) {
    engine.hooks.drawFileRows(engine, top);
    return;
  }
  TextScreen& screen = engine.screen;
  const Entry& entry = engine.entry;
  const int rowsLessOne = RowsLessOne(engine);
  const int n = entry.lineCount;
  screen.currentAttribute = screen.activeColors.normal;
  const int firstRow = engine.window.windowTop + FirstTextRow;
  SetPen(engine, 1, firstRow);
  top = std::max(top, 0);
  const int last = std::min(top + rowsLessOne, n - 1);
  if (n < rowsLessOne) ClearRect(engine, {1, firstRow, TextColumns, rowsLessOne + 1});
  int line = top;
  while (line <= last) {
    const int first = line;
    line = ReadLineChunk(engine, first, last);
    const auto chunk =
        std::span<const std::uint8_t>(engine.readBuffer.bytes).first(engine.readBuffer.valid);
    std::size_t start = 0;
    for (int i = first; i < line; ++i) {
      if (n > rowsLessOne) {
        screen.currentAttribute = screen.activeColors.normal;
        RepeatHorizontal(engine, ' ', TextColumns);
        screen.writeColumn = 1;
      }
      const auto rest =
          start < chunk.size() ? chunk.subspan(start) : std::span<const std::uint8_t>{};
      DrawLine(engine, rest);
      start += StringAt(rest, 0).size() + 1;
      screen.writeColumn = 1;
      ++screen.writeRow;
      screen.currentAttribute = screen.activeColors.normal;
    }
  }
}

void DrawLightBar(DocumentEngine& engine) {
  TextScreen& screen = engine.screen;
  EntryWindow& window = engine.entryWindow;
  const int row = BarScreenRow(engine);
  screen.currentAttribute = screen.activeColors.highlight;
  screen.writeRow = row;
  switch (engine.entry.viewMode) {
    case ViewMode::ShortMode:
      screen.writeColumn = 1;
      GetBlock(engine, TextColumns, 1, window.barSave);
      FillAttribute(engine, TextColumns);
      break;
    case ViewMode::LongMode:
      screen.writeColumn = 0;
      PutChar(engine, BarMarker);
      screen.writeColumn = 1;
      GetBlock(engine, TextColumns, 1, window.barSave);
      if (window.searchHit) {
        FillAttribute(engine, TextColumns);
        window.searchHit = false;
      }
      break;
    case ViewMode::FileListMode:
      screen.writeColumn = FileListBarColumn;
      FillAttribute(engine, FileListBarWidth);
      break;
  }
  DrawPosition(engine);
}

void RemoveLightBar(DocumentEngine& engine) {
  TextScreen& screen = engine.screen;
  EntryWindow& window = engine.entryWindow;
  screen.writeRow = BarScreenRow(engine);
  switch (engine.entry.viewMode) {
    case ViewMode::ShortMode:
      screen.writeColumn = 1;
      PutBlock(engine, TextColumns, 1, window.barSave);
      break;
    case ViewMode::LongMode:
      screen.currentAttribute = screen.activeColors.normal;
      screen.writeColumn = 0;
      PutChar(engine, FrameLine);
      screen.writeColumn = 1;
      PutBlock(engine, TextColumns, 1, window.barSave);
      break;
    case ViewMode::FileListMode:
      screen.currentAttribute = screen.activeColors.menu;
      screen.writeColumn = FileListBarColumn;
      FillAttribute(engine, FileListBarWidth);
      break;
  }
}

void DrawPosition(DocumentEngine& engine) {
  TextScreen& screen = engine.screen;
  screen.currentAttribute = screen.activeColors.highlight;
  if (ShowsFileList(engine)) {
    SetPen(engine, 50, screen.rows - 2);
  } else {
    SetPen(engine, 70, engine.window.windowTop + RowsLessOne(engine) + 4);
  }
  PutString(engine, Format("%4d/%-4d", engine.entryWindow.currentLine + 1, LineCount(engine)));
  SetCursor(engine, 0, 0);
}

void DrawRelatedMarker(DocumentEngine& engine) {
  if (!engine.related.relatedPresent) return;
  TextScreen& screen = engine.screen;
  screen.currentAttribute = screen.activeColors.highlight;
  SetPen(engine, 2, engine.window.windowTop + 1);
  PutString(engine, " Related Topics: ");
}

int ScrollEntry(DocumentEngine& engine, ScrollCommand command, int line) {
  EntryWindow& window = engine.entryWindow;
  int L = window.currentLine;
  int B = window.barRow;
  int R = RowsLessOne(engine);
  int N = LineCount(engine);
  const int h = R / 2;
  auto store = [&] {
    window.currentLine = static_cast<std::int16_t>(L);
    window.barRow = static_cast<std::int16_t>(B);
  };
  auto show = [&](int top) {
    store();
    DrawEntryLines(engine, top);
  };
  auto remove = [&] {
    store();
    RemoveLightBar(engine);
  };
  auto bar = [&] {
    store();
    DrawLightBar(engine);
  };
  // Center places the bar for line L; the file list's first display places it the same way.
  auto place = [&](bool draw) {
    int top = 0;
    if (N - 1 < R || L <= h) {
      B = L + FirstTextRow;
    } else if (L < N - 1 - h) {
      top = L - h;
      B = h + FirstTextRow;
    } else {
      top = N - 1 - R;
      B = R - (N - 1 - L) + FirstTextRow;
    }
    if (draw) show(top);
    return top;
  };

  switch (command) {
    case ScrollCommand::Redraw: {
      line = std::clamp(line, 0, std::max(N - 1, 0));  // a line outside the entry is its nearest
      DrawWindowAnew(engine);
      int s = B;
      int t = 0;
      if (s - FirstTextRow >= R) {
        t = line - R;
        s = R + FirstTextRow;
      } else {
        t = line - (s - FirstTextRow);
      }
      L = line;
      B = s;
      show(t);
      DrawRelatedMarker(engine);
      if (N > 0) bar();
      break;
    }
    case ScrollCommand::Center:
      DrawWindowAnew(engine);
      L = std::clamp(line, 0, std::max(N - 1, 0));
      place(true);
      bar();
      DrawRelatedMarker(engine);
      break;
    case ScrollCommand::Init:
      if (ShowsFileList(engine)) {
        L = line;
        const int top = place(false);
        store();
        DrawEntryLines(engine, top);
      } else {
        B = FirstTextRow;
        L = 0;
        show(0);
        DrawRelatedMarker(engine);
      }
      if (N > 0) bar();
      break;
    case ScrollCommand::LineUp:
      if (N == 0 || L == 0) break;
      --L;
      if (B == FirstTextRow) {
        show(L);
      } else {
        remove();
        --B;
      }
      bar();
      break;
    case ScrollCommand::LineDown:
      if (N == 0 || L >= N - 1) break;
      ++L;
      if (B - FirstTextRow == R) {
        show(L - R);
      } else if (B - FirstTextRow < R) {
        remove();
        ++B;
      }
      bar();
      break;
    case ScrollCommand::PageUp: {
      if (N == 0 || L == 0) break;
      remove();
      const int t = L - (B - FirstTextRow);
      if (N - 1 <= R || t == 0) {
        L = 0;
        B = FirstTextRow;
      } else if (t <= R) {
        B = R + FirstTextRow;
        L = R;
        show(0);
      } else {
        B = R + FirstTextRow;
        L = t;
        show(t - R);
      }
      bar();
      break;
    }
    case ScrollCommand::PageDown: {
      if (N == 0 || L == N - 1) break;
      remove();
      const int t = L - (B - FirstTextRow);
      if (N - 1 < R) {
        L = N - 1;
        B = N + 2;
      } else if (t + R == N - 1) {
        L = N - 1;
        B = R + FirstTextRow;
      } else if (t + 2 * R >= N - 1) {
        L = N - 1 - R;
        B = FirstTextRow;
        show(L);
      } else {
        L = t + R;
        B = FirstTextRow;
        show(L);
      }
      bar();
      break;
    }
    case ScrollCommand::First:
      if (N == 0 || L == 0) break;
      remove();
      L = 0;
      B = FirstTextRow;
      if (N - 1 > R) show(0);
      bar();
      break;
    case ScrollCommand::Last:
      if (N == 0 || L == N - 1) break;
      remove();
      if (N - 1 < R) {
        L = N - 1;
        B = N + 2;
      } else {
        B = R + FirstTextRow;
        show(N - 1 - R);
        L = N - 1;
      }
      bar();
      break;
  }
  store();
  const int moved = static_cast<int>(command);
  if (moved >= 1 && moved <= 6) engine.hooks.updateMark(engine);
  return window.currentLine;
}

}  // namespace qx
