/*
 * Runs the interactive loop: it prepares the window and entry, then waits for keys and turns each
 * into an action until an exit or uninstall flag is set. A key is looked up in one table and its
 * command checked against the active modes; keys without a binding go to the file list or to
 * first-letter selection. The mode flags in engine.viewer are shared by the handlers, which test
 * inner states such as the colour dialog before outer ones. Handlers that change the entry view
 * save the text area afterwards, because closing a dialog restores the area saved last. The hot
 * key bypasses the table and closes whatever is open.
 */
#include "viewer/viewer.h"

#include <algorithm>
#include <array>

#include "document/entry_window.h"
#include "document/help_format.h"
#include "document/navigation.h"
#include "document/reader.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "viewer/menu_bar.h"
#include "viewer/related_topics.h"
#include "viewer/relayout.h"
#include "viewer/search.h"
#include "viewer/swap_file.h"
#include "viewer/viewer_engine.h"
#include "viewer/viewer_hooks.h"
#include "viewer/walk.h"
#include "viewer/window.h"

namespace qx {
namespace {

// Commands are kept apart from key codes so that several keys can share one; whether a command may
// run now is decided in Run and the handlers, not in the table.
enum class Command : std::uint8_t {
  Enter,
  Esc,
  OptionsHelp,
  SelectFile,
  TextSearch,
  FindNext,
  LeaveImage,
  AutoLookup,
  MarkPaste,
  MarkSave,
  FullScreen,
  F10,
  Uninstall,
  Rescan,
  Up,
  Down,
  Left,
  Right,
  PgUp,
  PgDn,
  Home,
  End,
  NextLong,
  PreviousLong,
};

struct Binding {
  KeyCode key;
  Command command;
};

// The one table of key codes; the first equal code runs its command.
constexpr std::array<Binding, 43> Bindings = {{
    {key::KeypadEnter, Command::Enter},
    {key::Enter, Command::Enter},
    {key::Esc, Command::Esc},
    {key::F1, Command::OptionsHelp},
    {key::F2, Command::SelectFile},
    {key::AltD, Command::SelectFile},
    {key::F3, Command::TextSearch},
    {key::AltS, Command::TextSearch},
    {key::Space, Command::TextSearch},
    {key::F4, Command::FindNext},
    {key::AltA, Command::FindNext},
    {key::AltN, Command::FindNext},
    {key::F5, Command::LeaveImage},
    {key::AltI, Command::LeaveImage},
    {key::F6, Command::AutoLookup},
    {key::AltL, Command::AutoLookup},
    {key::F7, Command::MarkPaste},
    {key::AltC, Command::MarkPaste},
    {key::F8, Command::MarkSave},
    {key::AltP, Command::MarkSave},
    {key::F9, Command::FullScreen},
    {key::AltZ, Command::FullScreen},
    {key::F10, Command::F10},
    {key::AltU, Command::Uninstall},
    {key::AltR, Command::Rescan},
    {key::Up, Command::Up},
    {key::CtrlE, Command::Up},
    {key::Down, Command::Down},
    {key::CtrlX, Command::Down},
    {key::Left, Command::Left},
    {key::CtrlS, Command::Left},
    {key::Right, Command::Right},
    {key::CtrlD, Command::Right},
    {key::PgUp, Command::PgUp},
    {key::CtrlR, Command::PgUp},
    {key::PgDn, Command::PgDn},
    {key::CtrlC, Command::PgDn},
    {key::Home, Command::Home},
    {key::CtrlW, Command::Home},
    {key::End, Command::End},
    {key::CtrlZ, Command::End},
    {key::GreyPlus, Command::NextLong},
    {key::GreyMinus, Command::PreviousLong},
}};

// Tests the low four shift bits, which in the BIOS layout are the two Shift keys, Ctrl and Alt;
// lock states in higher bits do not count.
bool NoModifiers(const ViewerEngine& engine) {
  return (engine.keyboard.shiftState & 0x0F) == 0;
}

// True for exactly one Shift key: the masked value 1 or 2 passes, while 0 (none) and 3 (both) do
// not.
bool OneShiftHeld(const ViewerEngine& engine) {
  const int shifts = engine.keyboard.shiftState & 0x03;
  return shifts == 1 || shifts == 2;
}

bool ShortMode(const ViewerEngine& engine) {
  return engine.entry.viewMode == ViewMode::ShortMode;
}
bool LongMode(const ViewerEngine& engine) {
  return engine.entry.viewMode == ViewMode::LongMode;
}

void Options(ViewerEngine& engine, OptionsCommand command) {
  engine.viewerHooks.options(engine, command);
}

void Colors(ViewerEngine& engine, ColorCommand command) {
  engine.viewerHooks.colors(engine, command);
}

void ClosePullDownIfOpen(ViewerEngine& engine) {
  if (ShortMode(engine) && PullDownOpen(engine)) ClosePullDown(engine);
}

// The current line lives in two places: a short entry's light bar in navigation, any other view's
// line in the entry window.
int CurrentLine(const ViewerEngine& engine) {
  return ShortMode(engine) ? engine.navigation.selectedLine : engine.entryWindow.currentLine;
}

// The window is drawn anew around the entry with its line centred, and the area saved.
void Redraw(ViewerEngine& engine) {
  ScrollEntry(engine, ScrollCommand::Center, CurrentLine(engine));
  SaveTextArea(engine);
}

// An Auto-Lookup pop-up keeps the window away from the application's cursor.
void PlaceAwayFromCursor(ViewerEngine& engine) {
  const int rows = engine.screen.rows;
  const int cursor = engine.screen.cursorRow;
  // On 25 rows the middle is 12: a cursor on row 20 puts the window at row 0, and one on row 5
  // puts it at the bottom. On row 12 itself the window stays where it was.
  if (cursor > rows / 2) {
    engine.window.windowTop = 0;
  } else if (cursor < rows / 2) {
    // The window takes four rows besides its text, so 10 text rows on a 25-row screen give a top
    // of 25 - 14 = 11.
    engine.window.windowTop = rows - (engine.window.textRows + 4);
  }
}

// ScrollEntry returns the line it ended on; a short entry must take it over as its selected line,
// or Enter and the next redraw would use the old one.
void Scroll(ViewerEngine& engine, ScrollCommand command) {
  const int line = ScrollEntry(engine, command, 0);
  if (ShortMode(engine)) engine.navigation.selectedLine = static_cast<std::int16_t>(line);
  SaveTextArea(engine);
}

// Takes one step back: the exit prompt at the top, the parent entry below it, or just the Related
// Topics list closed when that is open over a long entry.
void GoOneLevelUp(ViewerEngine& engine) {
  ViewerState& viewer = engine.viewer;
  const Entry& entry = engine.entry;
  const bool topLevel = (engine.menus.menuCount == 0 && entry.parentOffset == NoLink) ||
                        (ShortMode(engine) && entry.parentOffset == NoLink);
  if (topLevel) {
    // The prompt is drawn over the text, so the area is saved first for the restore when the user
    // cancels.
    SaveTextArea(engine);
    if (!engine.settings.exitPrompt || ExitPrompt(engine)) {
      engine.related.relatedListOpen = false;
      viewer.exitRequested = true;
    } else {
      RestoreTextArea(engine);
    }
    return;
  }
  if (ShortMode(engine) || !engine.related.relatedListOpen) {
    GoToParent(engine);
    SaveTextArea(engine);
    return;
  }
  CloseRelatedList(engine);
  SaveTextArea(engine);
}

// Enter means something different in each mode, and the first match wins. Marking comes before the
// dialogs, and the dialogs before the entry itself.
void OnEnter(ViewerEngine& engine) {
  ViewerState& viewer = engine.viewer;
  if (!NoModifiers(engine) || viewer.searchDialogOpen) return;
  if (viewer.pasteMarkActive) {
    // pasteMarkActive is left on, so whoever started the viewer can still see that it ended out of
    // marking.
    viewer.exitRequested = true;
    return;
  }
  if (viewer.saveMarkActive) {
    engine.viewerHooks.saveMarkedText(engine);
    return;
  }
  // The colour dialog is open inside the options screen, so both flags can be on; the options may
  // take Enter only when the colour dialog is not there.
  if (viewer.optionsActive && !viewer.colorDialogActive) {
    Options(engine, OptionsCommand::Run);
    return;
  }
  if (viewer.colorDialogActive) {
    Colors(engine, ColorCommand::NextGroup);
    return;
  }
  if (viewer.fileSelectionActive) {
    engine.viewerHooks.chooseFile(engine);
    return;
  }
  if (LongMode(engine)) {
    if (engine.related.relatedListOpen) {
      SelectRelatedTopic(engine);
      // A topic that leads nowhere leaves the list open over the saved text area.
      if (!engine.related.relatedListOpen) SaveTextArea(engine);
    } else if (engine.related.relatedPresent) {
      OpenRelatedList(engine);
    }
    return;
  }
  if (ShortMode(engine) && !PullDownOpen(engine)) {
    FollowShortEntryItem(engine);
    SaveTextArea(engine);
  } else if (ShortMode(engine)) {
    FollowMenuItem(engine, engine.menuBar.highlightedSlot, engine.menuBar.highlightedItem);
    SaveTextArea(engine);
  }
}

// Closes one layer for each key press, the colour dialog before the options screen around it. With
// nothing open it goes one level up, which may end in the exit prompt.
void OnEsc(ViewerEngine& engine) {
  ViewerState& viewer = engine.viewer;
  if (!NoModifiers(engine)) return;
  if (viewer.pasteMarkActive) {
    // Marking is ended by queueing its own toggle key, so the next turn of the loop ends it
    // through the same command and mode check as the user's key would.
    StuffKey(engine, key::AltC);
  } else if (viewer.saveMarkActive) {
    StuffKey(engine, key::AltP);
  } else if (viewer.colorDialogActive) {
    Colors(engine, ColorCommand::Cancel);
    viewer.colorDialogActive = false;
  } else if (viewer.optionsActive) {
    Options(engine, OptionsCommand::Close);
    viewer.optionsActive = false;
  } else if (viewer.searchDialogOpen) {
    RestoreTextArea(engine);
    viewer.searchDialogOpen = false;
  } else if (viewer.fileSelectionActive) {
    engine.viewerHooks.cancelFileSelection(engine);
    viewer.fileSelectionActive = false;
    // With no help file open there is nothing to go back to once the list is cancelled, so the
    // viewer ends.
    if (engine.helpFile.helpFileClosed) viewer.exitRequested = true;
  } else if (PullDownOpen(engine)) {
    ClosePullDown(engine);
  } else {
    GoOneLevelUp(engine);
  }
}

// The hot key ends the viewer from any state. The modal waits have ended as Esc ends them (the
// event reader gave them Esc); what is still open closes as Esc would close it, the innermost
// first, and the viewer ends as with F10. Keys the dialogs queued for the loop on their way out
// mean nothing now. The flag is cleared here, once.
void EndOnHotKey(ViewerEngine& engine) {
  ViewerState& viewer = engine.viewer;
  FlushKeys(engine);
  viewer.hotKeyPending = false;
  if (viewer.colorDialogActive) {
    Colors(engine, ColorCommand::Cancel);
    viewer.colorDialogActive = false;
  }
  if (viewer.optionsActive) {
    Options(engine, OptionsCommand::Close);
    viewer.optionsActive = false;
  }
  if (viewer.searchDialogOpen) {
    RestoreTextArea(engine);
    viewer.searchDialogOpen = false;
  }
  if (viewer.fileSelectionActive) {
    engine.viewerHooks.cancelFileSelection(engine);
    viewer.fileSelectionActive = false;
  }
  // The hooks toggle, so they are called only while marking is on; otherwise they would start it.
  // The flags are cleared below in any case, because a hook that is not set does nothing.
  if (viewer.saveMarkActive) engine.viewerHooks.toggleSaveMark(engine);
  if (viewer.pasteMarkActive) engine.viewerHooks.togglePasteMark(engine);
  viewer.saveMarkActive = false;
  viewer.pasteMarkActive = false;
  if (engine.related.relatedListOpen) CloseRelatedList(engine);
  if (PullDownOpen(engine)) ClosePullDown(engine);
  viewer.exitRequested = true;
}

// Switches between the window and full screen. The text rows are set before PlaceWindow, and the
// window's top row is kept for the way back.
void OnFullScreen(ViewerEngine& engine) {
  ViewerState& viewer = engine.viewer;
  bool& full = engine.settings.fullScreen;
  full = !full;
  engine.window.textRows = TextRowsFor(engine, full);
  if (full) {
    viewer.savedWindowTop = engine.window.windowTop;
  } else {
    engine.window.windowTop = viewer.savedWindowTop;
    // A lookup that came up in full screen has not yet been moved off the cursor; this is done on
    // the first return to the window, and clearing the flag keeps later switches from moving it
    // again.
    if (viewer.lookupDue) {
      PlaceAwayFromCursor(engine);
      viewer.lookupDue = false;
    }
  }
  PlaceWindow(engine);
  // The screen behind goes back first, since a smaller window would not cover all that the larger
  // one had drawn.
  RestoreScreen(engine, 1);
  Redraw(engine);
}

void OnF10(ViewerEngine& engine) {
  ViewerState& viewer = engine.viewer;
  if (viewer.colorDialogActive) {
    Colors(engine, ColorCommand::Confirm);
    return;
  }
  if (!CommandsAllowed(engine)) return;
  // An open pull-down is not part of the mode set, so CommandsAllowed does not see it and it needs
  // its own test here.
  if ((ShortMode(engine) && !PullDownOpen(engine)) ||
      (LongMode(engine) && !engine.related.relatedListOpen)) {
    viewer.exitRequested = true;
  }
}

void OnUpDown(ViewerEngine& engine, int direction) {
  ViewerState& viewer = engine.viewer;
  if (OneShiftHeld(engine)) return;  // the window move follows
  if (viewer.colorDialogActive) {
    Colors(engine, direction < 0 ? ColorCommand::BackgroundDown : ColorCommand::BackgroundUp);
    return;
  }
  if (viewer.searchDialogOpen) return;
  if (viewer.optionsActive) {
    Options(engine, direction < 0 ? OptionsCommand::Previous : OptionsCommand::Next);
    return;
  }
  if (viewer.fileSelectionActive) {
    // Calls ScrollEntry directly, because Scroll would also set the entry's selected line and save
    // the text area while the file list is showing.
    ScrollEntry(engine, direction < 0 ? ScrollCommand::LineUp : ScrollCommand::LineDown, 0);
    return;
  }
  if (engine.related.relatedListOpen) {
    MoveRelatedSelection(engine, direction < 0 ? RelatedMove::Up : RelatedMove::Down);
  } else if (PullDownOpen(engine)) {
    StepItem(engine, direction);
  } else {
    Scroll(engine, direction < 0 ? ScrollCommand::LineUp : ScrollCommand::LineDown);
  }
}

void OnPage(ViewerEngine& engine, ScrollCommand command) {
  ViewerState& viewer = engine.viewer;
  if (viewer.searchDialogOpen || viewer.colorDialogActive) return;
  // Lists and menus do not page: PgDn and End both go to the last item, PgUp and Home to the
  // first. Only the file list and the entry use the exact command.
  const bool toLast = command == ScrollCommand::PageDown || command == ScrollCommand::Last;
  if (viewer.optionsActive) {
    Options(engine, toLast ? OptionsCommand::Last : OptionsCommand::First);
    return;
  }
  if (viewer.fileSelectionActive) {
    ScrollEntry(engine, command, 0);
    return;
  }
  if (engine.related.relatedListOpen) {
    MoveRelatedSelection(engine, toLast ? RelatedMove::Last : RelatedMove::First);
  } else if (PullDownOpen(engine)) {
    FirstOrLastItem(engine, toLast);
  } else {
    Scroll(engine, command);
  }
}

// Works only from a long entry, and saves the text area only when there was a neighbour to move
// to.
void OnNeighbour(ViewerEngine& engine, bool next) {
  if (!CommandsAllowed(engine) || !LongMode(engine)) return;
  const bool moved = next ? NextLongEntry(engine) : PreviousLongEntry(engine);
  if (moved) SaveTextArea(engine);
}

void Run(ViewerEngine& engine, Command command) {
  ViewerState& viewer = engine.viewer;
  switch (command) {
    case Command::Enter:
      OnEnter(engine);
      break;
    case Command::Esc:
      OnEsc(engine);
      break;
    case Command::SelectFile:
      if (CommandsAllowed(engine)) engine.viewerHooks.openFileSelection(engine);
      break;
    case Command::Rescan:
      if (viewer.fileSelectionActive) engine.viewerHooks.rescanFileList(engine);
      break;
    case Command::OptionsHelp:
      if (CommandsAllowed(engine)) Options(engine, OptionsCommand::Open);
      break;
    case Command::MarkSave:
      if (SaveMarkKeyAllowed(ActiveModes(engine))) engine.viewerHooks.toggleSaveMark(engine);
      break;
    case Command::MarkPaste:
      // Mark & Paste belongs to the resident way.
      if (engine.settings.residentMode && PasteMarkKeyAllowed(ActiveModes(engine))) {
        engine.viewerHooks.togglePasteMark(engine);
      }
      break;
    case Command::TextSearch:
    case Command::FindNext:
      if (SearchAllowed(ActiveModes(engine))) {
        viewer.lookupDue = false;
        ClosePullDownIfOpen(engine);
        // Set before the search starts, so that the mode set already counts the dialog while
        // TextSearch has control.
        viewer.searchDialogOpen = true;
        TextSearch(engine, command == Command::TextSearch);
      }
      break;
    case Command::LeaveImage:
      if (CommandsAllowed(engine) && ((ShortMode(engine) && !PullDownOpen(engine)) ||
                                      (LongMode(engine) && !engine.related.relatedListOpen))) {
        viewer.leaveImage = true;
        viewer.exitRequested = true;
      }
      break;
    case Command::AutoLookup:
      if (CommandsAllowed(engine) && !(ShortMode(engine) && PullDownOpen(engine))) {
        engine.settings.autoLookup = !engine.settings.autoLookup;
        DrawAutoLookupMark(engine);
      }
      break;
    case Command::FullScreen:
      if (CommandsAllowed(engine)) OnFullScreen(engine);
      break;
    case Command::F10:
      OnF10(engine);
      break;
    case Command::Uninstall:
      if (!Marking(ActiveModes(engine))) viewer.uninstallRequested = true;
      break;
    case Command::Up:
    case Command::Down:
      OnUpDown(engine, command == Command::Up ? -1 : 1);
      break;
    case Command::Left:
    case Command::Right:
      // The colour dialog is asked first: it runs inside the options screen, whose mode makes
      // CommandsAllowed false.
      if (viewer.colorDialogActive) {
        Colors(engine, command == Command::Left ? ColorCommand::ForegroundDown
                                                : ColorCommand::ForegroundUp);
      } else if (CommandsAllowed(engine) && ShortMode(engine)) {
        StepMenu(engine, command == Command::Left ? -1 : 1);
      }
      break;
    case Command::PgUp:
      OnPage(engine, ScrollCommand::PageUp);
      break;
    case Command::PgDn:
      OnPage(engine, ScrollCommand::PageDown);
      break;
    case Command::Home:
      OnPage(engine, ScrollCommand::First);
      break;
    case Command::End:
      OnPage(engine, ScrollCommand::Last);
      break;
    case Command::NextLong:
      OnNeighbour(engine, true);
      break;
    case Command::PreviousLong:
      OnNeighbour(engine, false);
      break;
  }
}

// With one Shift key held, Up and Down move the whole window by a row.
void MoveWindow(ViewerEngine& engine) {
  // Reads the key that DispatchKey stored. Both the plain and the shifted code are accepted, as
  // the Shift state is tested separately.
  const KeyCode code = engine.viewer.currentKey;
  const bool up = code == key::Up || code == key::ShiftUp;
  const bool down = code == key::Down || code == key::ShiftDown;
  if (!OneShiftHeld(engine) || (!up && !down) || !CommandsAllowed(engine)) return;
  ClosePullDownIfOpen(engine);
  if (!MoveWindowBy(engine, up ? -1 : 1)) return;
  SaveTextArea(engine);
  engine.viewer.lookupDue = false;
}

// Returns null for a key without a command, which DispatchKey then treats as a possible letter.
const Binding* FindBinding(KeyCode key) {
  const auto binding = std::find_if(Bindings.begin(), Bindings.end(),
                                    [key](const Binding& b) { return b.key == key; });
  return binding == Bindings.end() ? nullptr : &*binding;
}

bool LeadsToFileSelection(const ViewerEngine& engine, KeyCode key) {
  const Binding* binding = FindBinding(key);
  return binding != nullptr && binding->command == Command::SelectFile &&
         HasFileSelection(engine.viewerHooks);
}

void DrawWindowHook(ViewerEngine& engine) {
  DrawWindow(engine, true);
}

}  // namespace

void InstallViewerHooks(ViewerEngine& engine) {
  engine.hooks.drawWindow = [](DocumentEngine& e) { DrawWindowHook(ViewerPart(e)); };
  engine.hooks.readEvent = [](DocumentEngine& e) { return ReadEvent(ViewerPart(e)); };
}

namespace {

void DrawExitPrompt(ViewerEngine& engine) {
  TextScreen& screen = engine.screen;
  const std::uint8_t menu = screen.activeColors.menu;
  const int top = engine.window.windowTop + 3;
  const Rect box = FitFrame(screen, {15, top, 50, 6});
  // The texts inside move with the frame: a box fitted at column 5 gives a shift of -10, so the
  // two choices start at 14 and 32 instead of 24 and 42.
  const int shift = box.left - 15;  // a narrow screen moves the box left
  DrawFrame(engine, box, DoubleLine, menu, true);
  screen.currentAttribute = menu;
  const auto centred = [&](std::string_view text, int row) {
    // Centres on the middle of the 50-column box: the 12-character title in a box at column 15
    // starts at 15 + 25 - 6 = 34.
    SetPen(engine, box.left + 25 - static_cast<int>(text.size() / 2), row);
    PutString(engine, text);
  };
  centred(" Exit Quexa ", top);
  centred("This will end your Quexa session.", engine.window.windowTop + 5);
  SetPen(engine, 24 + shift, engine.window.windowTop + 7);
  PutString(engine, "[ENTER = OK]");
  screen.writeColumn = 42 + shift;
  PutString(engine, "[ESC = Cancel]");
}

}  // namespace

bool ExitPrompt(ViewerEngine& engine) {
  DrawExitPrompt(engine);
  // Lets the prompt be drawn again if the window is redrawn during the wait; the scope ends with
  // either answer.
  const OverlayScope shown(engine, [](DocumentEngine& e) { DrawExitPrompt(ViewerPart(e)); });
  // Other keys are dropped. The hot key arrives here as Esc, so the prompt counts as cancelled and
  // RunViewer then ends the viewer through the pending flag.
  for (;;) {
    const KeyCode key = ReadEvent(engine);
    if (key == key::Esc) return false;
    if (IsEnterKey(key)) return true;
  }
}

void DispatchKey(ViewerEngine& engine, KeyCode key) {
  ViewerState& viewer = engine.viewer;
  // Must be set before anything runs, since MoveWindow reads it at the end.
  viewer.currentKey = key;
  if (const Binding* binding = FindBinding(key)) {
    Run(engine, binding->command);
  } else if (viewer.fileSelectionActive) {
    ScrollEntry(engine, ScrollCommand::Init, engine.viewerHooks.letterJump(engine, key));
  } else if (LettersSelect(ActiveModes(engine))) {
    // In a long entry letters go to the Related Topics, otherwise to the short entry or its
    // pull-down.
    if (LongMode(engine)) {
      RelatedFirstLetter(engine, key);
    } else {
      FirstLetter(engine, key);
    }
  }
  MoveWindow(engine);
}

void StartViewer(ViewerEngine& engine) {
  ViewerState& viewer = engine.viewer;
  // A hot key press left from before this run would otherwise end the viewer at once.
  viewer.hotKeyPending = false;
  PlaceWindow(engine);
  if (engine.helpFile.helpFileClosed) {
    // Returns before the walk and the lookup, so a waiting startWalk is kept for a later start.
    ShowOpenError(engine);
    return;
  }
  ReloadIfChanged(engine);
  if (engine.settings.autoLookup && !engine.settings.fullScreen && ShortMode(engine)) {
    PlaceAwayFromCursor(engine);
  }
  if (engine.navigation.startPending) {
    // The hook may show the place where the guide was left; when it returns false, as the default
    // does, the starting entry is shown.
    if (!engine.viewerHooks.showStartingPlace(engine)) ShowStartingEntry(engine);
  } else {
    ScrollEntry(engine, ScrollCommand::Redraw, engine.entryWindow.currentLine);
  }
  SaveTextArea(engine);
  if (viewer.startWalk) {
    // Runs only after an entry is on the screen, since its steps start from there, and is then
    // cleared so that the next start does not repeat it.
    TakeWalk(engine, *viewer.startWalk);
    viewer.startWalk.reset();
  }
  viewer.lookupDue = engine.settings.autoLookup;
  if (viewer.lookupDue && engine.search.searchText[0] != '\0' && ShortMode(engine)) {
    TextSearch(engine, false);
  }
}

// The exit and uninstall flags are not cleared here: if either is set on entry, StartViewer still
// runs but the loop reads no key.
void RunViewer(ViewerEngine& engine) {
  ViewerState& viewer = engine.viewer;
  StartViewer(engine);
  while (!viewer.exitRequested && !viewer.uninstallRequested) {
    // The hot key, pressed before the wait or during it (in the wait of a command, too).
    const KeyCode key = viewer.hotKeyPending ? KeyCode{0} : ReadEvent(engine);
    // Tested again after the read, because the hot key can be pressed during the wait; the key
    // just read is then dropped.
    if (viewer.hotKeyPending) {
      EndOnHotKey(engine);
      break;
    }
    // Without an open help file only the file selection and leaving have a meaning.
    if (engine.helpFile.helpFileClosed && !viewer.fileSelectionActive &&
        !LeadsToFileSelection(engine, key)) {
      // Esc and F10 leave; other keys are ignored while a file selection exists. Without one no
      // key could open a file, so any key ends the viewer.
      viewer.exitRequested =
          key == key::Esc || key == key::F10 || !HasFileSelection(engine.viewerHooks);
      continue;
    }
    DispatchKey(engine, key);
  }
}

}  // namespace qx
