/*
 * Draws the two start-up screens through the engine's text screen. The usage screen builds its
 * lines as padded strings, then sends them to the screen or, without usable video, to the console.
 * The sign-on screen draws a box, lays formatted text inside it and puts the hot key's name on the
 * text's last line. The pen and the current attribute are state kept in the engine, so they have
 * to be set before the drawing call that relies on them.
 */
#include "startup/usage_screen.h"

#include <string>

#include "engine.h"
#include "screen/sound.h"
#include "screen/text_screen.h"
#include "startup/formatted_writer.h"

namespace qx {

// Lines 2 and 24 are rules drawn in code; their slots here stay empty.
const std::array<std::string_view, 24> UsageText = {
    "  Command Line Usage: QX <parameters>",
    "",
    "   -? or /?    Displays the help screen that you are viewing.",
    "   -Fpath\\file Specifies a default Help File to Load.",
    "   -I          Enables Intense Background Colors.",
    "   -BW         Forces Engine to display Monochrome Color Set.",
    "   -Mnum       Mouse Sensitivity: Range 1-99, Default: 12  (1=Min / 99=Max)",
    "   -B3         Activates Brief/Sage indentx macro during Pasting.",
    "   -C          Forces Engine to use Conventional Memory.",
    "   -MC         Moves only the CODE Segment to EMS. (Use with STEALTH MODE)",
    "   -L          Locks Engine from Re-Entrant Calls while in EMS.",
    "   -S          Disables Memory Scan. Useful for older SCSI cards.",
    "               Use ONLY if system lockup occurs before Sign-On Msg appears.",
    "   -V          Enables Vector Swapping. Use with DOS Edit, MS Quick Env etc.",
    "   -Pnum       Text Pasting Speed. Range 1-9   Default:1 (fastest)",
    "   -O          Disables Outdenting while Text Pasting.",
    "   -U          Unloads Engine from Memory.",
    "   -N          Loads Engine as a Non-Memory-Resident Program.",
    "   -N \"123\"    Loads QX in Non-Resident mode and launches a search.",
    "   -LPT<port>  Defines which printer port to use as a default.",
    "   -BS         Disables the alphabetical name sorting on Help Files.",
    "   -FS         Forces the QX screen to display in FULL SCREEN MODE.",
    "   -E          Shuts off the [Exit Quexa] prompt.",
    "",
};

// The sign-on box's twelve lines of 32 characters, each colour code in front of its text.
const std::string_view SignOnText =
    "     `6Quexa Hypertext System     `m"
    "   `5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4   `m"
    "                                `m"
    "                                `m"
    "                                `m"
    "                                `m"
    "                                `m"
    "   `5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4   `m"
    "          `3Version 1.33          `m"
    "   `5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4   `m"
    "         `2Default Hot Key        `m"
    "                                `c";

const std::array<std::uint8_t, 7> SignOnColors = {0x11, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
const std::array<std::uint8_t, 7> SignOnMonoColors = {0x00, 0x0F, 0x07, 0x0F, 0x07, 0x0F, 0x0F};

namespace {

constexpr std::size_t UsageWidth = 77;

// The usage lines padded to their width, the two rules drawn out.
std::array<std::string, UsageText.size()> UsageLines() {
  std::array<std::string, UsageText.size()> lines;
  for (std::size_t i = 0; i < UsageText.size(); ++i) {
    // Index 1 is the second line. Its rule comes to 2 + 74 = 76 characters, one short of the last
    // line's 2 + 75 = 77, and the resize below adds the missing blank.
    if (i == 1) {
      lines[i] = "  " + std::string(74, '\xC4');
    } else if (i + 1 == UsageText.size()) {
      lines[i] = "  " + std::string(75, '\xCD');
    } else {
      lines[i] = std::string(UsageText[i]);
    }
    // resize cuts as well as pads: a text longer than 77 characters would lose its end here
    // without notice.
    lines[i].resize(UsageWidth, ' ');
  }
  return lines;
}

// Without a screen (output to a file or a pipe) the text goes out as lines.
void WriteUsageToConsole(Engine& engine, const std::array<std::string, UsageText.size()>& lines) {
  std::string text = "\n";
  // Drops the padding again. For a line of blanks alone find_last_not_of gives npos, and npos + 1
  // wraps to 0, so just the leading blank is left of it.
  for (const std::string& line : lines)
    text += " " + line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  engine.platform.console.Write(text);
}

void CursorToLastRow(Engine& engine) {
  SetCursor(engine, 0, engine.screen.rows - 1);
}

}  // namespace

void ShowUsage(Engine& engine) {
  const auto lines = UsageLines();
  Video* video = engine.platform.video;
  if (video == nullptr || !video->Available()) {
    WriteUsageToConsole(engine, lines);
    StandardBeep(engine);
    return;
  }
  TextScreen& screen = engine.screen;
  ClearScreen(engine);
  SetPen(engine, 1, 2);
  screen.currentAttribute = 0x07;
  // The views point into the strings of lines, which therefore has to live until WriteLines
  // returns. There is one slot more than there are lines: views[24] stays an empty view after the
  // last.
  std::array<std::string_view, UsageText.size() + 1> views{};
  for (std::size_t i = 0; i < lines.size(); ++i)
    views[i] = lines[i];
  WriteLines(engine, views);
  StandardBeep(engine);
  CursorToLastRow(engine);
}

void ShowSignOn(Engine& engine) {
  TextScreen& screen = engine.screen;
  const bool color = screen.colorDisplay;
  ClearScreen(engine);
  SetPen(engine, 1, 2);
  screen.currentAttribute = color ? 0x1E : 0x0F;
  DrawBox(engine, 34, 14, DoubleLine);
  // One column and one row inside the box's corner at 1, 2: the text's 32 columns and 12 lines
  // exactly fill the inside of the 34 by 14 box.
  SetPen(engine, 2, 3);
  WriteFormatted(engine, SignOnText, color ? std::span(SignOnColors) : std::span(SignOnMonoColors));
  const std::string_view name = engine.settings.hotKeyName.data();
  // Centres the name in columns 2 to 33 of row 14, the blank twelfth line of the text. A name of
  // 10 characters starts at (36 - 10) / 2 = 13 and leaves 11 blanks on either side; one of more
  // than 32 would run onto the frame.
  SetPen(engine, (36 - static_cast<int>(name.size())) / 2, 14);
  screen.currentAttribute = color ? 0x1F : 0x0F;
  PutString(engine, name);
  CursorToLastRow(engine);
}

}  // namespace qx
