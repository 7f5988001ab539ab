/*
 * Draws characters, attributes, boxes and blocks into the video page and keeps the pen, the
 * current attribute and the cursor. Drawing goes from a pen or rectangle to a linear cell index,
 * then through RunAt, which clips it to the page, and last through engine.screen.access, a table
 * of functions such as PlainAccess or SnowGuardedAccess. The index knows no row ends, so code that
 * must stay within a row cuts its count first. While penDrawsText is set, written cells are also
 * recorded as text marks, which are cleared and moved separately from the cells.
 */
#include "screen/text_screen.h"

#include <algorithm>
#include <vector>

#include "screen/screen_engine.h"

namespace qx {
namespace {

// Plain access: block moves straight into the page.
void PlainFill(Video& /*video*/, std::span<Cell> cells, Cell value) {
  std::fill(cells.begin(), cells.end(), value);
}
void PlainCopy(Video& /*video*/, std::span<const Cell> from, std::span<Cell> into) {
  std::copy_n(from.begin(), std::min(from.size(), into.size()), into.begin());
}
Cell PlainRead(Video& /*video*/, const Cell& cell) {
  return cell;
}
void PlainWrite(Video& /*video*/, Cell& cell, Cell value) {
  cell = value;
}
void PlainWriteAttribute(Video& /*video*/, Cell& cell, std::uint8_t attribute) {
  // The attribute is the high byte of a cell; the character in the low byte stays.
  cell = static_cast<Cell>((cell & 0x00FF) | (attribute << 8));
}
// The cells are copied from the front up, so where the two runs overlap, to must lie below from.
// Nothing is clipped here; both runs must fit in the page.
void PlainMove(Video& /*video*/, std::span<Cell> page, std::size_t to, std::size_t from,
               std::size_t count) {
  std::copy_n(page.begin() + static_cast<std::ptrdiff_t>(from), count,
              page.begin() + static_cast<std::ptrdiff_t>(to));
}

// Snow-guarded access: every single access waits for the start of a retrace.
void GuardedFill(Video& video, std::span<Cell> cells, Cell value) {
  for (auto& cell : cells) {
    video.WaitForRetrace();
    cell = value;
  }
}
void GuardedCopy(Video& video, std::span<const Cell> from, std::span<Cell> into) {
  const std::size_t count = std::min(from.size(), into.size());
  for (std::size_t i = 0; i < count; ++i) {
    video.WaitForRetrace();
    into[i] = from[i];
  }
}
Cell GuardedRead(Video& video, const Cell& cell) {
  video.WaitForRetrace();
  return cell;
}
void GuardedWrite(Video& video, Cell& cell, Cell value) {
  video.WaitForRetrace();
  cell = value;
}
void GuardedWriteAttribute(Video& video, Cell& cell, std::uint8_t attribute) {
  video.WaitForRetrace();
  cell = static_cast<Cell>((cell & 0x00FF) | (attribute << 8));
}
void GuardedMove(Video& video, std::span<Cell> page, std::size_t to, std::size_t from,
                 std::size_t count) {
  // Video to video: one wait before the read and one before the write.
  for (std::size_t i = 0; i < count; ++i) {
    video.WaitForRetrace();
    const Cell cell = page[from + i];
    video.WaitForRetrace();
    page[to + i] = cell;
  }
}

Video& VideoOf(ScreenEngine& engine) {
  return *engine.platform.video;
}

// The page as far as the geometry reaches and the platform provides it.
std::span<Cell> PageOf(ScreenEngine& engine) {
  const std::span<Cell> page = VideoOf(engine).Page();
  const auto cells = static_cast<std::size_t>(std::max(engine.screen.cellCount, 0));
  return page.first(std::min(page.size(), cells));
}

// A run of count cells from a linear cell index, clipped to the page.
std::span<Cell> RunAt(ScreenEngine& engine, long long index, long long count) {
  // With a page of 2000 cells, index -3 and count 5 leave cells 0 and 1, and index 1998 and count
  // 5 leave the last two; a run wholly outside comes back empty.
  const std::span<Cell> page = PageOf(engine);
  if (count <= 0) return {};
  // The part before the page comes off count first, while index still holds how much that is.
  if (index < 0) {
    count += index;
    index = 0;
  }
  const auto size = static_cast<long long>(page.size());
  if (count <= 0 || index >= size) return {};
  return page.subspan(static_cast<std::size_t>(index),
                      static_cast<std::size_t>(std::min(count, size - index)));
}

// The row is widened before the product, so it can't overflow an int. A column past the last one
// wraps: with 80 columns, column 80 of row 0 is cell 80, the start of row 1.
long long CellIndex(const TextScreen& screen, int column, int row) {
  return static_cast<long long>(row) * screen.columns + column;
}

// The cells of a rectangle's row that are on the screen: the count cut at the last column.
int CountWithinRow(const TextScreen& screen, int column, int count) {
  // Column 78 of 80 lets 2 of 5 cells through; a column past the edge gives a negative count,
  // which RunAt turns into an empty run.
  return std::min(count, screen.columns - column);
}

long long PenIndex(const TextScreen& screen) {
  return CellIndex(screen, screen.writeColumn, screen.writeRow);
}

Cell MakeCell(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<Cell>((attribute << 8) | character);
}

// Cells a pen that draws a guide's text wrote: marked with the byte, as far as the page goes.
void MarkText(ScreenEngine& engine, std::span<const Cell> run, std::uint8_t character) {
  if (!engine.screen.penDrawsText || run.empty()) return;
  const std::span<Cell> page = PageOf(engine);
  const std::span<TextMark> marks = VideoOf(engine).TextMarks();
  // The run must be part of the page itself, as its place is found from the distance between the
  // pointers.
  const auto first = static_cast<std::size_t>(run.data() - page.data());
  for (std::size_t i = first; i < first + run.size() && i < marks.size(); ++i)
    marks[i] = TextMark{true, character};
}

// The run goes on into the next row if count is too long, so callers that want one row cut count
// beforehand.
void FillCellsAt(ScreenEngine& engine, long long index, int count, std::uint8_t character) {
  const auto run = RunAt(engine, index, count);
  engine.screen.access->fill(VideoOf(engine), run,
                             MakeCell(character, engine.screen.currentAttribute));
  MarkText(engine, run, character);
}

void FillRectAt(ScreenEngine& engine, Rect area, std::uint8_t character) {
  if (area.width <= 0 || area.height <= 0) return;
  const int width = CountWithinRow(engine.screen, area.left, area.width);
  for (int r = 0; r < area.height; ++r) {
    FillCellsAt(engine, CellIndex(engine.screen, area.left, area.top + r), width, character);
  }
}

void WriteCellAt(ScreenEngine& engine, long long index, std::uint8_t character) {
  const auto run = RunAt(engine, index, 1);
  if (run.empty()) return;
  engine.screen.access->write(VideoOf(engine), run[0],
                              MakeCell(character, engine.screen.currentAttribute));
  MarkText(engine, run, character);
}

void VerticalAt(ScreenEngine& engine, int column, int row, std::uint8_t character, int count) {
  // Such a column would land in the following rows; rows below the page are dropped by
  // WriteCellAt.
  if (column >= engine.screen.columns) return;
  for (int i = 0; i < count; ++i) {
    WriteCellAt(engine, CellIndex(engine.screen, column, row + i), character);
  }
}

// The high byte picks the kind: 0x002A draws all eight parts with character 0x2A, 0x0101 takes
// entry 1 of BoxStyles, and a high byte of 2 takes the caller's own style.
BoxStyle ResolveStyle(std::uint16_t style, const BoxStyle* custom) {
  const int kind = style >> 8;
  const auto low = static_cast<std::uint8_t>(style & 0xFF);
  if (kind == 0) return {low, low, low, low, low, low, low, low};
  if (kind == 2 && custom != nullptr) return *custom;
  // An unknown style number or a missing custom style draws single lines.
  if (kind == 1 && low < BoxStyles.size()) return BoxStyles[low];
  return BoxStyles[0];
}

}  // namespace

const CellAccess PlainAccess{PlainFill,  PlainCopy,           PlainCopy, PlainRead,
                             PlainWrite, PlainWriteAttribute, PlainMove};
const CellAccess SnowGuardedAccess{GuardedFill,  GuardedCopy,           GuardedCopy, GuardedRead,
                                   GuardedWrite, GuardedWriteAttribute, GuardedMove};

void PutString(ScreenEngine& engine, std::string_view text) {
  TextScreen& screen = engine.screen;
  const std::size_t end = std::min(text.find('\0'), text.size());
  for (std::size_t i = 0; i < end; ++i) {
    WriteCellAt(engine, PenIndex(screen) + static_cast<long long>(i),
                static_cast<std::uint8_t>(text[i]));
  }
  // The pen moves by the full length even when cells fell off the page, so later text keeps its
  // place.
  screen.writeColumn += static_cast<int>(end);
}

void PutStringAt(ScreenEngine& engine, int column, int row, std::uint8_t attribute,
                 std::string_view text) {
  TextScreen& screen = engine.screen;
  screen.currentAttribute = attribute;
  SetPen(engine, column, row);
  PutString(engine, text);
}

void PutGuideText(ScreenEngine& engine, std::string_view text) {
  engine.screen.penDrawsText = true;
  PutString(engine, text);
  engine.screen.penDrawsText = false;
}

void PutStringUpTo(ScreenEngine& engine, std::string_view text, int lastColumn) {
  // lastColumn itself may be used: a pen at 70 and a last column of 79 give room for 10
  // characters.
  const int room = std::max(lastColumn - engine.screen.writeColumn + 1, 0);
  PutString(engine, text.substr(0, std::min(text.size(), static_cast<std::size_t>(room))));
}

void PutHints(ScreenEngine& engine, int row, int column, int firstColumn, int lastColumn,
              std::span<const std::string_view> hints, int gap) {
  if (hints.empty()) return;
  int text = 0;
  for (const std::string_view hint : hints)
    text += static_cast<int>(hint.size());
  const int gaps = static_cast<int>(hints.size()) - 1;
  const auto end = [&] { return column + text + gap * gaps - 1; };
  // Three hints of 60 characters in all, at column 2 with gap 4 and last column 65, would end at
  // 69; gap 3 ends at 67 and gap 2 at 65, which fits.
  while (gap > 1 && end() > lastColumn)
    --gap;
  // With the gaps at their smallest the row slides left, at most to firstColumn; what still sticks
  // out is cut by PutStringUpTo.
  if (end() > lastColumn) column = std::max(lastColumn - (text + gap * gaps) + 1, firstColumn);
  SetPen(engine, column, row);
  for (const std::string_view hint : hints) {
    PutStringUpTo(engine, hint, lastColumn);
    engine.screen.writeColumn += gap;
  }
}

void PutChar(ScreenEngine& engine, std::uint8_t character) {
  WriteCellAt(engine, PenIndex(engine.screen), character);
  ++engine.screen.writeColumn;
}

void RepeatHorizontal(ScreenEngine& engine, std::uint8_t character, int count) {
  if (count <= 0) return;
  FillCellsAt(engine, PenIndex(engine.screen), count, character);
  engine.screen.writeColumn += count;
}

void RepeatVertical(ScreenEngine& engine, std::uint8_t character, int count) {
  if (count <= 0) return;
  VerticalAt(engine, engine.screen.writeColumn, engine.screen.writeRow, character, count);
  engine.screen.writeRow += count;
}

void FillAttribute(ScreenEngine& engine, int count) {
  for (auto& cell : RunAt(engine, PenIndex(engine.screen), count)) {
    engine.screen.access->writeAttribute(VideoOf(engine), cell, engine.screen.currentAttribute);
  }
}

// Fills the page directly, not through FillCellsAt, so text marks are left alone even while
// penDrawsText is set.
void ClearScreen(ScreenEngine& engine, std::uint8_t character) {
  engine.screen.access->fill(VideoOf(engine), PageOf(engine),
                             MakeCell(character, engine.screen.currentAttribute));
}

void FillRect(ScreenEngine& engine, int width, int height, std::uint8_t character) {
  FillRectAt(engine, {engine.screen.writeColumn, engine.screen.writeRow, width, height}, character);
}

void ClearRect(ScreenEngine& engine, Rect area) {
  FillRectAt(engine, area, ' ');
}

// The block keeps rows of width cells even where the screen cuts them. A block 10 wide at column
// 75 of 80 copies 5 cells and starts the next row at entry 10; entries 5 to 9 keep what they held.
void GetBlock(ScreenEngine& engine, int width, int height, std::span<Cell> block) {
  const TextScreen& screen = engine.screen;
  if (width <= 0 || height <= 0) return;
  for (int r = 0; r < height; ++r) {
    const auto at = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
    if (at >= block.size()) return;
    const auto run = RunAt(engine, CellIndex(screen, screen.writeColumn, screen.writeRow + r),
                           CountWithinRow(screen, screen.writeColumn, width));
    screen.access->copyOut(VideoOf(engine), run, block.subspan(at));
  }
}

void PutBlock(ScreenEngine& engine, int width, int height, std::span<const Cell> block) {
  const TextScreen& screen = engine.screen;
  if (width <= 0 || height <= 0) return;
  for (int r = 0; r < height; ++r) {
    const auto at = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
    if (at >= block.size()) return;
    const auto run = RunAt(engine, CellIndex(screen, screen.writeColumn, screen.writeRow + r),
                           CountWithinRow(screen, screen.writeColumn, width));
    const auto from =
        block.subspan(at, std::min(block.size() - at, static_cast<std::size_t>(width)));
    screen.access->copyIn(VideoOf(engine), from, run);
  }
}

Cell ReadCell(ScreenEngine& engine, int byteOffset) {
  const auto run = RunAt(engine, byteOffset / 2, 1);
  // The offset counts bytes, two to a cell. Since -1 / 2 is 0, a negative offset needs its own
  // test, or -1 would read the first cell.
  if (byteOffset < 0 || run.empty()) return MakeCell(' ', 0x07);
  return engine.screen.access->read(VideoOf(engine), run[0]);
}

void DrawBox(ScreenEngine& engine, int width, int height, std::uint16_t style,
             const BoxStyle* custom) {
  if (width < 2 || height < 2) return;
  // The eight characters are, in order, the corners top left, top right, bottom right and bottom
  // left, then the top, bottom, left and right edges.
  const BoxStyle box = ResolveStyle(style, custom);
  const TextScreen& screen = engine.screen;
  const int c = screen.writeColumn;
  const int r = screen.writeRow;
  const int right = c + width - 1;
  const int bottom = r + height - 1;
  // The horizontal edges are cut here, and the corners and sides test their column, so a box too
  // wide for the screen loses its right part instead of wrapping.
  const int edge = CountWithinRow(screen, c + 1, width - 2);
  const auto corner = [&](int column, int row, std::uint8_t character) {
    if (column < screen.columns) WriteCellAt(engine, CellIndex(screen, column, row), character);
  };
  corner(c, r, box[0]);
  FillCellsAt(engine, CellIndex(screen, c + 1, r), edge, box[4]);
  corner(right, r, box[1]);
  VerticalAt(engine, c, r + 1, box[6], height - 2);
  corner(c, bottom, box[3]);
  FillCellsAt(engine, CellIndex(screen, c + 1, bottom), edge, box[5]);
  VerticalAt(engine, right, r + 1, box[7], height - 2);
  corner(right, bottom, box[2]);
}

// Only attributes change, so the characters beneath stay. ShadowAttribute is left as the current
// attribute, and a caller has to set its own before drawing on.
void DrawShadow(ScreenEngine& engine, Rect area) {
  for (int row = area.top; row < area.top + area.height; ++row) {
    for (auto& cell : RunAt(engine, CellIndex(engine.screen, area.left, row),
                            CountWithinRow(engine.screen, area.left, area.width))) {
      engine.screen.access->writeAttribute(VideoOf(engine), cell, ShadowAttribute);
    }
  }
  engine.screen.currentAttribute = ShadowAttribute;
}

void DrawFrame(ScreenEngine& engine, Rect frame, std::uint16_t style, std::uint8_t attribute,
               bool shadow) {
  TextScreen& screen = engine.screen;
  SetPen(engine, frame.left, frame.top);
  // The shadow falls one cell to the right and below.
  if (screen.colorDisplay && shadow)
    DrawShadow(engine, {frame.left + 1, frame.top + 1, frame.width, frame.height});
  // Set after the shadow, since DrawShadow changes the current attribute.
  screen.currentAttribute = attribute;
  // The box goes over the shadow: a frame on columns 10 to 29 has its shadow on 11 to 30, and only
  // column 30 and the row below the frame remain to be seen.
  DrawBox(engine, frame.width, frame.height, style);
  ClearRect(engine, {frame.left + 1, frame.top + 1, frame.width - 2, frame.height - 2});
}

Rect FitFrame(const TextScreen& screen, Rect frame) {
  const int columns = screen.layoutColumns;
  // Width comes first, as std::clamp needs an upper limit that is not below 0. With 80 columns, a
  // frame 30 wide at 60 moves to 50, and one 100 wide becomes 80 wide at 0.
  frame.width = std::min(frame.width, columns);
  frame.left = std::clamp(frame.left, 0, columns - frame.width);
  return frame;
}

void ClearTextMarks(ScreenEngine& engine, Rect area) {
  const std::span<TextMark> marks = VideoOf(engine).TextMarks();
  const TextScreen& screen = engine.screen;
  const int left = std::max(area.left, 0);
  const int right = std::min(area.left + area.width, screen.columns);
  for (int row = std::max(area.top, 0); row < area.top + area.height; ++row) {
    for (int column = left; column < right; ++column) {
      const auto at = static_cast<std::size_t>(CellIndex(screen, column, row));
      if (at < marks.size()) marks[at] = TextMark{};
    }
  }
}

void MoveTextMarks(ScreenEngine& engine, Rect area, int rows) {
  const std::span<TextMark> marks = VideoOf(engine).TextMarks();
  const TextScreen& screen = engine.screen;
  const int left = std::max(area.left, 0);
  const int right = std::min(area.left + area.width, screen.columns);
  const auto index = [&](int column, int row) {
    return static_cast<std::size_t>(CellIndex(screen, column, row));
  };
  // All marks are copied out before any is cleared or written, so the old and new areas may
  // overlap.
  std::vector<TextMark> moved;
  for (int row = area.top; row < area.top + area.height; ++row) {
    for (int column = left; column < right; ++column) {
      const bool inside = row >= 0 && index(column, row) < marks.size();
      // Cells off the page still take an entry, because the second loop counts next through the
      // same cells in the same order.
      moved.push_back(inside ? marks[index(column, row)] : TextMark{});
    }
  }
  ClearTextMarks(engine, area);
  std::size_t next = 0;
  // With rows -1 the marks go up one row, and those that leave the page are lost.
  for (int row = area.top + rows; row < area.top + rows + area.height; ++row) {
    for (int column = left; column < right; ++column, ++next) {
      if (row >= 0 && index(column, row) < marks.size()) marks[index(column, row)] = moved[next];
    }
  }
}

void SetPen(ScreenEngine& engine, int column, int row) {
  engine.screen.writeColumn = column;
  engine.screen.writeRow = row;
}

// Takes positions counted from 1: column 1, row 1 is pen 0, 0. SetPen alone leaves the cursor
// where it was.
void SetWritePosition(ScreenEngine& engine, int column, int row) {
  SetPen(engine, column - 1, row - 1);
  SetCursorToPen(engine);
}

void SetCursor(ScreenEngine& engine, int column, int row) {
  VideoOf(engine).SetCursorPosition(column, row);
}

void SetCursorToPen(ScreenEngine& engine) {
  SetCursor(engine, engine.screen.writeColumn, engine.screen.writeRow);
}

void SetCursorShape(ScreenEngine& engine, std::uint16_t shape) {
  VideoOf(engine).SetCursorShape(shape);
}

void HideCursor(ScreenEngine& engine) {
  SetCursorShape(engine, HiddenCursorShape);
}

void SaveCursor(ScreenEngine& engine) {
  TextScreen& screen = engine.screen;
  // Only the outermost save stores anything. From a depth of -1, two saves go to 0 and 1 and two
  // restores to 0 and -1, where the last one puts the cursor back.
  if (++screen.cursorSaveDepth != 0) return;
  Video& video = VideoOf(engine);
  const VideoGeometry geometry = video.Geometry();
  screen.savedCursorShape = video.CursorShape();
  screen.savedCursorColumn = geometry.cursorColumn;
  screen.savedCursorRow = geometry.cursorRow;
}

void RestoreCursor(ScreenEngine& engine) {
  TextScreen& screen = engine.screen;
  // A restore without a save does nothing and leaves the depth as it is.
  if (screen.cursorSaveDepth < 0) return;
  if (--screen.cursorSaveDepth >= 0) return;
  SetCursorShape(engine, screen.savedCursorShape);
  SetCursor(engine, screen.savedCursorColumn, screen.savedCursorRow);
}

}  // namespace qx
