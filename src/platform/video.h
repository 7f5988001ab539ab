// The text screen: the video page as a buffer of character cells, the hardware cursor and
// the blink switch. On a terminal the page is presented by a renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/cp437.h"

namespace qx {

// Low byte: the code page 437 character; high byte: the attribute.
using Cell = std::uint16_t;

// Where the engine drew a guide's text, the byte it drew. Such a cell shows in the guide's code
// page while it still holds that byte (a shadow or the light bar over it changes only the
// attribute); every other cell is the engine's own and shows in code page 437, so frames stay
// frames where another code page has letters.
struct TextMark {
  bool text = false;
  std::uint8_t byte = 0;
};

constexpr bool ShowsText(Cell cell, TextMark mark) {
  return mark.text && (cell & 0xFF) == mark.byte;
}

// What the BIOS reports about the display, read by the adapter classification.
struct VideoProbe {
  std::uint8_t videoMode = 3;          // INT 10h function 0Fh
  std::uint16_t cursorShape = 0x0607;  // INT 10h function 03h: start line high, end line low
  bool egaInformation = true;          // INT 10h function 12h BL=10h changed BL
  bool displayCombination = true;      // INT 10h function 1A00h supported
  std::uint8_t activeDisplayCode = 8;  // its BL
  bool romSaysCompaqMono = false;      // "CO" at F000:FFEA
  std::uint8_t machineModel = 0xFC;    // F000:FFFE
  // The display shows no colour at all (a terminal without colours): the engine draws with the
  // monochrome colour set, whatever its settings say.
  bool colorless = false;
};

struct VideoGeometry {
  std::uint8_t videoMode = 3;  // 0x40:0x49
  int rowsByte = 24;           // rows minus one, as the BIOS keeps it (0x40:0x84)
  int columns = 80;            // 0x40:0x4A
  int activePage = 0;          // 0x40:0x62
  int pageStart = 0;           // byte offset of the visible page (0x40:0x4E)
  int cursorColumn = 0;
  int cursorRow = 0;
};

class Video {
 public:
  Video() = default;
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
  virtual ~Video() = default;

  virtual VideoProbe Probe() = 0;
  virtual VideoGeometry Geometry() = 0;
  // The visible page, row by row, at least as many cells as the geometry describes.
  virtual std::span<Cell> Page() = 0;
  // One mark for each cell of the page.
  virtual std::span<TextMark> TextMarks() = 0;
  // The code page the marked cells are shown in.
  virtual void SetTextCodePage(CodePage page) = 0;
  virtual void SetCursorPosition(int column, int row) = 0;
  virtual std::uint16_t CursorShape() = 0;
  virtual void SetCursorShape(std::uint16_t shape) = 0;
  // Bit 5 of the mode-control register: true while bit 7 of an attribute means blink.
  virtual bool Blink() = 0;
  virtual void SetBlink(bool on) = 0;
  // The adapter's status port (0x3DA or 0x3BA): bit 0 during horizontal retrace, bit 7 the
  // vertical retrace of a Hercules card.
  virtual std::uint8_t ReadStatusPort() = 0;
  // Waits for the start of a horizontal retrace, the moment a CGA takes a video access
  // without snow.
  virtual void WaitForRetrace() = 0;
  // Takes the screen for the engine's drawing (a terminal: raw input, its alternate screen),
  // before a session draws; Release gives it back.
  virtual void Acquire() = 0;
  // Shows the page as it now stands; a no-op where the page is the screen itself or the
  // screen has not been acquired.
  virtual void Present() = 0;
  // False where there is no screen to show the page on (output to a file or pipe).
  virtual bool Available() = 0;
  // False for a screen that cannot place the cursor (a dumb terminal): nothing can be drawn.
  virtual bool CursorAddressing() = 0;
  // True once after the screen changed its size since the geometry was last read: the engine
  // then reads it again and draws anew.
  virtual bool TakeResized() = 0;
  // Gives the screen back at the end of a run; with keepImage what was shown last stays
  // visible for the user.
  virtual void Release(bool keepImage) = 0;
  // Hands text (UTF-8, at most ClipboardLimit bytes) to the clipboard of the user's terminal;
  // over a resident copy's application it goes once the application has its screen back.
  // False where no terminal takes it (output to a file or pipe) or the text is too long.
  virtual bool SendToClipboard(std::string_view utf8) = 0;
};

// The most text the clipboard is given: as base64 in its escape sequence, 100,000 bytes in all,
// the most that the terminals which take such a sequence at all are known to take whole.
inline constexpr std::size_t ClipboardLimit = 74'994;

}  // namespace qx
