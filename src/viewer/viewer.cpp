#include "viewer/viewer.h"

#include <algorithm>
#include <array>

#include "document/entry_window.h"
#include "document/help_format.h"
#include "document/navigation.h"
#include "document/reader.h"
#include "engine.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "viewer/menu_bar.h"
#include "viewer/related_topics.h"
#include "viewer/search.h"
#include "viewer/swap_file.h"
#include "viewer/viewer_hooks.h"

namespace qx {
namespace {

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
    {0xE00D, Command::Enter},        {0x1C0D, Command::Enter},      {0x011B, Command::Esc},
    {0x3B00, Command::OptionsHelp},  {0x3C00, Command::SelectFile}, {0x2000, Command::SelectFile},
    {0x3D00, Command::TextSearch},   {0x1F00, Command::TextSearch}, {0x3920, Command::TextSearch},
    {0x3E00, Command::FindNext},     {0x1E00, Command::FindNext},   {0x3100, Command::FindNext},
    {0x3F00, Command::LeaveImage},   {0x1700, Command::LeaveImage}, {0x4000, Command::AutoLookup},
    {0x2600, Command::AutoLookup},   {0x4100, Command::MarkPaste},  {0x2E00, Command::MarkPaste},
    {0x4200, Command::MarkSave},     {0x1900, Command::MarkSave},   {0x4300, Command::FullScreen},
    {0x2C00, Command::FullScreen},   {0x4400, Command::F10},        {0x1600, Command::Uninstall},
    {0x1300, Command::Rescan},       {0x4800, Command::Up},         {0x1205, Command::Up},
    {0x5000, Command::Down},         {0x2D18, Command::Down},       {0x4B00, Command::Left},
    {0x1F13, Command::Left},         {0x4D00, Command::Right},      {0x2004, Command::Right},
    {0x4900, Command::PgUp},         {0x1312, Command::PgUp},       {0x5100, Command::PgDn},
    {0x2E03, Command::PgDn},         {0x4700, Command::Home},       {0x1117, Command::Home},
    {0x4F00, Command::End},          {0x2C1A, Command::End},        {0x4E2B, Command::NextLong},
    {0x4A2D, Command::PreviousLong},
}};

constexpr KeyCode AltC = 0x2E00;
constexpr KeyCode AltP = 0x1900;
constexpr KeyCode F10Key = 0x4400;

ViewerState& ViewerOf(Engine& engine) {
  return engine.viewer;
}

bool NoModifiers(const Engine& engine) {
  return (engine.keyboard.shiftState & 0x0F) == 0;
}

bool OneShiftHeld(const Engine& engine) {
  const int shifts = engine.keyboard.shiftState & 0x03;
  return shifts == 1 || shifts == 2;
}

bool ShortMode(const Engine& engine) {
  return engine.entry.viewMode == ViewMode::ShortMode;
}
bool LongMode(const Engine& engine) {
  return engine.entry.viewMode == ViewMode::LongMode;
}

void Options(Engine& engine, OptionsCommand command) {
  if (engine.viewerHooks.options != nullptr) engine.viewerHooks.options(engine, command);
}

void Colors(Engine& engine, ColorCommand command) {
  if (engine.viewerHooks.colors != nullptr) engine.viewerHooks.colors(engine, command);
}

void ClosePullDownIfOpen(Engine& engine) {
  if (ShortMode(engine) && PullDownOpen(engine)) ClosePullDown(engine);
}

int TextRowsFor(const Engine& engine, bool full) {
  const int rows = engine.screen.rows;
  return full ? rows - 4 : rows / 2 - 4;
}

int CurrentLine(const Engine& engine) {
  return ShortMode(engine) ? engine.navigation.selectedLine : engine.entryWindow.currentLine;
}

// The window is drawn anew around the entry with its line centred, and the area saved.
void Redraw(Engine& engine) {
  ScrollEntry(engine, ScrollCommand::Center, CurrentLine(engine));
  SaveTextArea(engine);
}

// An Auto-Lookup pop-up keeps the window away from the application's cursor.
void PlaceAwayFromCursor(Engine& engine) {
  const int rows = engine.screen.rows;
  const int cursor = engine.screen.cursorRow;
  if (cursor > rows / 2) {
    engine.window.windowTop = 0;
  } else if (cursor < rows / 2) {
    engine.window.windowTop = rows - (engine.window.textRows + 4);
  }
}

void Scroll(Engine& engine, ScrollCommand command) {
  const int line = ScrollEntry(engine, command, 0);
  if (ShortMode(engine)) engine.navigation.selectedLine = static_cast<std::int16_t>(line);
  SaveTextArea(engine);
}

void GoOneLevelUp(Engine& engine) {
  ViewerState& viewer = ViewerOf(engine);
  const Entry& entry = engine.entry;
  const bool topLevel = (engine.menus.menuCount == 0 && entry.parentOffset == NoLink) ||
                        (ShortMode(engine) && entry.parentOffset == NoLink);
  if (topLevel) {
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

void OnEnter(Engine& engine) {
  ViewerState& viewer = ViewerOf(engine);
  if (!NoModifiers(engine) || viewer.searchDialogOpen) return;
  if (viewer.pasteMarkActive) {
    viewer.exitRequested = true;
    return;
  }
  const ViewerHooks& hooks = engine.viewerHooks;
  if (viewer.saveMarkActive) {
    if (hooks.saveMarkedText != nullptr) hooks.saveMarkedText(engine);
    return;
  }
  if (viewer.optionsActive && !viewer.colorDialogActive) {
    Options(engine, OptionsCommand::Run);
    return;
  }
  if (viewer.colorDialogActive) {
    Colors(engine, ColorCommand::NextGroup);
    return;
  }
  if (viewer.fileSelectionActive) {
    if (engine.viewerHooks.chooseFile != nullptr) engine.viewerHooks.chooseFile(engine);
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

void OnEsc(Engine& engine) {
  ViewerState& viewer = ViewerOf(engine);
  if (!NoModifiers(engine)) return;
  if (viewer.pasteMarkActive) {
    StuffKey(engine, AltC);
  } else if (viewer.saveMarkActive) {
    StuffKey(engine, AltP);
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
    if (engine.viewerHooks.cancelFileSelection != nullptr) {
      engine.viewerHooks.cancelFileSelection(engine);
    }
    viewer.fileSelectionActive = false;
    if (engine.helpFile.helpFileClosed) viewer.exitRequested = true;
  } else if (PullDownOpen(engine)) {
    ClosePullDown(engine);
  } else {
    GoOneLevelUp(engine);
  }
}

void OnFullScreen(Engine& engine) {
  ViewerState& viewer = ViewerOf(engine);
  bool& full = engine.settings.fullScreen;
  full = !full;
  engine.window.textRows = TextRowsFor(engine, full);
  if (full) {
    viewer.savedWindowTop = engine.window.windowTop;
    engine.window.windowTop = 0;
  } else {
    engine.window.windowTop = viewer.savedWindowTop;
    if (viewer.lookupDue) {
      PlaceAwayFromCursor(engine);
      viewer.lookupDue = false;
    }
  }
  const int bottom = engine.screen.rows - (engine.window.textRows + 4);
  engine.window.windowTop = std::clamp(engine.window.windowTop, 0, std::max(bottom, 0));
  RestoreScreen(engine, 1);
  Redraw(engine);
}

void OnF10(Engine& engine) {
  ViewerState& viewer = ViewerOf(engine);
  if (viewer.colorDialogActive) {
    Colors(engine, ColorCommand::Confirm);
    return;
  }
  if (!CommandsAllowed(engine)) return;
  if ((ShortMode(engine) && !PullDownOpen(engine)) ||
      (LongMode(engine) && !engine.related.relatedListOpen)) {
    viewer.exitRequested = true;
  }
}

void OnUpDown(Engine& engine, int direction) {
  ViewerState& viewer = ViewerOf(engine);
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

void OnPage(Engine& engine, ScrollCommand command) {
  ViewerState& viewer = ViewerOf(engine);
  if (viewer.searchDialogOpen || viewer.colorDialogActive) return;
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

void OnNeighbour(Engine& engine, bool next) {
  if (!CommandsAllowed(engine) || !LongMode(engine)) return;
  const bool moved = next ? NextLongEntry(engine) : PreviousLongEntry(engine);
  if (moved) SaveTextArea(engine);
}

bool SearchGuard(const Engine& engine) {
  const ViewerState& viewer = engine.viewer;
  return !viewer.optionsActive && !viewer.fileSelectionActive && !viewer.pasteMarkActive &&
         !viewer.saveMarkActive && !engine.related.relatedListOpen;
}

void Run(Engine& engine, Command command) {
  ViewerState& viewer = ViewerOf(engine);
  switch (command) {
    case Command::Enter:
      OnEnter(engine);
      break;
    case Command::Esc:
      OnEsc(engine);
      break;
    case Command::SelectFile:
      if (CommandsAllowed(engine) && engine.viewerHooks.openFileSelection != nullptr) {
        engine.viewerHooks.openFileSelection(engine);
      }
      break;
    case Command::Rescan:
      if (viewer.fileSelectionActive && engine.viewerHooks.rescanFileList != nullptr) {
        engine.viewerHooks.rescanFileList(engine);
      }
      break;
    case Command::OptionsHelp:
      if (CommandsAllowed(engine)) Options(engine, OptionsCommand::Open);
      break;
    case Command::MarkSave:
      if (!viewer.optionsActive && !viewer.fileSelectionActive && !viewer.pasteMarkActive &&
          !engine.related.relatedListOpen && !viewer.searchDialogOpen &&
          engine.viewerHooks.toggleSaveMark != nullptr) {
        engine.viewerHooks.toggleSaveMark(engine);
      }
      break;
    case Command::MarkPaste:
      // Mark & Paste belongs to the resident way.
      break;
    case Command::TextSearch:
    case Command::FindNext:
      if (SearchGuard(engine)) {
        viewer.lookupDue = false;
        ClosePullDownIfOpen(engine);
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
      if (!viewer.pasteMarkActive && !viewer.saveMarkActive) viewer.uninstallRequested = true;
      break;
    case Command::Up:
    case Command::Down:
      OnUpDown(engine, command == Command::Up ? -1 : 1);
      break;
    case Command::Left:
    case Command::Right:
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
void MoveWindow(Engine& engine) {
  ViewerState& viewer = ViewerOf(engine);
  const KeyCode key = viewer.currentKey;
  const bool up = key == 0x4800 || key == 0x4838;
  const bool down = key == 0x5000 || key == 0x5032;
  if (!OneShiftHeld(engine) || (!up && !down) || !CommandsAllowed(engine)) return;
  ClosePullDownIfOpen(engine);
  WindowLayout& window = engine.window;
  const int height = window.textRows + 4;
  if (up && window.windowTop <= 0) return;
  if (down && window.windowTop + height >= engine.screen.rows) return;
  TextScreen& screen = engine.screen;
  screen.writeColumn = 0;
  screen.writeRow = window.windowTop;
  GetBlock(engine, 80, height, viewer.blockBuffer);
  const int uncovered = up ? window.windowTop + height - 1 : window.windowTop;
  window.windowTop += up ? -1 : 1;
  RestoreScreenRow(engine, uncovered);
  screen.writeColumn = 0;
  screen.writeRow = window.windowTop;
  PutBlock(engine, 80, height, viewer.blockBuffer);
  SaveTextArea(engine);
  viewer.lookupDue = false;
}

const Binding* FindBinding(KeyCode key) {
  const auto binding = std::find_if(Bindings.begin(), Bindings.end(),
                                    [key](const Binding& b) { return b.key == key; });
  return binding == Bindings.end() ? nullptr : &*binding;
}

bool LeadsToFileSelection(const Engine& engine, KeyCode key) {
  const Binding* binding = FindBinding(key);
  return binding != nullptr && binding->command == Command::SelectFile &&
         engine.viewerHooks.openFileSelection != nullptr;
}

void DrawWindowHook(Engine& engine) {
  DrawWindow(engine, true);
}

}  // namespace

bool CommandsAllowed(const Engine& engine) {
  const ViewerState& viewer = engine.viewer;
  return !viewer.searchDialogOpen && !viewer.optionsActive && !viewer.fileSelectionActive &&
         !viewer.pasteMarkActive && !viewer.saveMarkActive && !engine.related.relatedListOpen;
}

void InstallViewerHooks(Engine& engine) {
  engine.hooks.drawWindow = DrawWindowHook;
  engine.hooks.readEvent = ReadEvent;
}

void SaveTextArea(Engine& engine) {
  TextScreen& screen = engine.screen;
  screen.writeColumn = 0;
  screen.writeRow = engine.window.windowTop + 2;
  const int rows = std::min(TextAreaRows, screen.rows - screen.writeRow);
  GetBlock(engine, 80, rows, engine.viewer.blockBuffer);
}

void RestoreTextArea(Engine& engine) {
  TextScreen& screen = engine.screen;
  screen.writeColumn = 0;
  screen.writeRow = engine.window.windowTop + 2;
  const int rows = std::min(TextAreaRows, screen.rows - screen.writeRow);
  PutBlock(engine, 80, rows, engine.viewer.blockBuffer);
}

KeyCode ReadEvent(Engine& engine) {
  ViewerState& viewer = ViewerOf(engine);
  for (;;) {
    if (viewer.hotKeyPending && !engine.settings.reentryLock) return F10Key;
    if (KeyAvailable(engine) == 0) {
      engine.platform.keyboard->WaitForKey(Keyboard::Forever);
      continue;
    }
    KeyCode key = ReadKey(engine);
    // Grey keys of an enhanced keyboard act as their white twins.
    if ((key & 0xFF) == 0xE0) key = static_cast<KeyCode>(key & 0xFF00);
    return key;
  }
}

bool ExitPrompt(Engine& engine) {
  TextScreen& screen = engine.screen;
  const std::uint8_t menu = screen.activeColors.menu;
  const int top = engine.window.windowTop + 3;
  DrawFrame(engine, top, 6, 15, 50, DoubleLine, menu, true);
  screen.currentAttribute = menu;
  const auto centred = [&](std::string_view text, int row) {
    screen.writeColumn = 15 + 25 - static_cast<int>(text.size() / 2);
    screen.writeRow = row;
    PutString(engine, text);
  };
  centred(" Exit Quexa ", top);
  centred("This will end your Quexa session.", engine.window.windowTop + 5);
  screen.writeRow = engine.window.windowTop + 7;
  screen.writeColumn = 24;
  PutString(engine, "[ENTER = OK]");
  screen.writeColumn = 42;
  PutString(engine, "[ESC = Cancel]");
  for (;;) {
    const KeyCode key = ReadEvent(engine);
    if (key == 0x011B) return false;
    if (key == 0x1C0D || key == 0xE00D) return true;
  }
}

void DispatchKey(Engine& engine, KeyCode key) {
  ViewerState& viewer = ViewerOf(engine);
  viewer.currentKey = key;
  if (const Binding* binding = FindBinding(key)) {
    Run(engine, binding->command);
  } else if (viewer.fileSelectionActive) {
    if (engine.viewerHooks.letterJump != nullptr) {
      ScrollEntry(engine, ScrollCommand::Init, engine.viewerHooks.letterJump(engine, key));
    }
  } else if (!viewer.searchDialogOpen && !viewer.optionsActive && !viewer.pasteMarkActive &&
             !viewer.saveMarkActive) {
    if (LongMode(engine)) {
      RelatedFirstLetter(engine, key);
    } else {
      FirstLetter(engine, key);
    }
  }
  MoveWindow(engine);
}

void StartViewer(Engine& engine) {
  ViewerState& viewer = ViewerOf(engine);
  InstallViewerHooks(engine);
  viewer.hotKeyPending = false;
  WindowLayout& window = engine.window;
  window.textRows = TextRowsFor(engine, engine.settings.fullScreen);
  if (window.windowTop + window.textRows + 4 > engine.screen.rows) {
    window.windowTop = std::max(engine.screen.rows - (window.textRows + 4), 0);
  }
  if (engine.helpFile.helpFileClosed) {
    ShowOpenError(engine);
    return;
  }
  ReloadIfChanged(engine);
  if (engine.settings.autoLookup && !engine.settings.fullScreen && ShortMode(engine)) {
    PlaceAwayFromCursor(engine);
  }
  if (engine.navigation.startPending) {
    ShowStartingEntry(engine);
  } else {
    ScrollEntry(engine, ScrollCommand::Redraw, engine.entryWindow.currentLine);
  }
  SaveTextArea(engine);
  viewer.lookupDue = engine.settings.autoLookup;
  if (viewer.lookupDue && engine.search.searchText[0] != '\0' && ShortMode(engine)) {
    TextSearch(engine, false);
  }
}

void RunViewer(Engine& engine) {
  ViewerState& viewer = ViewerOf(engine);
  StartViewer(engine);
  while (!viewer.exitRequested && !viewer.uninstallRequested) {
    KeyCode key = 0;
    if (viewer.hotKeyPending) {
      key = F10Key;
      viewer.hotKeyPending = false;
    } else {
      key = ReadEvent(engine);
      if (viewer.hotKeyPending) key = F10Key;
    }
    // Without an open help file only the file selection and leaving have a meaning.
    if (engine.helpFile.helpFileClosed && !viewer.fileSelectionActive &&
        !LeadsToFileSelection(engine, key)) {
      viewer.exitRequested =
          key == 0x011B || key == F10Key || engine.viewerHooks.openFileSelection == nullptr;
      continue;
    }
    DispatchKey(engine, key);
  }
}

}  // namespace qx
