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

// Draws one decoded line from the pen at column 1 up to the window's right border.
void DrawLine(DocumentEngine& engine, std::span<const std::uint8_t> line) {
  TextScreen& screen = engine.screen;
  const int lastColumn = TextColumns(engine);
  StyleMachine machine(screen.activeColors);
  std::size_t position = 0;
  while (screen.writeColumn <= lastColumn) {
    const TextItem item = NextTextItem(line, position);
    if (item.token == TextToken::End) break;
    switch (item.token) {
      case TextToken::Character:
        screen.currentAttribute = machine.attribute;
        PutChar(engine, item.value);
        break;
      case TextToken::BlankRun:
        screen.currentAttribute = machine.attribute;
        for (int i = 0; i < item.value && screen.writeColumn <= lastColumn; ++i)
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
  const int columns = TextColumns(engine);
  // The text area's marks are the text drawn now; the file list drawn over it keeps them, for
  // the text that comes back when it closes.
  ClearTextMarks(engine, {1, firstRow, columns, rowsLessOne + 1});
  if (n < rowsLessOne) ClearRect(engine, {1, firstRow, columns, rowsLessOne + 1});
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
        RepeatHorizontal(engine, ' ', columns);
        screen.writeColumn = 1;
      }
      const auto rest =
          start < chunk.size() ? chunk.subspan(start) : std::span<const std::uint8_t>{};
      screen.penDrawsText = true;
      DrawLine(engine, rest);
      screen.penDrawsText = false;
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
  const int columns = TextColumns(engine);
  screen.currentAttribute = screen.activeColors.highlight;
  screen.writeRow = row;
  switch (engine.entry.viewMode) {
    case ViewMode::ShortMode:
      screen.writeColumn = 1;
      GetBlock(engine, columns, 1, window.barSave);
      FillAttribute(engine, columns);
      break;
    case ViewMode::LongMode:
      screen.writeColumn = 0;
      PutChar(engine, BarMarker);
      screen.writeColumn = 1;
      GetBlock(engine, columns, 1, window.barSave);
      if (window.searchHit) {
        FillAttribute(engine, columns);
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
  const int columns = TextColumns(engine);
  switch (engine.entry.viewMode) {
    case ViewMode::ShortMode:
      screen.writeColumn = 1;
      PutBlock(engine, columns, 1, window.barSave);
      break;
    case ViewMode::LongMode:
      screen.currentAttribute = screen.activeColors.normal;
      screen.writeColumn = 0;
      PutChar(engine, FrameLine);
      screen.writeColumn = 1;
      PutBlock(engine, columns, 1, window.barSave);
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
    SetPen(engine, PositionColumn(engine), engine.window.windowTop + RowsLessOne(engine) + 4);
  }
  PutString(engine, Format("%4d/%-4d", engine.entryWindow.currentLine + 1, LineCount(engine)));
  SetCursor(engine, 0, 0);
}

int PositionColumn(const DocumentEngine& engine) {
  return engine.screen.layoutColumns - 10;
}

int TextColumns(const DocumentEngine& engine) {
  return engine.screen.layoutColumns - 2;
}

void DrawRelatedMarker(DocumentEngine& engine) {
  if (!engine.related.relatedPresent) return;
  TextScreen& screen = engine.screen;
  screen.currentAttribute = screen.activeColors.highlight;
  SetPen(engine, 2, engine.window.windowTop + 1);
  PutString(engine, " Related Topics: ");
}

namespace {

// The light bar while a command moves it: the line under it and its row, in a text area whose
// rows are counted from 0 at the first text row. Drawing reads the place from the window, so
// it is stored before each drawing.
struct Bar {
  DocumentEngine& engine;
  int line;       // the line under the bar
  int row;        // the bar's row in the text area
  int lastRow;    // the text area's last row
  int lineCount;  // the entry's lines

  int LastLine() const { return lineCount - 1; }
  int TopLine() const { return line - row; }  // the line in the first row
  bool Empty() const { return lineCount == 0; }
  // Every line fits the text area with room to spare.
  bool Fits() const { return LastLine() < lastRow; }

  void Store() const {
    engine.entryWindow.currentLine = static_cast<std::int16_t>(line);
    engine.entryWindow.barRow = static_cast<std::int16_t>(row + FirstTextRow);
  }
  void ShowFrom(int top) const {
    Store();
    DrawEntryLines(engine, top);
  }
  void Remove() const {
    Store();
    RemoveLightBar(engine);
  }
  void Draw() const {
    Store();
    DrawLightBar(engine);
  }

  // Puts the bar on a line with the line as near the middle as the entry allows; returns the
  // line in the first row.
  int Centre() {
    const int middle = lastRow / 2;
    int top = 0;
    if (Fits() || line <= middle) {
      row = line;
    } else if (line < LastLine() - middle) {
      top = line - middle;
      row = middle;
    } else {
      top = LastLine() - lastRow;
      row = lastRow - (LastLine() - line);
    }
    return top;
  }
};

// The window drawn anew with the bar on the line in the row it had, or in the last row when
// that row is gone.
void RedrawAt(Bar& bar, int line) {
  line = std::clamp(line, 0, std::max(bar.LastLine(), 0));  // a line outside is its nearest
  DrawWindowAnew(bar.engine);
  bar.row = std::min(bar.row, bar.lastRow);
  bar.line = line;
  bar.ShowFrom(bar.TopLine());
  DrawRelatedMarker(bar.engine);
  if (!bar.Empty()) bar.Draw();
}

void CentreOn(Bar& bar, int line) {
  DrawWindowAnew(bar.engine);
  bar.line = std::clamp(line, 0, std::max(bar.LastLine(), 0));
  bar.ShowFrom(bar.Centre());
  bar.Draw();
  DrawRelatedMarker(bar.engine);
}

// A new entry starts at its first line; the file list starts centred on the chosen file.
void Start(Bar& bar, int line) {
  if (ShowsFileList(bar.engine)) {
    bar.line = line;
    bar.ShowFrom(bar.Centre());
  } else {
    bar.row = 0;
    bar.line = 0;
    bar.ShowFrom(0);
    DrawRelatedMarker(bar.engine);
  }
  if (!bar.Empty()) bar.Draw();
}

void LineUp(Bar& bar) {
  if (bar.Empty() || bar.line == 0) return;
  --bar.line;
  if (bar.row == 0) {
    bar.ShowFrom(bar.line);  // the text scrolls down under the bar
  } else {
    bar.Remove();
    --bar.row;
  }
  bar.Draw();
}

void LineDown(Bar& bar) {
  if (bar.Empty() || bar.line >= bar.LastLine()) return;
  ++bar.line;
  if (bar.row == bar.lastRow) {
    bar.ShowFrom(bar.line - bar.lastRow);  // the text scrolls up under the bar
  } else if (bar.row < bar.lastRow) {
    bar.Remove();
    ++bar.row;
  }
  bar.Draw();
}

// A page up ends with the bar in the last row on the line that was in the first.
void PageUp(Bar& bar) {
  if (bar.Empty() || bar.line == 0) return;
  bar.Remove();
  const int top = bar.TopLine();
  if (bar.LastLine() <= bar.lastRow || top == 0) {
    bar.line = 0;
    bar.row = 0;
  } else if (top <= bar.lastRow) {
    bar.row = bar.lastRow;
    bar.line = bar.lastRow;
    bar.ShowFrom(0);
  } else {
    bar.row = bar.lastRow;
    bar.line = top;
    bar.ShowFrom(top - bar.lastRow);
  }
  bar.Draw();
}

// A page down ends with the bar in the first row on the line that was in the last.
void PageDown(Bar& bar) {
  if (bar.Empty() || bar.line == bar.LastLine()) return;
  bar.Remove();
  const int top = bar.TopLine();
  if (bar.Fits()) {
    bar.line = bar.LastLine();
    bar.row = bar.LastLine();
  } else if (top + bar.lastRow == bar.LastLine()) {
    bar.line = bar.LastLine();
    bar.row = bar.lastRow;
  } else if (top + 2 * bar.lastRow >= bar.LastLine()) {
    bar.line = bar.LastLine() - bar.lastRow;
    bar.row = 0;
    bar.ShowFrom(bar.line);
  } else {
    bar.line = top + bar.lastRow;
    bar.row = 0;
    bar.ShowFrom(bar.line);
  }
  bar.Draw();
}

void First(Bar& bar) {
  if (bar.Empty() || bar.line == 0) return;
  bar.Remove();
  bar.line = 0;
  bar.row = 0;
  if (bar.LastLine() > bar.lastRow) bar.ShowFrom(0);
  bar.Draw();
}

void Last(Bar& bar) {
  if (bar.Empty() || bar.line == bar.LastLine()) return;
  bar.Remove();
  if (bar.Fits()) {
    bar.line = bar.LastLine();
    bar.row = bar.LastLine();
  } else {
    bar.row = bar.lastRow;
    bar.ShowFrom(bar.LastLine() - bar.lastRow);
    bar.line = bar.LastLine();
  }
  bar.Draw();
}

// The commands that move the bar; a mark follows it.
bool MovesTheBar(ScrollCommand command) {
  const int code = static_cast<int>(command);
  return code >= 1 && code <= 6;
}

}  // namespace

int ScrollEntry(DocumentEngine& engine, ScrollCommand command, int line) {
  const EntryWindow& window = engine.entryWindow;
  Bar bar{engine, window.currentLine, window.barRow - FirstTextRow, RowsLessOne(engine),
          LineCount(engine)};
  switch (command) {
    case ScrollCommand::Redraw:
      RedrawAt(bar, line);
      break;
    case ScrollCommand::Center:
      CentreOn(bar, line);
      break;
    case ScrollCommand::Init:
      Start(bar, line);
      break;
    case ScrollCommand::LineUp:
      LineUp(bar);
      break;
    case ScrollCommand::LineDown:
      LineDown(bar);
      break;
    case ScrollCommand::PageUp:
      PageUp(bar);
      break;
    case ScrollCommand::PageDown:
      PageDown(bar);
      break;
    case ScrollCommand::First:
      First(bar);
      break;
    case ScrollCommand::Last:
      Last(bar);
      break;
  }
  bar.Store();
  if (MovesTheBar(command)) engine.hooks.updateMark(engine);
  return window.currentLine;
}

}  // namespace qx
