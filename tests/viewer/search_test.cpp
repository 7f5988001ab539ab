#include "viewer/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/key_codes.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/mouse.h"

namespace qx {
namespace {

using build::GuideBuilder;
using test::RowText;
using test::Viewer;

KeyCode Char(char c) {
  return static_cast<KeyCode>(0x1E00 | static_cast<std::uint8_t>(c));
}

// A short entry whose line 3 begins with "file" and line 7 has it after two characters.
GuideBuilder Files() {
  GuideBuilder guide;
  guide.Menu("Main").Item("Lines", "lines");
  guide.Short("lines")
      .Line("zero")
      .Line("one")
      .Line("two")
      .Line("file first", "long")
      .Line("four")
      .Line("five")
      .Line("six")
      .Line("a file later")
      .Line("^BFile in bold")
      .Line("fILE case");
  guide.Long("long").Text("nothing here").Text("the FILE is here").Text("Ümlaut file");
  return guide;
}

void SetText(Engine& engine, const char* text) {
  engine.search.searchText.fill('\0');
  std::strncpy(engine.search.searchText.data(), text, SearchFieldWidth);
}

struct Search : Viewer {
  Search() : Viewer(Files()) {}
  // Runs a command whose prompts read the given keys.
  void Run(KeyCode command, std::initializer_list<KeyCode> answers) {
    machine.keyboard.script.assign(answers.begin(), answers.end());
    machine.keyboard.scriptPosition = 0;
    Keys({command});
  }
  int Line() const { return engine.navigation.selectedLine; }
};

TEST(Search, KeywordThenTextPhaseInTheCurrentEntry) {
  Search s;
  SetText(s.engine, "file");
  s.Run(key::F3, {key::Enter});
  EXPECT_EQ(s.Line(), 3) << "the line that begins with file";
  s.Run(key::F4, {});
  EXPECT_EQ(s.Line(), 9) << "fILE matches file: A to Z fold";
  EXPECT_EQ(s.engine.search.searchPhase, SearchPhase::KeywordPhase);
  s.Run(key::F4, {});
  EXPECT_EQ(s.Line(), 7) << "then the text phase: file after two characters";
  s.Run(key::F4, {});
  EXPECT_EQ(s.Line(), 8) << "^B counts as two bytes, so File in bold is at position 2";
  s.Run(key::F4, {0x2D78});  // Not Found waits for a key, which is put back
  EXPECT_EQ(s.engine.search.wantedMatch, 0);
  EXPECT_EQ(s.machine.keyboard.buffer.Count(), 1) << "the key that ended Not Found acts next";
  s.machine.keyboard.buffer.Clear();
  s.Run(key::F4, {});
  EXPECT_EQ(s.Line(), 3) << "after Not Found, Find Next starts over";
}

// Shift+Up that ends Not Found is put back as Shift+Up (a window move), not as plain Up.
TEST(Search, TheKeyPutBackAfterNotFoundKeepsItsShiftKeys) {
  Search s;
  SetText(s.engine, "nowhere at all");
  s.machine.keyboard.heldFrom[1] = {shift_flags::LeftShift, std::nullopt};
  s.Run(key::F3, {key::Enter, key::ShiftUp});
  ASSERT_EQ(s.machine.keyboard.buffer.Count(), 1) << "the key that ended Not Found acts next";
  EXPECT_EQ(s.machine.keyboard.buffer.Peek(), key::ShiftUp);
  EXPECT_EQ(s.machine.keyboard.buffer.HeadShifts() & shift_flags::LeftShift,
            shift_flags::LeftShift);
}

// An entry of 2001 lines shows its first 2000; the search looks at those and no further.
TEST(Search, LooksOnlyAtTheLinesShownOfAnEntryTooLong) {
  GuideBuilder guide;
  guide.Short("start").Line("the long one", "big");
  guide.Long("big");
  for (int line = 1; line <= 2001; ++line)
    guide.Text("Lb line " + std::to_string(line));
  struct Case {
    const char* text;
    int line;  // where it is found, -1: Not Found
  };
  for (const Case c : {Case{"lb line 2001", -1}, Case{"lb line 2000", 1999}}) {
    Viewer v(guide);
    v.Keys({key::Enter});
    ASSERT_EQ(v.engine.entry.viewMode, ViewMode::LongMode);
    ASSERT_EQ(v.engine.entry.lineCount, 2000);
    SetText(v.engine, c.text);
    v.machine.keyboard.script = {key::Enter, key::Esc};  // the text, then a key for Not Found
    v.Keys({key::F3});
    // Not Found forgets the match it wanted; a hit keeps it and puts the light bar there.
    EXPECT_EQ(v.engine.search.wantedMatch != 0, c.line >= 0) << c.text;
    if (c.line >= 0) {
      EXPECT_EQ(v.engine.entryWindow.currentLine, c.line) << c.text;
    }
  }
}

TEST(Search, AllTextFindsLongEntriesAndPaintsTheLine) {
  Search s;
  SetText(s.engine, "here");
  s.Run(key::F3, {key::F2});
  EXPECT_EQ(s.engine.entry.viewMode, ViewMode::LongMode);
  EXPECT_EQ(s.engine.entryWindow.currentLine, 0);
  EXPECT_EQ(s.TextRow(0), "nothing here");
  EXPECT_EQ(test::AttributeAt(s.machine, 5, 3), s.engine.screen.activeColors.highlight)
      << "the hit's line is painted";
  EXPECT_EQ(s.machine.video.page[3 * 80] & 0xFF, 0x10);
  s.Run(key::F4, {});
  EXPECT_EQ(s.engine.entryWindow.currentLine, 1);
  s.Run(key::F4, {key::Esc});
  EXPECT_EQ(s.engine.entry.entryOffset, s.At("long")) << "not found: the entry from before";
}

TEST(Search, CaseFoldingIsForAToZOnly) {
  Search s;
  SetText(s.engine,
          "\x9A"
          "mlaut");  // upper-case U umlaut does not fold to the lower one
  s.Run(key::F3, {key::F2, key::Esc});
  EXPECT_EQ(s.engine.search.wantedMatch, 0) << "Ümlaut is stored as 0x9A and matches";
}

TEST(SearchDialog, TheFirstKeyRules) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    const char* text;
    KeyCode ended;
  };
  const Case cases[] = {
      {"a letter replaces the old text", {Char('s'), key::Esc}, "s", key::Esc},
      {"enter at once keeps it", {key::Enter}, "printf", key::Enter},
      {"end first keeps it and types behind", {key::End, Char('x'), key::Esc}, "printfx", key::Esc},
      {"f3 first is ignored, later it ends", {key::F3, key::F3}, "printf", key::F3},
      {"f2 ends at once", {key::F2}, "printf", key::F2},
      {"upper case is folded", {Char('P'), Char('R'), key::Enter}, "pr", key::Enter},
  };
  for (const auto& c : cases) {
    Search s;
    SetText(s.engine, "printf");
    s.machine.keyboard.script = c.keys;
    s.machine.keyboard.scriptPosition = 0;
    EXPECT_EQ(SearchDialog(s.engine), c.ended) << c.name;
    EXPECT_STREQ(s.engine.search.searchText.data(), c.text) << c.name;
  }
}

TEST(SearchDialog, IsDrawnOverTheWindow) {
  Search s;
  SetText(s.engine, "abc");
  s.machine.keyboard.script = {key::Esc};
  SearchDialog(s.engine);
  EXPECT_EQ(RowText(s.machine, 3, 33, 13), " Text Search ");
  EXPECT_EQ(RowText(s.machine, 4, 10, 19), "Enter text to find:");
  EXPECT_EQ(RowText(s.machine, 5, 10, 3), "abc");
  EXPECT_EQ(test::AttributeAt(s.machine, 10, 5), s.engine.screen.activeColors.highlight);
}

TEST(Search, SpaceStartsASearchLikeAltS) {
  Search s;
  SetText(s.engine, "five");
  s.Run(key::Space, {key::Enter});
  EXPECT_EQ(s.Line(), 5);
  EXPECT_FALSE(s.viewer().searchDialogOpen);
}

TEST(Search, EscStopsALongAllTextSearch) {
  GuideBuilder guide;
  guide.Menu("Main").Item("Deep", "d0");
  for (int i = 0; i < 5; ++i)
    guide.Short("d" + std::to_string(i)).Line("next", "d" + std::to_string(i + 1));
  guide.Short("d5").Line("end");
  Viewer v(guide);
  SetText(v.engine, "nowhere");
  v.engine.search.searchAll = true;          // Find Next of an all-text search: no dialog
  StuffKey(v.engine, key::Esc);              // waiting when the walk polls the keyboard
  v.machine.keyboard.script = {key::Enter};  // the key that ends Not Found
  v.machine.keyboard.scriptPosition = 0;
  DispatchKey(v.engine, key::F4);
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("d0"));
  EXPECT_EQ(v.engine.search.wantedMatch, 0);
}

// Counts the walk's looks at the keyboard (each one a read of the terminal on a real one).
struct CountingKeyboard final : Keyboard {
  explicit CountingKeyboard(Keyboard& wrapped) : inner(wrapped) {}
  KeyBuffer& Buffer() override {
    ++looks;
    return inner.Buffer();
  }
  std::uint8_t ShiftFlags() override { return inner.ShiftFlags(); }
  std::uint8_t LastMakeCode() override { return inner.LastMakeCode(); }
  bool WaitForKey(std::uint32_t milliseconds) override { return inner.WaitForKey(milliseconds); }
  void SetPortHook(PortHook hook) override { inner.SetPortHook(std::move(hook)); }
  Keyboard& inner;
  int looks = 0;
};

// A walk over many lines looks at the keyboard by the clock, not once a line: while the
// clock stands still it looks once, however many lines it passes.
TEST(Search, TheWalkLooksAtTheKeyboardByTheClock) {
  GuideBuilder guide;
  guide.Menu("Main").Item("List", "list");
  auto& list = guide.Short("list");
  constexpr int Lines = 200;
  for (int i = 0; i < Lines; ++i)
    list.Line("line " + std::to_string(i), "e" + std::to_string(i));
  for (int i = 0; i < Lines; ++i)
    guide.Long("e" + std::to_string(i)).Text("text " + std::to_string(i));
  Viewer v(guide);
  SetText(v.engine, "nowhere");
  v.engine.search.searchAll = true;
  v.machine.keyboard.script = {key::Enter};  // the key that ends Not Found
  v.machine.keyboard.scriptPosition = 0;
  CountingKeyboard counting(*v.engine.platform.keyboard);
  Keyboard* const real = v.engine.platform.keyboard;
  v.engine.platform.keyboard = &counting;
  DispatchKey(v.engine, key::F4);
  v.engine.platform.keyboard = real;
  EXPECT_EQ(v.engine.search.wantedMatch, 0) << "not found";
  EXPECT_LT(counting.looks, Lines / 10);
}

// The hot key, pressed while a walk runs, stops it as Esc does, where the text would be found;
// the viewer's loop then ends the viewer.
TEST(Search, TheHotKeyStopsAnAllTextSearch) {
  GuideBuilder guide;
  guide.Menu("Main").Item("Deep", "d0");
  for (int i = 0; i < 5; ++i)
    guide.Short("d" + std::to_string(i)).Line("next", "d" + std::to_string(i + 1));
  guide.Short("d5").Line("target");
  for (const bool hotKey : {false, true}) {
    Viewer v(guide);
    SetText(v.engine, "target");
    v.engine.search.searchAll = true;  // Find Next of an all-text search: no dialog
    v.engine.viewer.hotKeyPending = hotKey;
    DispatchKey(v.engine, key::F4);
    EXPECT_EQ(v.engine.entry.entryOffset, hotKey ? v.At("d0") : v.At("d5")) << hotKey;
    EXPECT_EQ(v.engine.viewer.hotKeyPending, hotKey) << "the loop clears it";
  }
}

TEST(Search, AShortEntryCircleIsNotEnteredForEver) {
  GuideBuilder guide;
  guide.Menu("Main").Item("A", "a");
  guide.Short("a").Line("to b", "b");
  guide.Short("b").Line("to a", "a").Line("target");
  Viewer v(guide);
  SetText(v.engine, "target");
  v.machine.keyboard.script = {key::F2};
  v.machine.keyboard.scriptPosition = 0;
  DispatchKey(v.engine, key::F3);
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("b"));
  EXPECT_EQ(v.engine.navigation.selectedLine, 1);
}

TEST(CaptureWord, TheCharacterClasses) {
  struct Case {
    const char* name;
    const char* row;
    int cursor;
    const char* captured;
  };
  const Case cases[] = {
      {"a word of letters, digits and underscores", "  call my_func2(x)", 9, "my_func2"},
      {"the blank after an opening parenthesis", "  printf( ", 9, "("},
      {"the blank after ->", "  p-> ", 5, ""},
      {"a blank line", "          ", 4, ""},
      {"an at sign at column 0", "@ident rest", 2, "@ident"},
      {"punctuation under the cursor", "a + b", 2, "+"},
      {"a blank after a word", "word   ", 6, "word"},
      {"column 0 blank", "   x", 0, ""},
  };
  for (const auto& c : cases) {
    test::ScreenMachine s;
    SetPen(s.engine, 0, 4);
    s.engine.screen.currentAttribute = 0x07;
    PutString(s.engine, c.row);
    s.engine.screen.cursorColumn = c.cursor;
    s.engine.screen.cursorRow = 4;
    CaptureWord(s.engine);
    EXPECT_STREQ(s.engine.search.searchText.data(), c.captured) << c.name;
  }
  test::ScreenMachine s;
  PutString(s.engine, "");
  SetPen(s.engine, 0, 2);
  PutString(s.engine, "x MyWord y");
  s.engine.screen.cursorColumn = 4;
  s.engine.screen.cursorRow = 2;
  CaptureWord(s.engine);
  EXPECT_STREQ(s.engine.search.searchText.data(), "myword");
  EXPECT_EQ(test::AttributeAt(s.machine, 2, 2), s.engine.screen.activeColors.highlight);
  EXPECT_EQ(test::AttributeAt(s.machine, 7, 2), s.engine.screen.activeColors.highlight);
  EXPECT_EQ(test::AttributeAt(s.machine, 8, 2), 0x07);
}

TEST(AutoLookup, PlacesTheWindowAwayFromTheCursorAndSearches) {
  GuideBuilder guide = Files();
  test::DocumentMachine d(guide);
  d.machine.video.SetCursorPosition(0, 20);
  ReadGeometry(d.engine);
  LoadMenus(d.engine);
  LayoutMenuBar(d.engine);
  d.engine.settings.autoLookup = true;
  SetText(d.engine, "five");
  StartViewer(d.engine);
  EXPECT_EQ(d.engine.window.windowTop, 0) << "the cursor is in the lower half";
  EXPECT_EQ(d.engine.navigation.selectedLine, 5) << "the lookup found its line";
  test::DocumentMachine up(guide);
  up.machine.video.SetCursorPosition(0, 3);
  ReadGeometry(up.engine);
  LoadMenus(up.engine);
  up.engine.settings.autoLookup = true;
  up.machine.keyboard.script = {key::Enter};  // for a Not Found
  StartViewer(up.engine);
  EXPECT_EQ(up.engine.window.windowTop, 25 - 12) << "upper half: the window goes to the bottom";
}

// Esc stops a lookup at start as it stops a search from the dialog: the walk, which would find
// the text in a long entry below the menus, ends at its first look at the keyboard.
TEST(AutoLookup, EscStopsTheLookupAtStart) {
  for (const bool esc : {false, true}) {
    test::DocumentMachine d(Files());
    ReadGeometry(d.engine);
    LoadMenus(d.engine);
    LayoutMenuBar(d.engine);
    d.engine.settings.autoLookup = true;
    SetText(d.engine, "mlaut");  // only in the long entry, in its third line
    if (esc) d.machine.keyboard.buffer.Put(key::Esc);
    d.machine.keyboard.script = {key::Enter};  // for a Not Found
    StartViewer(d.engine);
    if (esc) {
      EXPECT_EQ(d.engine.search.wantedMatch, 0) << "stopped: nothing found";
      EXPECT_EQ(d.engine.entry.viewMode, ViewMode::ShortMode) << "still at the start";
    } else {
      EXPECT_EQ(d.engine.entry.viewMode, ViewMode::LongMode) << "found in the long entry";
      EXPECT_EQ(d.engine.entryWindow.currentLine, 2);
    }
  }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// The mouse as the walk and the Not Found message read it: the right button is the Esc that
// stops a walk, and a click ends the message without becoming a command.
void LoadSimMouse(Viewer& v) {
  v.machine.mouse.present = true;
  v.machine.mouse.stateSize = 64;
  LoadMouse(v.engine, MouseStateSizeOf(&v.machine.mouse));
  MouseOn(v.engine);
}

TEST(Search, TheRightButtonStopsAnAllTextSearch) {
  GuideBuilder guide;
  guide.Menu("Main").Item("Deep", "d0");
  for (int i = 0; i < 5; ++i)
    guide.Short("d" + std::to_string(i)).Line("next", "d" + std::to_string(i + 1));
  guide.Short("d5").Line("target");
  Viewer v(guide);
  LoadSimMouse(v);
  SetText(v.engine, "target");
  v.engine.search.searchAll = true;
  v.machine.mouse.buttonReads = {2, 0};      // pressed at the first poll, released at the next
  v.machine.clock.stepPerRead = 5;           // the walk takes time: it looks at the mouse again
  v.machine.keyboard.script = {key::Enter};  // for a wait after the walk, if there is one
  v.machine.keyboard.scriptPosition = 0;
  DispatchKey(v.engine, key::F4);
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("d0")) << "stopped before the target";
}

TEST(Search, AClickEndsNotFoundWithoutActingAsAKey) {
  Viewer v(Files());
  LoadSimMouse(v);
  v.engine.mouse.lastButtons = 1;  // left was down: its release is Enter
  ShowNotFound(v.engine);
  EXPECT_EQ(KeyAvailable(v.engine), 0) << "the click is not put back";
  v.machine.keyboard.script = {key::F9};
  v.machine.keyboard.scriptPosition = 0;
  ShowNotFound(v.engine);
  EXPECT_EQ(KeyAvailable(v.engine), key::F9) << "a key is";
}

}  // namespace
}  // namespace qx
