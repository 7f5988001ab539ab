/*
 * Draws the Options / Help screen over the guide and carries out the option chosen on it.
 * OptionsHook receives the viewer's commands; opening picks a place, saves the cells underneath
 * and draws the parts, and closing puts those cells back. Every row is counted from
 * optionsScreen.top and every column is moved by Shift, so the place must be settled before
 * anything is drawn. Most options close the screen and put a key into the keyboard buffer, while
 * the colour and hot-key dialogs work in the right half with the screen still open.
 */
#include "options/options_screen.h"

#include <algorithm>
#include <string>

#include "dialog_engine.h"
#include "document/help_format.h"
#include "document/overlays.h"
#include "document/reader.h"
#include "options/color_dialog.h"
#include "options/hot_key_dialog.h"
#include "options/settings_file.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "screen/format.h"
#include "screen/keyboard.h"
#include "screen/settings.h"
#include "screen/sound.h"
#include "screen/text_screen.h"
#include "viewer/menu_bar.h"
#include "viewer/window.h"

namespace qx {

// The order is shared with the Option values and OptionKeys: an entry's index is also its row
// below the first option row, so the three must change together.
const std::array<OptionEntry, OptionCount> Options = {{
    {"Select File", "F2, Alt-D"},
    {"Text Search", "F3, Space"},
    {"Find Next", "F4, Alt-A"},
    {"Leave Image", "F5, Alt-I"},
    {"Auto-Lookup", "F6, Alt-L"},
    {"Mark & Paste", "F7, Alt-C"},
    {"Mark & Save", "F8, Alt-P"},
    {"Full Screen", "F9, Alt-Z"},
    {"Set Colors", ""},
    {"Set Hot-Key", ""},
    {"Uninstall", "Alt-U"},
    {"Save Options", ""},
}};

namespace {

// Each value is the index of its line in Options and of its key in OptionKeys.
enum Option : int {
  SelectFile,
  TextSearch,
  FindNext,
  LeaveImage,
  AutoLookup,
  MarkPaste,
  MarkSave,
  FullScreen,
  SetColors,
  SetHotKey,
  Uninstall,
  SaveOptions,
};

// The key each option puts into the keyboard buffer; 0 for the options that do not.
constexpr std::array<KeyCode, OptionCount> OptionKeys = {
    key::AltD, key::AltS, key::AltA, key::AltI, key::AltL, key::AltC,
    key::AltP, key::F9,   0,         0,         key::AltU, 0,
};

constexpr int BoxLeft = 3;
constexpr int BoxWidth = 73;
constexpr int OptionLeft = 4;
constexpr int OptionWidth = 28;  // columns 4 to 31
constexpr int Divider = 32;
constexpr int HelpColumn = 34;
constexpr int HelpWidth = 40;  // columns 34 to 73
constexpr int CreditColumn = 5;
constexpr std::uint8_t CheckMark = 0xFB;
constexpr std::uint8_t Tab = 0x09;
constexpr int SavedRows = 21;  // the box and its shadow

std::uint8_t Menu(const DialogEngine& engine) {
  return engine.screen.activeColors.menu;
}

Rect OptionsBox(const DialogEngine& engine) {
  return FitFrame(engine.screen, {BoxLeft, engine.optionsScreen.top, BoxWidth, OptionsBoxRows});
}

// How far a narrow screen moves the box left; what passes its right border then is cut.
int Shift(const DialogEngine& engine) {
  return OptionsBox(engine).left - BoxLeft;
}

// The column is the one for an unshifted box; the shift is added here, so callers must not add it
// themselves.
void TextAt(DialogEngine& engine, int column, int row, std::uint8_t attribute,
            std::string_view text) {
  engine.screen.currentAttribute = attribute;
  SetPen(engine, column + Shift(engine), row);
  PutStringUpTo(engine, text, InnerRight(OptionsBox(engine)));
}

void RecolorOption(DialogEngine& engine, std::uint8_t attribute) {
  TextScreen& screen = engine.screen;
  screen.currentAttribute = attribute;
  SetPen(engine, OptionLeft + Shift(engine),
         FirstOptionRow(engine) + engine.optionsScreen.selectedOption);
  // Changes attributes only, so the light-bar passes over the name, keys and check mark without
  // redrawing them.
  FillAttribute(engine, OptionWidth);
}

void DrawOptions(DialogEngine& engine) {
  const int first = FirstOptionRow(engine);
  for (int i = 0; i < OptionCount; ++i) {
    const OptionEntry& option = Options[static_cast<std::size_t>(i)];
    TextAt(engine, 6, first + i, Menu(engine), option.name);
    TextAt(engine, 22, first + i, Menu(engine), option.keys);
  }
  // Relies on the menu attribute left in force by the last TextAt of the loop above, so the marks
  // are drawn after the list.
  const auto mark = [&](int option) {
    SetPen(engine, OptionLeft + Shift(engine), first + option);
    PutChar(engine, CheckMark);
  };
  if (engine.settings.autoLookup) mark(AutoLookup);
  if (engine.settings.fullScreen) mark(FullScreen);
}

void DrawDividers(DialogEngine& engine) {
  TextScreen& screen = engine.screen;
  const int top = engine.optionsScreen.top;
  const Rect box = OptionsBox(engine);
  const int divider = Divider + Shift(engine);
  screen.currentAttribute = Menu(engine);
  // Each piece carries on where the pen stopped, so the order of these calls matters.
  SetPen(engine, divider, top);
  PutChar(engine, 0xC2);
  SetPen(engine, divider, top + 1);
  RepeatVertical(engine, 0xB3, 12);
  SetPen(engine, box.left, top + 13);
  PutChar(engine, 0xC3);
  RepeatHorizontal(engine, 0xC4, Divider - OptionLeft);
  PutChar(engine, 0xC1);
  // With the box at column 3 and the divider at 32, this draws 3 + 73 - 2 - 32 = 42 cells, columns
  // 33 to 74, leaving column 75 for the joint on the right border.
  RepeatHorizontal(engine, 0xC4, box.left + box.width - 2 - divider);
  PutChar(engine, 0xB4);
}

// The five credit lines of the help file's header, 66 bytes each; a tab takes three columns.
// Nothing is written past the box.
void DrawCredits(DialogEngine& engine) {
  TextScreen& screen = engine.screen;
  ReadBlock(engine, static_cast<std::uint32_t>(CreditsOffset), CreditSize * CreditCount);
  const auto credits =
      std::span<const std::uint8_t>(engine.readBuffer.bytes).first(CreditSize * CreditCount);
  const std::size_t valid = engine.readBuffer.valid;
  screen.currentAttribute = Menu(engine);
  const int lastColumn = InnerRight(OptionsBox(engine));
  for (std::size_t line = 0; line < CreditCount; ++line) {
    SetPen(engine, CreditColumn + Shift(engine),
           engine.optionsScreen.top + 14 + static_cast<int>(line));
    for (std::size_t i = 0; i < CreditSize; ++i) {
      const std::size_t at = line * CreditSize + i;
      // After a short read the bytes past valid do not belong to the credits, so zeros are drawn
      // in their place.
      const std::uint8_t byte = at < valid ? credits[at] : 0;
      const int width = byte == Tab ? 3 : 1;
      // All the columns of a character must fit: with the last column 74, a tab at 73 would need
      // 73 to 75. The break ends this credit line only; the next one still gets drawn.
      if (screen.writeColumn + width - 1 > lastColumn) break;
      if (byte == Tab) {
        RepeatHorizontal(engine, ' ', 3);
      } else {
        PutChar(engine, byte);
      }
    }
  }
}

// Where the box goes: below the window's frame, or as low as it fits near the bottom.
void PlaceAndSave(DialogEngine& engine) {
  OptionsScreen& options = engine.optionsScreen;
  const int rows = engine.screen.rows;
  const int windowTop = engine.window.windowTop;
  // The box starts two rows below windowTop and takes 21 rows with its shadow. On 25 rows,
  // windowTop 2 gives rows 4 to 24, which just fits; windowTop 3 would reach row 25, so the box
  // goes to 25 - 21 = 4 instead. The flag also tells CloseOptionsScreen which way to restore.
  options.savedBottom = windowTop + 22 >= rows;
  if (options.savedBottom) {
    options.top = rows - 21;
    SetPen(engine, 0, options.top);
    // Whole screen rows are saved here, since the box in this place need not match the window's
    // text area.
    GetBlock(engine, engine.screen.layoutColumns, std::min(SavedRows, rows - options.top),
             engine.viewer.blockBuffer);
  } else {
    options.top = windowTop + 2;
    SaveTextArea(engine);
  }
}

// Why the settings file was not written, in words.
std::string SaveErrorReason(DosError error) {
  switch (error) {
    case DosError::DiskFull:
      return "The disk is full.";
    case DosError::AccessDenied:
      return "The file or its directory may not be written.";
    case DosError::PathNotFound:
      return "The settings directory does not exist.";
    case DosError::SharingViolation:
      return "The file is in use.";
    default:
      // Errors without a wording of their own still show their number.
      return Format("The file could not be written (DOS error %d).", static_cast<int>(error));
  }
}

// The box that says Save Options wrote nothing, inside the Options / Help screen.
void DrawSaveError(DialogEngine& engine) {
  constexpr int Left = 6;
  constexpr int Width = 68;
  constexpr int Text = Left + 2;
  constexpr std::size_t TextWidth = Width - 4;
  // Everything here is drawn from engine state and takes no arguments, so a redraw can repeat it
  // after the screen has moved.
  const int top = engine.optionsScreen.top + 4;
  const std::uint8_t menu = Menu(engine);
  DrawFrame(engine, {Left, top, Width, 7}, DoubleLine, menu, true);
  const auto centred = [&](int row, std::string_view text, std::uint8_t attribute) {
    // A text of 26 characters starts at 6 + (68 - 26) / 2 = 27.
    PutStringAt(engine, Left + (Width - static_cast<int>(text.size())) / 2, row, attribute, text);
  };
  centred(top + 1, SaveErrorTitle, BrightForm(menu));
  const std::string stored = SettingsPath(engine, "QX.INI");
  // Converted before it is measured, because in CP437 one byte fills one cell, while UTF-8 may use
  // several bytes for a character.
  std::string path = engine.platform.traits.utf8 ? Utf8ToCp437(stored) : stored;
  // A long path keeps its end, where the file name is: 70 characters become "..." and the last 61,
  // 64 in all.
  if (path.size() > TextWidth) path = "..." + path.substr(path.size() - (TextWidth - 3));
  PutStringAt(engine, Text, top + 2, menu, path);
  PutStringAt(engine, Text, top + 3, menu, SaveErrorReason(engine.optionsScreen.saveError));
  centred(top + 5, "Press any key to continue.", menu);
}

// Says that Save Options wrote nothing and why, until a key is pressed.
void ShowSaveError(DialogEngine& engine, DosError error) {
  // The redraw function captures nothing and reads the error from here, so it is stored before the
  // first drawing.
  engine.optionsScreen.saveError = error;
  DrawSaveError(engine);
  StandardBeep(engine);
  // Keeps the box registered for redrawing for as long as readEvent waits.
  const OverlayScope shown(engine, [](DocumentEngine& e) { DrawSaveError(DialogPart(e)); });
  engine.hooks.readEvent(engine);
}

void Close(DialogEngine& engine, KeyCode key) {
  // The screen is closed before the key goes into the buffer, so the viewer meets the key with the
  // guide showing again. Key 0 means close and send nothing.
  CloseOptionsScreen(engine);
  if (key != 0) StuffKey(engine, key);
}

}  // namespace

int FirstOptionRow(const DialogEngine& engine) {
  return engine.optionsScreen.top + 1;
}

void OpenOptionsScreen(DialogEngine& engine) {
  if (!CommandsAllowed(engine)) return;
  // An open pull-down is closed before the cells are saved, or closing this screen would bring its
  // picture back.
  if (engine.entry.viewMode == ViewMode::ShortMode && PullDownOpen(engine)) ClosePullDown(engine);
  engine.viewer.optionsActive = true;
  engine.optionsScreen.selectedOption = 0;
  // Sets the top row that all the drawing below counts from, and saves the cells before the frame
  // covers them.
  PlaceAndSave(engine);
  const int top = engine.optionsScreen.top;
  const std::uint8_t bright = BrightForm(Menu(engine));
  DrawFrame(engine, OptionsBox(engine), SingleLine, Menu(engine), true);
  TextAt(engine, 8, top + OptionsBoxRows - 1, bright,
         std::string(EngineTitle) + std::string(EngineVersion));
  TextAt(engine, 14, top, bright, " Options ");
  TextAt(engine, 48, top, bright, " Help ");
  DrawOptions(engine);
  // Needs the list drawn first, since DrawOptions writes every row in the menu colour.
  HighlightOption(engine);
  DrawKeyHelp(engine);
  DrawDividers(engine);
  // Written over the horizontal divider, so it follows DrawDividers.
  TextAt(engine, 27, top + 13, bright, " File Credits ");
  DrawCredits(engine);
}

void CloseOptionsScreen(DialogEngine& engine) {
  OptionsScreen& options = engine.optionsScreen;
  if (options.savedBottom) {
    TextScreen& screen = engine.screen;
    SetPen(engine, 0, options.top);
    // Undoes GetBlock in PlaceAndSave, from the same row and with the same width; the row count is
    // limited again by the screen's present height.
    PutBlock(engine, screen.layoutColumns, std::min(SavedRows, screen.rows - options.top),
             engine.viewer.blockBuffer);
    SaveTextArea(engine);  // the buffer held the bottom rows; it holds the text area again
  } else {
    RestoreTextArea(engine);
  }
  engine.viewer.optionsActive = false;
  // The next opening starts at the first option; code that still needs the choice must copy it
  // before closing.
  options.selectedOption = 0;
}

// Fills the right half with the key help. It is also how the colour and hot-key dialogs are wiped:
// its twelve rows from the first option row are the ones their frames occupy.
void DrawKeyHelp(DialogEngine& engine) {
  const int first = FirstOptionRow(engine);
  TextScreen& screen = engine.screen;
  screen.currentAttribute = Menu(engine);
  const int helpColumn = HelpColumn + Shift(engine);
  // On a narrow screen the cleared width stops at the box's inner edge, so the right border is not
  // wiped.
  ClearRect(engine, {helpColumn, first,
                     std::min(HelpWidth, InnerRight(OptionsBox(engine)) - helpColumn + 1), 12});
  const std::array<std::string_view, 6> lines = {
      "Esc        Move to the previous level.",
      "\x11\xC4\xC4\xD9       Selects the highlighted item.",
      "\x18 \x19 \x1A \x1B    Moves the light-bar.",
      "SHIFT \x18 \x19  Moves the window Up/Dn.",
      "GRAY +     Jump to the next long entry.",
      "GRAY -     Jump to previous long entry.",
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Six lines, two rows apart, take rows first to first + 10 of the twelve cleared.
    TextAt(engine, HelpColumn, first + 2 * static_cast<int>(i), Menu(engine), lines[i]);
  }
}

void HighlightOption(DialogEngine& engine) {
  RecolorOption(engine, engine.screen.activeColors.highlight);
}

void UnhighlightOption(DialogEngine& engine) {
  RecolorOption(engine, Menu(engine));
}

void RunOption(DialogEngine& engine) {
  // Copied because CloseOptionsScreen sets the selection back to 0.
  const int option = engine.optionsScreen.selectedOption;
  const bool resident = engine.settings.residentMode;
  switch (option) {
    case MarkPaste:
    case SetHotKey:
      // Both belong to the resident way; without it the screen stays as it is.
      if (resident && option == MarkPaste) Close(engine, OptionKeys[MarkPaste]);
      // Returns only when the dialog is done, and the options screen stays open with its key help
      // back.
      if (resident && option == SetHotKey) SelectHotKey(engine);
      break;
    case SetColors:
      // Only draws the dialog and returns; the keys that follow arrive through ColorHook.
      OpenColorDialog(engine);
      break;
    case SaveOptions:
      // A failure is shown while the screen is still up, as its box is placed inside this one. The
      // screen closes afterwards whether the save worked or not.
      if (const DosError error = SaveSettings(engine); error != DosError::None) {
        ShowSaveError(engine, error);
      }
      Close(engine, 0);
      break;
    default:
      Close(engine, OptionKeys[static_cast<std::size_t>(option)]);
      break;
  }
}

void OptionsHook(DialogEngine& engine, OptionsCommand command) {
  int& selected = engine.optionsScreen.selectedOption;
  const auto select = [&](int option) {
    // The old row loses its colour before selected changes, because recolouring goes by the
    // selected option.
    UnhighlightOption(engine);
    selected = option;
    HighlightOption(engine);
  };
  switch (command) {
    case OptionsCommand::Open:
      OpenOptionsScreen(engine);
      break;
    case OptionsCommand::Close:
      CloseOptionsScreen(engine);
      break;
    case OptionsCommand::Run:
      RunOption(engine);
      break;
    case OptionsCommand::Previous:
      // Adding OptionCount first keeps the left side from going negative: from option 0, (0 + 12 -
      // 1) % 12 = 11, the last one.
      select((selected + OptionCount - 1) % OptionCount);
      break;
    case OptionsCommand::Next:
      select((selected + 1) % OptionCount);
      break;
    case OptionsCommand::First:
      select(0);
      break;
    case OptionsCommand::Last:
      select(OptionCount - 1);
      break;
  }
}

// The screen drawn again where it now goes, with its option and its colour dialog.
void RedrawOptionsScreen(DialogEngine& engine) {
  ViewerState& viewer = engine.viewer;
  // The selection, the dialog flag and the marked group are all read before reopening. Opening
  // resets the selection and may move the top row, and the group is worked out from the distance
  // between the marker row and that top.
  const int selected = engine.optionsScreen.selectedOption;
  const bool colors = viewer.colorDialogActive;
  const int group = MarkedColorGroup(engine);
  viewer.optionsActive = false;
  OpenOptionsScreen(engine);
  UnhighlightOption(engine);
  engine.optionsScreen.selectedOption = selected;
  HighlightOption(engine);
  // Colours edited but not yet confirmed survive, as the dialog is drawn again from the active
  // set.
  if (colors) RedrawColorDialog(engine, group);
}

// The hooks are given the viewer's engine type, so each one goes through DialogPart to reach the
// DialogEngine that the functions here work on.
void InstallOptionsHooks(DialogEngine& engine) {
  engine.viewerHooks.options = [](ViewerEngine& e, OptionsCommand command) {
    OptionsHook(DialogPart(e), command);
  };
  engine.viewerHooks.colors = [](ViewerEngine& e, ColorCommand command) {
    ColorHook(DialogPart(e), command);
  };
  engine.viewerHooks.redrawOptions = [](ViewerEngine& e) { RedrawOptionsScreen(DialogPart(e)); };
}

}  // namespace qx
