/*
 * Lets the user edit the five colour groups on screen, then keep or drop the result. ColorHook
 * takes the viewer's commands and passes each to its function. Edits go into screen.activeColors
 * alone; the stored set for the display in use, colorColors or monoColors, stays as it was until
 * ConfirmColors copies the edits over it. The marker's row in engine.colorDialog is what tells
 * which group is being edited, so OpenColorDialog, which sets it, has to run before the other
 * commands, and the options screen must already have its place.
 */
#include "options/color_dialog.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "dialog_engine.h"
#include "document/entry_window.h"
#include "options/options_screen.h"
#include "screen/text_screen.h"
#include "viewer/window.h"

namespace qx {
namespace {

constexpr int FrameLeft = 34;
constexpr int FrameWidth = 40;
constexpr int FrameRows = 12;
constexpr int MarkerColumn = 36;
constexpr int LabelColumn = 38;
constexpr int LabelWidth = 33;
constexpr int FirstGroupOffset = 4;  // the normal row, below the first option row
constexpr int GroupCount = 5;

constexpr std::array<std::string_view, GroupCount> Labels = {
    "   NORMAL TEXT COLORS            ", "   BOLD TEXT COLORS              ",
    "   HIGHLITE and REVERSE COLORS   ", "   PULL DOWN MENU COLORS         ",
    "   UNDERLINE for COLOR DISPLAY   ",
};

// The group of a row below the first group row: normal, bold, highlight, menu, underline.
std::uint8_t& Group(ColorSet& set, int group) {
  switch (group) {
    case 1:
      return set.bold;
    case 2:
      return set.highlight;
    case 3:
      return set.menu;
    case 4:
      return set.underline;
    // Group 0 and every index outside 1 to 4 give the normal colours, so the reference is valid
    // for any argument.
    default:
      return set.normal;
  }
}

int FirstGroupRow(const DialogEngine& engine) {
  return FirstOptionRow(engine) + FirstGroupOffset;
}

int MarkedGroup(const DialogEngine& engine) {
  // With the first group in row 7, a marker in row 9 gives 9 - 7 = 2, the highlight group.
  return engine.colorDialog.colorMarkerRow - FirstGroupRow(engine);
}

// The set the edits start from, and fall back to.
const ColorSet& StoredSet(const DialogEngine& engine) {
  const TextScreen& screen = engine.screen;
  return screen.colorDisplay ? screen.colorColors : screen.monoColors;
}

// How far a narrow screen moves the dialog left.
int Shift(const DialogEngine& engine) {
  return FitFrame(engine.screen, {FrameLeft, 0, FrameWidth, FrameRows}).left - FrameLeft;
}

void DrawMarker(DialogEngine& engine, std::uint8_t attribute, std::uint8_t character) {
  TextScreen& screen = engine.screen;
  screen.currentAttribute = attribute;
  SetPen(engine, MarkerColumn + Shift(engine), engine.colorDialog.colorMarkerRow);
  PutChar(engine, character);
}

std::uint8_t Blinking(const DialogEngine& engine, std::uint8_t attribute) {
  // Bit 7 of a text attribute means blinking only while blinking is on; otherwise it brightens the
  // background, so it is left alone then.
  return engine.settings.blinkEnabled ? static_cast<std::uint8_t>(attribute | 0x80) : attribute;
}

// The stored colours put back in force. The application's blink state, recorded when the
// viewer started, is kept: only the colours change here.
void ReapplyColorSets(DialogEngine& engine) {
  const bool applicationBlink = engine.screen.savedBlinkState;
  ApplyColorSets(engine);
  engine.screen.savedBlinkState = applicationBlink;
}

}  // namespace

std::uint8_t ChangedAttribute(std::uint8_t attribute, ColorCommand command) {
  const int a = attribute;
  // The low four bits are the foreground, the high four the background, and each wraps without
  // touching the other: 0x1F with ForegroundUp gives 0x1F - 15 = 0x10, and 0x07 with
  // BackgroundDown gives 0xF0 + 7 = 0xF7.
  const int foreground = a & 0x0F;
  const int background = a >> 4;
  int changed = a;
  switch (command) {
    case ColorCommand::ForegroundDown:
      changed = foreground == 0 ? a + 15 : a - 1;
      break;
    case ColorCommand::ForegroundUp:
      changed = foreground == 15 ? a - 15 : a + 1;
      break;
    case ColorCommand::BackgroundDown:
      changed = background == 0 ? 0xF0 + foreground : a - 16;
      break;
    case ColorCommand::BackgroundUp:
      changed = background == 15 ? foreground : a + 16;
      break;
    default:
      break;
  }
  return static_cast<std::uint8_t>(changed);
}

void OpenColorDialog(DialogEngine& engine) {
  engine.viewer.colorDialogActive = true;
  ColorSet& colors = engine.screen.activeColors;
  const int top = FirstOptionRow(engine);
  const int shift = Shift(engine);
  DrawFrame(engine, {FrameLeft + shift, top, FrameWidth, FrameRows}, DoubleLine, colors.normal,
            false);
  PutStringAt(engine, 36 + shift, top, colors.bold, " Color Selection ");
  PutStringAt(engine, LabelColumn + shift, top + 1, colors.normal,
              "\x18 \x19 Background / \x1A \x1B Foreground.");
  PutStringAt(engine, LabelColumn + shift, top + 2, colors.normal,
              "\x11\xC4\xD9 moves to the next color set.");
  for (int group = 0; group < GroupCount; ++group) {
    PutStringAt(engine, LabelColumn + shift, top + FirstGroupOffset + group, Group(colors, group),
                Labels[static_cast<std::size_t>(group)]);
  }
  PutStringAt(engine, LabelColumn + shift, top + 10, colors.normal,
              " [F10 = OK]       [ESC = Cancel]");
  // DrawMarker takes its row from here, so the row is set first.
  engine.colorDialog.colorMarkerRow = FirstGroupRow(engine);
  DrawMarker(engine, Blinking(engine, colors.normal), ColorMarker);
}

int MarkedColorGroup(const DialogEngine& engine) {
  return MarkedGroup(engine);
}

void RedrawColorDialog(DialogEngine& engine, int group) {
  OpenColorDialog(engine);
  const std::uint8_t normal = StoredSet(engine).normal;
  // Opening has put the marker on the first group; it is blanked there before the row changes, or
  // two markers would show.
  DrawMarker(engine, normal, ' ');
  engine.colorDialog.colorMarkerRow = FirstGroupRow(engine) + std::clamp(group, 0, GroupCount - 1);
  DrawMarker(engine, Blinking(engine, normal), ColorMarker);
}

void NextColorGroup(DialogEngine& engine) {
  // The marker uses the stored normal colour, so editing the normal group does not change how it
  // looks.
  const std::uint8_t normal = StoredSet(engine).normal;
  DrawMarker(engine, normal, ' ');
  int& row = engine.colorDialog.colorMarkerRow;
  // From the last group, 4 + 1 < 5 fails and the marker wraps to the first.
  row = MarkedGroup(engine) + 1 < GroupCount ? row + 1 : FirstGroupRow(engine);
  DrawMarker(engine, Blinking(engine, normal), ColorMarker);
}

void ChangeColor(DialogEngine& engine, ColorCommand command) {
  std::uint8_t& attribute = Group(engine.screen.activeColors, MarkedGroup(engine));
  attribute = ChangedAttribute(attribute, command);
  TextScreen& screen = engine.screen;
  screen.currentAttribute = attribute;
  SetPen(engine, LabelColumn + Shift(engine), engine.colorDialog.colorMarkerRow);
  // Only the attributes of the 33 label cells change; their text stays.
  FillAttribute(engine, LabelWidth);
}

void ConfirmColors(DialogEngine& engine) {
  // The edits are stored before ReapplyColorSets, which puts the stored colours back in force and
  // would otherwise discard them.
  TextScreen& screen = engine.screen;
  (screen.colorDisplay ? screen.colorColors : screen.monoColors) = screen.activeColors;
  engine.viewer.colorDialogActive = false;
  ReapplyColorSets(engine);
  CloseOptionsScreen(engine);
  // Closing puts back cells saved before the edits, still in the old colours, so the entry is
  // scrolled into place again and the text area saved afresh after that.
  ScrollEntry(engine, ScrollCommand::Center, engine.entryWindow.currentLine);
  SaveTextArea(engine);
}

void CancelColors(DialogEngine& engine) {
  ReapplyColorSets(engine);
  // Comes after the colours are restored because it draws in the active menu colour; it covers the
  // dialog's twelve rows.
  DrawKeyHelp(engine);
  engine.viewer.colorDialogActive = false;
}

void ColorHook(DialogEngine& engine, ColorCommand command) {
  switch (command) {
    case ColorCommand::NextGroup:
      NextColorGroup(engine);
      break;
    case ColorCommand::Confirm:
      ConfirmColors(engine);
      break;
    case ColorCommand::Cancel:
      CancelColors(engine);
      break;
    default:
      ChangeColor(engine, command);
      break;
  }
}

}  // namespace qx
