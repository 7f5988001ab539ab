/*
 * Writes text at the pen as a teletype does, wrapping at the right edge and scrolling at the
 * bottom. Printed text passes from the formatter to ConsoleWrite one character at a time, and
 * NextRow handles both line feeds and full rows. The hardware cursor moves only once, after a
 * whole print.
 */
#include "screen/console.h"

#include "screen/screen_engine.h"
#include "screen/sound.h"
#include "screen/text_screen.h"

namespace qx {
namespace {

constexpr int TabStop = 8;

}  // namespace

void ScrollScreenUp(ScreenEngine& engine) {
  TextScreen& screen = engine.screen;
  Video& video = *engine.platform.video;
  std::span<Cell> page = video.Page();
  const auto columns = static_cast<std::size_t>(screen.columns);
  const auto cells = std::min(page.size(), static_cast<std::size_t>(screen.cellCount));
  // With one row or less there is nothing to move, and the subtraction below would give zero or
  // wrap around.
  if (cells <= columns) return;
  page = page.first(cells);
  screen.access->move(video, page, 0, columns, cells - columns);
  const Cell blank = static_cast<Cell>((screen.currentAttribute << 8) | ' ');
  screen.access->fill(video, page.subspan(cells - columns), blank);
}

namespace {

void NextRow(ScreenEngine& engine) {
  TextScreen& screen = engine.screen;
  screen.writeColumn = 0;
  if (++screen.writeRow < screen.rows) return;
  ScrollScreenUp(engine);
  screen.writeRow = screen.rows - 1;
}

}  // namespace

void ConsoleWrite(ScreenEngine& engine, std::uint8_t character) {
  TextScreen& screen = engine.screen;
  switch (character) {
    case '\r':
      screen.writeColumn = 0;
      return;
    case '\n':
      NextRow(engine);
      return;
    case '\t':
      do {
        // At least one blank is written: column 5 goes to 8, and column 8 to 16. A wrap sets
        // column 0, which also ends the loop.
        ConsoleWrite(engine, ' ');
      } while (screen.writeColumn % TabStop != 0);
      return;
    case '\b':
      if (screen.writeColumn > 0) --screen.writeColumn;
      return;
    case '\a':
      Beep(engine, 896, 100);
      return;
    default:
      PutChar(engine, character);
      if (screen.writeColumn >= screen.columns) NextRow(engine);
      return;
  }
}

void ConsolePrintList(ScreenEngine& engine, std::string_view format,
                      std::span<const FormatArg> args) {
  FormatTo(
      [](void* context, char c) {
        ConsoleWrite(*static_cast<ScreenEngine*>(context), static_cast<std::uint8_t>(c));
      },
      &engine, format, args);
  SetCursorToPen(engine);
}

}  // namespace qx
