#include "viewer/search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "document/entry_window.h"
#include "document/help_format.h"
#include "document/reader.h"
#include "platform/ascii.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/sound.h"
#include "screen/text_screen.h"
#include "viewer/viewer_engine.h"
#include "viewer/window.h"

namespace qx {
namespace {

constexpr int StackLevels = SearchStackLevels;
constexpr std::uint16_t ShortType = 0;
constexpr std::uint16_t LongType = 1;

std::string_view Text(const ViewerEngine& engine) {
  return engine.search.searchText.data();
}

// ---------------------------------------------------------------- the dialog

struct DialogReader {
  bool first = true;
};

// What the reader gives the editor after the first key: the edit ends, and the dialog starts
// it again on the changed text.
constexpr KeyCode DialogRedraw = 0xFFFF;

KeyCode ReadDialogKey(void* context, ScreenEngine& screenPart, std::int16_t& position) {
  auto& reader = *static_cast<DialogReader*>(context);
  ViewerEngine& engine = ViewerPart(screenPart);
  auto& text = engine.search.searchText;
  const auto field = std::span<char>(text).first(SearchFieldWidth);
  if (reader.first) {
    reader.first = false;
    const KeyCode k = ReadEvent(engine);
    if (k == key::Esc || IsEnterKey(k) || k == key::F2) return k;
    if (!EndsEdit(k)) {
      // A character replaces the old text, or goes in front of it in insert mode.
      if (engine.keyboard.insertMode) {
        std::copy_backward(field.begin(), field.end() - 1, field.end());
      } else {
        std::fill(field.begin(), field.end(), ' ');
      }
      field[0] = static_cast<char>(k & 0xFF);
      position = 1;
    } else if (k == key::Right) {
      position = 1;
    } else if (k == key::Tab || k == key::End) {
      int end = 0;
      for (int i = 0; i < static_cast<int>(field.size()); ++i) {
        if (field[static_cast<std::size_t>(i)] != ' ') end = i + 1;
      }
      position = static_cast<std::int16_t>(std::min<int>(end, SearchFieldWidth - 1));
    } else if (k == key::Ins) {
      engine.keyboard.insertMode = !engine.keyboard.insertMode;
      position = 0;
    } else if (k == key::Del) {
      std::copy(field.begin() + 1, field.end(), field.begin());
      field.back() = ' ';
      position = 0;
    } else {
      position = 0;
    }
    return DialogRedraw;  // the editor ends; SearchDialog shows the field and edits on
  }
  for (;;) {
    const KeyCode k = ReadEvent(engine);
    if (!EndsEdit(k)) return k;
    if (k == key::Esc || IsEnterKey(k) || k == key::F2 || k == key::F3) return k;
    // Other keys that would end the edit are ignored.
  }
}

// ---------------------------------------------------------------- matching

bool Counts(SearchPhase phase, bool longEntry, std::size_t position) {
  if (longEntry) return phase == SearchPhase::LongPhase;
  if (phase == SearchPhase::KeywordPhase) return position <= 1;
  if (phase == SearchPhase::TextPhase) return position >= 2;
  return false;
}

void ShowHit(ViewerEngine& engine, int line, bool longEntry) {
  engine.search.matchCount = 0;
  if (longEntry) {
    engine.entryWindow.searchHit = true;
    engine.entry.viewMode = ViewMode::LongMode;
  } else {
    engine.entry.viewMode = ViewMode::ShortMode;
    engine.navigation.selectedLine = static_cast<std::int16_t>(line);
    engine.navigation.fromEntry = engine.entry.entryOffset;
    UpdateCheckMark(engine);
  }
  ScrollEntry(engine, ScrollCommand::Center, line);
  SaveTextArea(engine);
}

int SearchLines(ViewerEngine& engine, int firstLine) {
  SearchState& search = engine.search;
  const Entry& entry = engine.entry;
  const std::string_view wanted = Text(engine);
  if (wanted.empty()) return -1;
  const bool longEntry = entry.viewMode == ViewMode::LongMode;
  const int n = entry.lineCount;
  int line = std::max(firstLine, 0);
  while (line < n) {
    // Chunks as the drawing reads them.
    const int first = line;
    line = ReadLineChunk(engine, first, n - 1);
    auto bytes = std::span(engine.readBuffer.bytes).first(engine.readBuffer.valid);
    LowerAsciiBlock(bytes);
    std::size_t start = 0;
    for (int i = first; i < line && start < bytes.size(); ++i) {
      const std::size_t length = std::min(LineLength(entry, i), bytes.size() - start);
      const std::string_view text(reinterpret_cast<const char*>(bytes.data() + start), length);
      start += LineLength(entry, i);
      // Only the first occurrence in a line is looked at.
      const std::size_t position = text.find(wanted);
      if (position == std::string_view::npos || !Counts(search.searchPhase, longEntry, position)) {
        continue;
      }
      if (++search.matchCount == search.wantedMatch) {
        ShowHit(engine, i, longEntry);
        return i;
      }
    }
  }
  return -1;
}

// Reads the record at an offset as the current entry; its type, or 0xFFFF for no entry.
std::uint16_t ReadEntryAt(ViewerEngine& engine, std::uint32_t offset) {
  const std::uint16_t type = OpenRecord(engine, offset);
  if (type == ShortType) ReadShortEntry(engine);
  if (type == LongType) ReadLongEntry(engine);
  engine.entry.viewMode = type == LongType ? ViewMode::LongMode : ViewMode::ShortMode;
  return type;
}

// The record just opened, read as the current entry of its kind.
void ReadOpened(ViewerEngine& engine, std::uint16_t type) {
  if (type == LongType) {
    ReadLongEntry(engine);
    engine.entry.viewMode = ViewMode::LongMode;
  } else {
    ReadShortEntry(engine);
    engine.entry.viewMode = ViewMode::ShortMode;
  }
}

// How often a long walk shows the screen ("Searching", and what a resize asks for).
constexpr std::uint64_t PresentInterval = 50;  // milliseconds
// How often it looks at the keyboard: a look costs a wait on the terminal, a line of a short
// entry far less, and Esc must still stop the walk at once as the user sees it.
constexpr std::uint64_t KeyLookInterval = 5;  // milliseconds

bool EscPressed(ViewerEngine& engine) {
  const std::uint64_t now = engine.platform.clock.Milliseconds();
  SearchCursor& c = engine.searchCursor;
  if (engine.platform.video != nullptr && now - c.presentedAt >= PresentInterval) {
    engine.platform.video->Present();
    c.presentedAt = now;
  }
  // The first look of a walk is always made: a key already waiting stops it before it starts.
  if (c.keysLooked && now - c.keysLookedAt < KeyLookInterval) return engine.viewer.hotKeyPending;
  c.keysLooked = true;
  c.keysLookedAt = now;
  while (KeyAvailable(engine) != 0) {
    if (ReadKey(engine) == key::Esc) return true;
  }
  if (PollMouse(engine) == key::Esc) return true;
  // The hot key stops the search as Esc does.
  return engine.viewer.hotKeyPending;
}

enum class Walk : std::uint8_t { NotFound, Found, Aborted };

}  // namespace

bool SeenEntries::FirstVisit(std::uint32_t offset) {
  if (offset == 0 || count >= Capacity - Capacity / 4) return true;  // kept sparse for probing
  std::size_t slot = (offset * 2654435761U) & (Capacity - 1);
  while (offsets[slot] != 0) {
    if (offsets[slot] == offset) return false;
    slot = (slot + 1) & (Capacity - 1);
  }
  offsets[slot] = offset;
  ++count;
  return true;
}

void SeenEntries::Clear() {
  offsets.fill(0);
  count = 0;
}

namespace {

SearchCursor& CursorOf(ViewerEngine& engine) {
  return engine.searchCursor;
}

bool OnPath(const SearchCursor& c, std::uint32_t target) {
  if (target == c.current) return true;
  for (int level = 0; level < c.depth; ++level) {
    if (c.stack[static_cast<std::size_t>(level)].offset == target) return true;
  }
  return false;
}

// Counts the matches of the current entry from a line on; at the wanted one the hit is shown
// and where it lies is kept, so that Find Next can go on from there.
bool SearchFrom(ViewerEngine& engine, int firstLine, SearchCursor::Point point) {
  SearchCursor& c = CursorOf(engine);
  const std::uint32_t record = engine.entry.entryOffset;
  const int hit = SearchLines(engine, firstLine);
  if (hit < 0) return false;
  c.point = point;
  c.record = record;
  c.line = hit;
  return true;
}

// After a hit in a short entry below the root: it is entered unless it lies on the path.
bool Descend(ViewerEngine& engine, std::uint32_t target) {
  SearchCursor& c = CursorOf(engine);
  if (OnPath(c, target) || c.depth >= StackLevels) return false;
  c.stack[static_cast<std::size_t>(c.depth++)] = {c.current, c.item, c.lines};
  c.current = target;
  c.lines = engine.entry.lineCount;
  c.item = 0;
  return true;
}

// Depth first through the short entries below the root, from the cursor's place.
Walk WalkBelow(ViewerEngine& engine) {
  SearchCursor& c = CursorOf(engine);
  const bool longPhase = engine.search.searchPhase == SearchPhase::LongPhase;
  for (;;) {
    while (c.item < c.lines) {
      if (EscPressed(engine)) return Walk::Aborted;
      engine.entry.entryOffset = c.current;
      const std::uint32_t target = ReadItemTarget(engine, c.item);
      if (target == NoLink) {
        ++c.item;
        continue;
      }
      // An entry this phase has searched along another path is passed by.
      if (!c.seen.FirstVisit(target)) {
        ++c.item;
        continue;
      }
      const std::uint16_t type = OpenRecord(engine, target);
      if (type == LongType && longPhase) {
        ReadOpened(engine, type);
        if (SearchFrom(engine, 0, SearchCursor::Point::BelowLong)) return Walk::Found;
      } else if (type == ShortType) {
        ReadOpened(engine, type);
        c.shortRead = true;
        if (!longPhase && SearchFrom(engine, 0, SearchCursor::Point::BelowShort))
          return Walk::Found;
        if (Descend(engine, target)) continue;
      }
      ++c.item;
    }
    if (c.depth == 0) return Walk::NotFound;
    const SearchCursor::Frame frame = c.stack[static_cast<std::size_t>(--c.depth)];
    c.current = frame.offset;
    ReadEntryAt(engine, c.current);
    c.lines = engine.entry.lineCount;
    c.item = frame.item + 1;
  }
}

// The all-text walk over the menus' items, from the cursor's place.
Walk WalkMenus(ViewerEngine& engine) {
  SearchState& search = engine.search;
  SearchCursor& c = CursorOf(engine);
  const int slots = std::max<int>(engine.menus.menuCount, 1);
  for (;;) {
    for (; c.slot <= slots; ++c.slot, c.menuItem = 0) {
      const int last =
          engine.menus.menuCount == 0 ? 0 : engine.menus.lastItem[static_cast<std::size_t>(c.slot)];
      for (; c.menuItem <= last; ++c.menuItem) {
        if (!c.below) {
          const std::uint32_t target =
              engine.menus.itemTargets[static_cast<std::size_t>(c.slot - 1)]
                                      [static_cast<std::size_t>(c.menuItem)];
          if (target == NoLink || !c.seen.FirstVisit(target)) continue;
          const std::uint16_t type = OpenRecord(engine, target);
          if (type == LongType && search.searchPhase == SearchPhase::LongPhase) {
            ReadOpened(engine, type);
            if (SearchFrom(engine, 0, SearchCursor::Point::TopLong)) return Walk::Found;
            continue;
          }
          if (type != ShortType) continue;
          ReadOpened(engine, type);
          c.shortRead = true;
          if (search.searchPhase != SearchPhase::LongPhase &&
              SearchFrom(engine, 0, SearchCursor::Point::TopShort)) {
            return Walk::Found;
          }
          c.below = true;
          c.depth = 0;
          c.current = target;
          c.lines = engine.entry.lineCount;
          c.item = 0;
        }
        const Walk walk = WalkBelow(engine);
        if (walk != Walk::NotFound) return walk;
        c.below = false;
      }
    }
    if (search.searchPhase == SearchPhase::LongPhase) return Walk::NotFound;
    search.searchPhase = search.searchPhase == SearchPhase::KeywordPhase ? SearchPhase::TextPhase
                                                                         : SearchPhase::LongPhase;
    search.wantedMatch = 1;
    search.matchCount = 0;
    c.slot = 1;
    c.menuItem = 0;
    c.seen.Clear();
  }
}

// Goes on after the last hit: the rest of its entry first, then the walk from where it was.
Walk ResumeWalk(ViewerEngine& engine) {
  SearchCursor& c = CursorOf(engine);
  SearchState& search = engine.search;
  // The record of the hit is read again as the walk from the start would have left it.
  if (c.shortRead) {
    engine.related.previousEntryPresent = false;
    engine.related.backLink = 0;
    engine.related.returning = false;
  }
  const std::uint16_t type = ReadEntryAt(engine, c.record);
  if (type > LongType) return Walk::NotFound;
  search.matchCount = search.wantedMatch - 1;
  if (SearchFrom(engine, c.line + 1, c.point)) return Walk::Found;
  switch (c.point) {
    case SearchCursor::Point::TopLong:
      ++c.menuItem;
      break;
    case SearchCursor::Point::TopShort:
      c.below = true;
      c.depth = 0;
      c.current = c.record;
      c.lines = engine.entry.lineCount;
      c.item = 0;
      break;
    case SearchCursor::Point::BelowLong:
      ++c.item;
      break;
    case SearchCursor::Point::BelowShort:
      if (!Descend(engine, c.record)) ++c.item;
      break;
    case SearchCursor::Point::Entry:
      return Walk::NotFound;
  }
  return WalkMenus(engine);
}

void NotFound(ViewerEngine& engine, std::uint32_t remembered, std::uint8_t checkMenu,
              std::int8_t checkItem) {
  CursorOf(engine).valid = false;
  ShowNotFound(engine);
  ReadEntryAt(engine, remembered);
  engine.menus.checkMarkMenu = checkMenu;
  engine.menus.checkMarkItem = checkItem;
  engine.search.matchCount = 0;
  engine.search.wantedMatch = 0;
  engine.search.searchPhase = SearchPhase::KeywordPhase;
  DrawPosition(engine);
}

// What a kept place depends on: the file, the text, the scope, the phase, the next match.
SearchCursor::Key CurrentKey(const ViewerEngine& engine) {
  SearchCursor::Key key;
  key.path = engine.helpFile.path;
  key.stamp = engine.helpFile.loadedStamp;
  key.text = engine.search.searchText;
  key.all = engine.search.searchAll;
  key.phase = engine.search.searchPhase;
  key.wanted = engine.search.wantedMatch;
  key.entry = engine.search.searchAll ? 0 : engine.entry.entryOffset;
  return key;
}

bool CanResume(const ViewerEngine& engine) {
  const SearchCursor& c = engine.searchCursor;
  if (!c.valid || !engine.search.resumeFindNext) return false;
  SearchCursor::Key now = CurrentKey(engine);
  SearchCursor::Key then = c.key;
  ++then.wanted;  // Find Next asks for the match after the kept one
  return now == then;
}

void KeepPlace(ViewerEngine& engine) {
  SearchCursor& c = CursorOf(engine);
  c.key = CurrentKey(engine);
  c.valid = true;
}

void SearchAllText(ViewerEngine& engine) {
  ShowSearching(engine);
  const std::uint32_t remembered = engine.entry.entryOffset;
  const std::uint8_t checkMenu = engine.menus.checkMarkMenu;
  const std::int8_t checkItem = engine.menus.checkMarkItem;
  SearchCursor& c = CursorOf(engine);
  c.keysLooked = false;
  Walk walk = Walk::NotFound;
  if (CanResume(engine)) {
    walk = ResumeWalk(engine);
  } else {
    c = SearchCursor{};
    walk = WalkMenus(engine);
  }
  if (walk == Walk::Found) {
    KeepPlace(engine);
    return;
  }
  NotFound(engine, remembered, checkMenu, checkItem);
}

void SearchCurrentEntry(ViewerEngine& engine) {
  SearchState& search = engine.search;
  SearchCursor& c = CursorOf(engine);
  const bool shortEntry = engine.entry.viewMode == ViewMode::ShortMode;
  ShowSearching(engine);
  int first = 0;
  if (CanResume(engine) && c.point == SearchCursor::Point::Entry) {
    // The entry is the same: its lines after the last hit come next.
    first = c.line + 1;
    search.matchCount = search.wantedMatch - 1;
  } else {
    c = SearchCursor{};
  }
  if (SearchFrom(engine, first, SearchCursor::Point::Entry)) {
    KeepPlace(engine);
    return;
  }
  if (shortEntry && search.searchPhase == SearchPhase::KeywordPhase) {
    search.searchPhase = SearchPhase::TextPhase;
    search.matchCount = 0;
    search.wantedMatch = 1;
    if (SearchFrom(engine, 0, SearchCursor::Point::Entry)) {
      KeepPlace(engine);
      return;
    }
  }
  c.valid = false;
  ShowNotFound(engine);
  search.matchCount = 0;
  search.wantedMatch = 0;
  DrawPosition(engine);
  if (shortEntry) search.searchPhase = SearchPhase::KeywordPhase;
}

void Message(ViewerEngine& engine, std::string_view text) {
  TextScreen& screen = engine.screen;
  std::uint8_t attribute = screen.activeColors.highlight;
  if (engine.settings.blinkEnabled) attribute = static_cast<std::uint8_t>(attribute + 0x80);
  screen.currentAttribute = attribute;
  SetPen(engine, PositionColumn(engine), engine.window.windowTop + engine.window.textRows + 3);
  PutString(engine, text);
}

// Character classes of the word capture.
bool IsWord(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '@';
}
bool IsP(std::uint8_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x3F) || (c >= 0x5B && c <= 0x5E) ||
         (c >= 0x7B && c <= 0xFE);
}
bool IsQ(std::uint8_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x3D) || c == 0x3F ||
         (c >= 0x5B && c <= 0x5E) || (c >= 0x7B && c <= 0xAF) || (c >= 0xE0 && c <= 0xFE);
}

}  // namespace

namespace {

Rect SearchBox(const ViewerEngine& engine) {
  return FitFrame(engine.screen, {8, engine.window.windowTop + 3, 64, 6});
}

// The field two columns inside the box, as many cells of it shown as the box holds.
int FieldColumn(Rect box) {
  return box.left + 2;
}
int FieldCells(Rect box) {
  return std::min(static_cast<int>(SearchFieldWidth), InnerRight(box) - FieldColumn(box) + 1);
}

// The dialog with the text as it stands, the pen at the field.
void DrawSearchDialog(ViewerEngine& engine) {
  TextScreen& screen = engine.screen;
  const int top = engine.window.windowTop;
  const std::uint8_t menu = screen.activeColors.menu;
  const Rect box = SearchBox(engine);
  const int shift = box.left - 8;  // a narrow screen moves the box left
  DrawFrame(engine, box, SingleLine, menu, true);
  const auto write = [&](int column, int row, std::string_view text) {
    SetPen(engine, column + shift, row);
    screen.currentAttribute = menu;
    PutStringUpTo(engine, text, InnerRight(box));
  };
  write(33, top + 3, " Text Search ");
  write(10, top + 4, "Enter text to find:");
  constexpr std::array<std::string_view, 3> Hints = {"[F2 = All Text]", "[ENTER = Current Entry]",
                                                     "[ESC = Cancel]"};
  PutHints(engine, top + 7, 10 + shift, box.left + 1, InnerRight(box), Hints, 4);
  screen.currentAttribute = screen.activeColors.highlight;
  SetPen(engine, FieldColumn(box), top + 5);
  DrawFieldText(engine, engine.search.searchText, SearchFieldWidth, FieldCells(box));
}

}  // namespace

KeyCode SearchDialog(ViewerEngine& engine) {
  TextScreen& screen = engine.screen;
  DrawSearchDialog(engine);
  const OverlayScope shown(engine, [](DocumentEngine& e) { DrawSearchDialog(ViewerPart(e)); });
  DialogReader reader;
  std::int16_t position = 0;
  KeyCode k = 0;
  auto field = std::span<char>(engine.search.searchText).first(SearchFieldWidth + 1);
  for (;;) {
    k = EditLine(engine, field, SearchFieldWidth, position, {ReadDialogKey, &reader},
                 FieldCells(SearchBox(engine)));
    if (k != DialogRedraw) break;
    screen.writeColumn = FieldColumn(SearchBox(engine));
  }
  for (char& c : engine.search.searchText)
    c = LowerAscii(c);
  HideCursor(engine);
  return k;
}

void TextSearch(ViewerEngine& engine, bool ask) {
  SearchState& search = engine.search;
  ViewerState& viewer = engine.viewer;
  const bool shortEntry = engine.entry.viewMode == ViewMode::ShortMode;
  SaveTextArea(engine);
  KeyCode k = key::Esc;
  if (ask) {
    k = SearchDialog(engine);
    if (k == key::F2) {
      search.searchAll = true;
      search.searchPhase = SearchPhase::KeywordPhase;
    } else if (IsEnterKey(k)) {
      search.searchAll = false;
      search.searchPhase = shortEntry ? SearchPhase::KeywordPhase : SearchPhase::LongPhase;
    }
    search.wantedMatch = 1;
  } else if (!Text(engine).empty()) {
    k = search.searchAll ? key::F2 : key::Enter;
    ++search.wantedMatch;
  }
  if (viewer.lookupDue) {
    if (shortEntry) {
      search.searchAll = true;
      search.searchPhase = SearchPhase::KeywordPhase;
      k = key::F2;
    } else {
      k = key::Esc;
    }
    search.wantedMatch = 1;
  }
  viewer.searchDialogOpen = false;
  RestoreTextArea(engine);
  if (Text(engine).empty()) k = key::Esc;
  if (IsEnterKey(k)) {
    SearchCurrentEntry(engine);
  } else if (k == key::F2) {
    SearchAllText(engine);
  }
}

void ShowSearching(ViewerEngine& engine) {
  Message(engine, "Searching");
}

void ShowNotFound(ViewerEngine& engine) {
  Message(engine, "Not Found");
  StandardBeep(engine);
  const OverlayScope shown(engine, [](DocumentEngine& e) { Message(ViewerPart(e), "Not Found"); });
  const KeyCode k = ReadEvent(engine);
  // A key also acts as a command of the viewer, with the shift keys it was read with; a mouse
  // click only ends the wait.
  if (!engine.mouse.lastEventFromMouse) {
    StuffKey(engine, k, static_cast<std::uint8_t>(engine.keyboard.shiftState & 0xFF));
  }
}

void CaptureWord(ViewerEngine& engine) {
  TextScreen& screen = engine.screen;
  const int y = screen.cursorRow;
  const int x = screen.cursorColumn;
  const auto ch = [&](int column) {
    return static_cast<std::uint8_t>(ReadCell(engine, 2 * (y * screen.columns + column)) & 0xFF);
  };
  int start = -1;
  int end = -1;  // inclusive
  const std::uint8_t under = ch(x);
  if (IsP(under)) {
    start = end = x;
  } else if (IsWord(under)) {
    int e = x;
    while (e < screen.columns && IsWord(ch(e)))
      ++e;
    int s = e - 1;
    while (s > 0 && IsWord(ch(s - 1)))
      --s;
    start = s;
    end = e - 1;
  } else if ((under == ' ' || under == 0) && x > 0) {
    int p = x - 1;
    while (p > 0 && (ch(p) == ' ' || ch(p) == 0))
      --p;
    if (IsQ(ch(p))) {
      start = end = p;
    } else if (IsWord(ch(p))) {
      int s = p;
      while (s > 0 && IsWord(ch(s - 1)))
        --s;
      start = s;
      end = p;
    }
  }
  auto& text = engine.search.searchText;
  text.fill('\0');
  if (start < 0) return;
  std::size_t length = 0;
  for (int c = start; c <= end && length < SearchFieldWidth; ++c) {
    const auto character = static_cast<char>(ch(c));
    if (character != ' ') text[length++] = LowerAscii(character);
  }
  SetPen(engine, start, y);
  screen.currentAttribute = screen.activeColors.highlight;
  FillAttribute(engine, end - start + 1);
}

}  // namespace qx
