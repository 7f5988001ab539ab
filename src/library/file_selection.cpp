#include "library/file_selection.h"

#include <algorithm>

#include "dialog_engine.h"
#include "document/entry_window.h"
#include "document/navigation.h"
#include "document/reader.h"
#include "library/code_page_choice.h"
#include "library/guide_places.h"
#include "library/help_library.h"
#include "library/resume.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "screen/text_screen.h"
#include "viewer/menu_bar.h"
#include "viewer/swap_file.h"
#include "viewer/window.h"

namespace qx {
namespace {

constexpr int FrameTop = 2;
constexpr int FrameLeft = 15;
constexpr int FrameWidth = 45;
constexpr int FirstListRow = 3;
constexpr int RowColumn = 16;
constexpr int RowWidth = 43;
constexpr int TitleColumn = 18;
constexpr int StatusRow = 5;
constexpr std::string_view FrameTitle = " File Selection ";
constexpr std::string_view RescanHint = " [ALT R = Rescan File List] ";

int EntryCount(const DialogEngine& engine) {
  return engine.fileList.header.entryCount;
}

int FileCountHook(DialogEngine& engine) {
  return EntryCount(engine);
}

// The menu colour made bright, for the title and the hint.
std::uint8_t BrightMenu(const DialogEngine& engine) {
  return BrightForm(engine.screen.activeColors.menu);
}

bool MarkHidden(const DialogEngine& engine) {
  return engine.fileList.locateCurrentFile && !engine.fileList.currentFileLocated;
}

// With no help file anywhere: the directories searched, in their order, and how to add some.
// A name too long for the frame shows its end.
void ShowWhereHelpFilesGo(DialogEngine& engine) {
  const std::uint8_t menu = engine.screen.activeColors.menu;
  const int last = engine.screen.rows - 4;
  int row = StatusRow + 2;
  const auto line = [&](std::string_view text) {
    if (row > last) return;
    if (text.size() > static_cast<std::size_t>(RowWidth - 2)) {
      text = text.substr(text.size() - static_cast<std::size_t>(RowWidth - 5));
      PutStringAt(engine, TitleColumn, row, menu, "...");
      PutStringAt(engine, TitleColumn + 3, row++, menu, text);
    } else {
      PutStringAt(engine, TitleColumn, row++, menu, text);
    }
  };
  line(NoHelpFilesText);
  for (const std::string& directory : engine.fileList.searchDirectories) {
    const std::string shown =
        engine.platform.traits.utf8 ? Utf8ToCp437(directory) : std::string(directory);
    line(shown.empty() ? std::string_view("(the current directory)") : std::string_view(shown));
  }
  ++row;
  line("Put help files in one of them, or name");
  line("directories in QXFILES (separated by ;)");
  line("and press Alt-R.");
}

// Over the frame: the rows a short list leaves, and why there is no list.
void FinishListFrame(DialogEngine& engine) {
  TextScreen& screen = engine.screen;
  const int count = EntryCount(engine);
  if (count < 5) {
    // What the rebuild wrote there is not covered by a short list.
    screen.currentAttribute = screen.activeColors.menu;
    ClearRect(engine, {17, 4, 42, 5});
  }
  if (engine.fileList.listUnavailable) {
    const int column = 37 - static_cast<int>(ListUnavailableText.size() / 2);
    PutStringAt(engine, column, StatusRow + 2, screen.activeColors.menu, ListUnavailableText);
  } else if (count == 0) {
    ShowWhereHelpFilesGo(engine);
  }
}

// The list loaded or built into the dialog, with the light bar on the current entry.
// The code pages remembered for guides, for their rows.
void ReadCodePages(DialogEngine& engine) {
  auto& codePages = engine.fileSelection.codePages;
  codePages.clear();
  for (GuidePlace& place : LoadPlaces(engine)) {
    if (place.codePage != DefaultCodePage && CodePageOfNumber(place.codePage))
      codePages.emplace_back(std::move(place.path), place.codePage);
  }
}

void ShowList(DialogEngine& engine) {
  ReadCodePages(engine);
  DrawFileSelectionFrame(engine, FrameMode::List);
  OpenOrBuildFileList(engine, true);
  FinishListFrame(engine);
  const int count = EntryCount(engine);
  const int start = count > 0 ? std::min<int>(engine.fileList.header.currentEntry, count - 1) : 0;
  ScrollEntry(engine, ScrollCommand::Init, start);
}

// What belonged to the file that is left: an open pull-down, the Related Topics, the place
// of the last search and the way back.
void ForgetFileState(DialogEngine& engine) {
  engine.menuBar.highlightedSlot = 0;
  engine.menuBar.openSlot = 0;
  engine.related.relatedListOpen = false;
  engine.related.relatedPresent = false;
  engine.searchCursor.valid = false;
  engine.search.wantedMatch = 0;
  engine.search.matchCount = 0;
  engine.search.searchPhase = SearchPhase::KeywordPhase;
  engine.navigation.selectedLine = 0;
  engine.navigation.cameFrom = CameFrom{};
  engine.navigation.startPending = true;
}

bool CopyPathToHelpFile(DialogEngine& engine) {
  const std::string& name = engine.settings.helpFileName;
  auto& path = engine.helpFile.path;
  path.fill('\0');
  if (name.empty() || name.size() >= path.size()) return false;
  std::copy(name.begin(), name.end(), path.begin());
  return true;
}

void RestoreSavedView(DialogEngine& engine) {
  const FileSelection& selection = engine.fileSelection;
  engine.entry.viewMode = selection.savedViewMode;
  engine.entryWindow.currentLine = selection.savedLine;
  engine.entryWindow.barRow = selection.savedBarRow;
}

// The screen as it was when the dialog opened; drawn anew when no image of it was kept.
void RestoreCoveredScreen(DialogEngine& engine) {
  if (engine.swapFile.swapFileMissing) {
    ScrollEntry(engine, ScrollCommand::Redraw, engine.entryWindow.currentLine);
  } else {
    RestoreScreen(engine, 2);
  }
}

// The window as the dialog found it, kept as the image the dialog gives back, then the dialog
// over it with the light bar on the same file.
void RedrawFileSelection(DialogEngine& engine) {
  const int line = engine.entryWindow.currentLine;
  const EntryWindow list = engine.entryWindow;
  RestoreSavedView(engine);
  if (!engine.helpFile.helpFileClosed) {
    ScrollEntry(engine, ScrollCommand::Redraw, engine.entryWindow.currentLine);
    SaveTextArea(engine);
  }
  SaveScreen(engine, 2);
  engine.entryWindow = list;
  engine.entry.viewMode = ViewMode::FileListMode;
  DrawFileSelectionFrame(engine, FrameMode::List);
  FinishListFrame(engine);
  ScrollEntry(engine, ScrollCommand::Init, line);
}

void ShowNewFile(DialogEngine& engine) {
  ChooseCodePage(engine);
  LoadMenus(engine);
  LayoutMenuBar(engine);
  RestoreScreen(engine, 2);
  if (!ShowRememberedPlace(engine)) ShowStartingEntry(engine);
  SaveTextArea(engine);
}

// Keys of the list are the titles' first bytes; a key without a character sorts after all.
int JumpKey(KeyCode key) {
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  if (character == 0) return 256 + (key >> 8);
  return static_cast<std::uint8_t>(UpperAscii(static_cast<char>(character)));
}

// The next entry with key c from jumpPosition on; a greater key sends the scan back to the
// first entry once (a list built unsorted may hold keys in any order). -1 when none.
int FindKey(const DialogEngine& engine, int from, int c) {
  const auto& index = engine.fileList.index;
  const int n = EntryCount(engine);
  bool restarted = false;
  for (int p = from; p < n; ++p) {
    const int key = index[static_cast<std::size_t>(p)].key;
    if (key == c) return p;
    if (key > c && !restarted) {
      restarted = true;
      p = -1;
    }
  }
  return -1;
}

// The entry before the first one with a key above c; the first or the last at the ends.
int NearestBefore(const DialogEngine& engine, int c) {
  const auto& index = engine.fileList.index;
  const int n = EntryCount(engine);
  for (int p = 0; p < n; ++p) {
    if (index[static_cast<std::size_t>(p)].key > c) return std::max(p - 1, 0);
  }
  return n - 1;
}

}  // namespace

void DrawFileSelectionFrame(DialogEngine& engine, FrameMode mode) {
  const int rows = engine.screen.rows;
  const std::uint8_t menu = engine.screen.activeColors.menu;
  DrawFrame(engine, {FrameLeft, FrameTop, FrameWidth, rows - 3}, SingleLine, menu, true);
  const int titleColumn = 37 - static_cast<int>(FrameTitle.size() / 2);
  PutStringAt(engine, titleColumn, FrameTop, BrightMenu(engine), FrameTitle);
  if (mode == FrameMode::List) {
    PutStringAt(engine, 30, StatusRow, menu, "Files Found:");
  } else {
    PutStringAt(engine, 24, StatusRow, menu, "Loading Selected File...");
  }
  PutStringAt(engine, 17, rows - 2, BrightMenu(engine), RescanHint);
}

namespace {

// A guide remembered with another code page than 437 has its number at the end of the title's
// room, a blank before it (over the end of a title that long); the row's last cell stays blank.
void DrawCodePage(DialogEngine& engine, const FileRecord& record, int row) {
  const auto& codePages = engine.fileSelection.codePages;
  if (codePages.empty()) return;
  const std::string path = RecordPath(engine, record);
  const auto found = std::find_if(codePages.begin(), codePages.end(),
                                  [&](const auto& entry) { return entry.first == path; });
  if (found == codePages.end()) return;
  const std::string mark = " " + std::to_string(found->second);
  PutStringAt(engine, RowColumn + RowWidth - 1 - static_cast<int>(mark.size()), row,
              engine.screen.activeColors.menu, mark);
}

}  // namespace

void DrawFileRows(DialogEngine& engine, int first) {
  TextScreen& screen = engine.screen;
  const int last = std::min(EntryCount(engine) - 1, first + screen.rows - 6);
  for (int p = std::max(first, 0); p <= last; ++p) {
    const int row = FirstListRow + p - first;
    FileRecord record;
    const bool read = ReadIndexRecord(engine, p, record);
    screen.currentAttribute = screen.activeColors.menu;
    SetPen(engine, RowColumn, row);
    RepeatHorizontal(engine, ' ', RowWidth);
    const bool marked = p == engine.fileList.header.currentEntry && !MarkHidden(engine);
    screen.writeColumn = RowColumn;
    PutChar(engine, marked ? CheckMark : ' ');
    if (read) PutStringAt(engine, TitleColumn, row, screen.activeColors.menu, record.title());
    if (read) DrawCodePage(engine, record, row);
  }
}

void OpenFileSelection(DialogEngine& engine) {
  if (!CommandsAllowed(engine)) return;
  if (engine.entry.viewMode == ViewMode::ShortMode && PullDownOpen(engine)) ClosePullDown(engine);
  // The guide may be left for another here: its place is kept now.
  RememberCurrentPlace(engine);
  FileSelection& selection = engine.fileSelection;
  selection.savedViewMode = engine.entry.viewMode;
  selection.savedLine = engine.entryWindow.currentLine;
  selection.savedBarRow = engine.entryWindow.barRow;
  engine.entry.viewMode = ViewMode::FileListMode;
  engine.viewer.fileSelectionActive = true;
  SaveScreen(engine, 2);
  ShowList(engine);
}

int LetterJump(DialogEngine& engine, KeyCode key) {
  FileSelection& selection = engine.fileSelection;
  const int current = engine.entryWindow.currentLine;
  if (!engine.settings.sortFileList) return current;
  const int n = EntryCount(engine);
  if (n == 0) return current;
  if (selection.jumpActive) {
    ++selection.jumpPosition;
  } else {
    selection.jumpPosition = 0;
    selection.jumpActive = true;
  }
  const int c = JumpKey(key);
  if (selection.jumpPosition >= n) selection.jumpPosition = 0;
  int found = FindKey(engine, selection.jumpPosition, c);
  if (found < 0) found = NearestBefore(engine, c);
  selection.jumpPosition = found;
  return found;
}

void ResetLetterJump(DialogEngine& engine) {
  engine.fileSelection.jumpActive = false;
}

void RescanFileList(DialogEngine& engine) {
  if (!engine.viewer.fileSelectionActive) return;
  FileList& list = engine.fileList;
  list.locateCurrentFile = true;
  list.currentFileLocated = false;
  ForgetFileList(engine);
  ShowList(engine);
}

void ChooseFile(DialogEngine& engine) {
  if (EntryCount(engine) == 0) return;  // no entry, no path to build
  const int position = engine.entryWindow.currentLine;
  ResetLetterJump(engine);
  DrawFileSelectionFrame(engine, FrameMode::Loading);
  if (engine.platform.video != nullptr) engine.platform.video->Present();
  engine.viewer.fileSelectionActive = false;
  ForgetFileState(engine);
  SelectEntryPath(engine, position);
  CloseHelpFile(engine);
  if (CopyPathToHelpFile(engine) && OpenHelpFile(engine, true)) {
    RememberCurrentEntry(engine, position);
    CloseFileList(engine);
    ShowNewFile(engine);
    return;
  }
  // Nothing of the file that was left is shown any more.
  CloseFileList(engine);
  engine.menus = MenuTable{};
  engine.menuBar = MenuBarState{};
  RestoreSavedView(engine);
  RestoreScreen(engine, 2);
  ShowOpenError(engine);
}

void CancelFileSelection(DialogEngine& engine) {
  engine.viewer.fileSelectionActive = false;
  CloseFileList(engine);
  if (engine.helpFile.helpFileClosed) return;  // the viewer ends
  ResetLetterJump(engine);
  RestoreSavedView(engine);
  RestoreCoveredScreen(engine);
}

void InstallFileSelectionHooks(DialogEngine& engine) {
  engine.hooks.fileCount = [](DocumentEngine& e) { return FileCountHook(DialogPart(e)); };
  engine.hooks.drawFileRows = [](DocumentEngine& e, int top) { DrawFileRows(DialogPart(e), top); };
  engine.hooks.forgetFileList = [](DocumentEngine& e) { ForgetFileList(DialogPart(e)); };
  ViewerHooks& hooks = engine.viewerHooks;
  hooks.openFileSelection = [](ViewerEngine& e) { OpenFileSelection(DialogPart(e)); };
  hooks.chooseFile = [](ViewerEngine& e) { ChooseFile(DialogPart(e)); };
  hooks.cancelFileSelection = [](ViewerEngine& e) { CancelFileSelection(DialogPart(e)); };
  hooks.rescanFileList = [](ViewerEngine& e) { RescanFileList(DialogPart(e)); };
  hooks.letterJump = [](ViewerEngine& e, KeyCode key) { return LetterJump(DialogPart(e), key); };
  hooks.redrawFileSelection = [](ViewerEngine& e) { RedrawFileSelection(DialogPart(e)); };
}

}  // namespace qx
