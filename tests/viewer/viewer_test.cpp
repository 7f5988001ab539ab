/*
 * Sends keys to a viewer on a small guide and checks its state and the cells it draws: the
 * window's rows, following lines and menu items, coming back with Esc, moving the window and
 * leaving. Keys delivers commands, while keyboard.script holds what a prompt inside a command, or
 * the running loop, reads, so it is filled beforehand. Row counts from the window's top, whereas
 * RowText, AttributeAt and the video page use screen rows; the two agree while the window stands
 * at row 0.
 */
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "document/navigation.h"
#include "platform/key_codes.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/menu_bar.h"
#include "viewer/swap_file.h"

namespace qx {
namespace {

using test::Viewer;

using build::GuideBuilder;
using test::RowText;

// A guide with two menus, a short entry with a group of long entries, and a second short
// entry whose long entry has another parent.
GuideBuilder Guide() {
  // alpha is listed by both short entries but belongs to keys, the group it shares with beta and
  // gamma; delta belongs to other. The Next link from gamma to delta therefore crosses between
  // groups, which the grey plus and minus checks rely on.
  GuideBuilder guide;
  guide.Title("Viewer Test");
  guide.Menu("Topics").Item("Keys", "keys").Item("Other list", "other").Item("Nowhere");
  guide.Menu("More").Item("Beta", "beta").Item("Ending item with a long name", "gamma");
  guide.Short("keys")
      .Line("Alpha", "alpha")
      .Line("Beta", "beta")
      .Line("Gamma", "gamma")
      .Line("No target");
  guide.Short("other").Line("Alpha again", "alpha").Line("Delta", "delta");
  guide.Long("alpha").Text("alpha text");
  guide.Long("beta").Text("beta text");
  guide.Long("gamma").Text("gamma text").Next("delta");
  guide.Long("delta").Text("delta text");
  return guide;
}

TEST(Viewer, StartsWithTheWindowAndTheFirstEntry) {
  Viewer v(Guide());
  // 25 / 2 gives the window 12 rows; the top border, menu bar, separator and bottom border take 4
  // and leave 8. Text therefore starts on row 3, and the bottom border is row 11.
  EXPECT_EQ(v.engine.window.textRows, 8) << "half of 25 rows, less 4";
  EXPECT_NE(v.Row(0).find(" Viewer Test \xAF Topics \xAF Keys "), std::string::npos) << v.Row(0);
  EXPECT_EQ(v.Row(1).substr(0, 23), "\xBA  Expand  Topics  More");
  EXPECT_EQ(v.Row(2), "\xC7" + std::string(78, '\xC4') + "\xB6");
  EXPECT_EQ(v.TextRow(0), "Alpha");
  EXPECT_NE(v.Row(11).find(" :Auto-Lookup \xCD\xCD F1 Options / Help \xCD\xCD F10 Exit "),
            std::string::npos);
  EXPECT_NE(v.Row(11).find("   1/4"), std::string::npos);
  EXPECT_EQ(test::AttributeAt(v.machine, 3, 1), v.engine.screen.activeColors.highlight)
      << "Expand highlighted";
  EXPECT_EQ(test::AttributeAt(v.machine, 11, 1), v.engine.screen.activeColors.bold);
}

// What the window draws from the guide (its title, its menus' names, the entry's text) is
// marked to show in the guide's code page; its frame, "Expand" and the key legend are not.
TEST(Viewer, MarksTheGuidesTextAndNotItsOwn) {
  GuideBuilder guide;
  guide.Title("S\x9Bg");
  guide.Menu("M\x9Bn").Item("I\x9Bt", "list");
  guide.Short("list").Line("L\x9Bne");
  Viewer v(guide);
  // Finds the string's column in the row, then tests the cell one past its start, taking cell and
  // mark from the same index. A string that is not found records its own failure, since the false
  // returned then would satisfy the EXPECT_FALSE checks below. The index row * 80 is right because
  // the window starts on screen row 0.
  const auto text = [&](std::string_view what, int row) {
    const std::size_t column = v.Row(row).find(what);
    EXPECT_NE(column, std::string::npos) << what << " in " << v.Row(row);
    if (column == std::string::npos) return false;
    const auto at = static_cast<std::size_t>(row * 80) + column + 1;  // its 0x9B
    return ShowsText(v.machine.video.page[at], v.machine.video.marks[at]);
  };
  EXPECT_TRUE(text("S\x9Bg", 0));
  EXPECT_TRUE(text("M\x9Bn", 0));
  EXPECT_TRUE(text("I\x9Bt", 0));
  EXPECT_TRUE(text("M\x9Bn", 1));
  EXPECT_TRUE(text("L\x9Bne", 3));
  for (const auto& [what, row] :
       {std::pair{"\xC9\xCD", 0}, std::pair{"\xAF", 0}, std::pair{"Expand", 1},
        std::pair{"\xC7\xC4", 2}, std::pair{"Auto-Lookup", 11}}) {
    EXPECT_FALSE(text(what, row)) << what;
  }
}

// The guards of the window's commands: each state of the viewer against each key that leaves,
// switches or uninstalls, and what the key then does.
enum class State {
  // Failure messages print the state as a number in this order, from Window as 0 to PasteMark as
  // 7.
  Window,
  PullDown,
  RelatedList,
  SearchDialog,
  Options,
  FileSelection,
  SaveMark,
  PasteMark
};

// Puts a fresh viewer into the state. The pull-down is opened with a real key; the states after it
// just get their flag set, so nothing is drawn for them and the guards are tested on the flags
// alone.
void Enter(Viewer& v, State state) {
  ViewerState& viewer = v.engine.viewer;
  switch (state) {
    case State::Window:
      break;
    case State::PullDown:
      v.Keys({key::Right});
      // The fatal assertion leaves this function but not the calling test, which still goes on to
      // send its key.
      ASSERT_TRUE(PullDownOpen(v.engine));
      break;
    case State::RelatedList:
      v.engine.related.relatedListOpen = true;
      break;
    case State::SearchDialog:
      viewer.searchDialogOpen = true;
      break;
    case State::Options:
      viewer.optionsActive = true;
      break;
    case State::FileSelection:
      viewer.fileSelectionActive = true;
      break;
    case State::SaveMark:
      viewer.saveMarkActive = true;
      break;
    case State::PasteMark:
      viewer.pasteMarkActive = true;
      break;
  }
}

// What a key brought about, as a whole: the defaulted comparison takes in all five flags, so an
// effect that was not expected fails the case just as a missing one does.
struct Outcome {
  bool exit = false;
  bool leaveImage = false;
  bool fullScreen = false;
  bool autoLookup = false;
  bool uninstall = false;
  bool operator==(const Outcome&) const = default;
};

Outcome Observe(Viewer& v) {
  // These values are matched to the members by position, so their order has to follow Outcome's.
  return {v.viewer().exitRequested, v.viewer().leaveImage, v.engine.settings.fullScreen,
          v.engine.settings.autoLookup, v.viewer().uninstallRequested};
}

TEST(Viewer, TheGuardsOfTheWindowsCommands) {
  constexpr Outcome Nothing{};
  constexpr Outcome Exit{.exit = true};
  constexpr Outcome LeaveImage{.exit = true, .leaveImage = true};
  constexpr Outcome FullScreen{.fullScreen = true};
  constexpr Outcome AutoLookup{.autoLookup = true};
  constexpr Outcome Uninstall{.uninstall = true};
  struct Case {
    State state;
    std::array<Outcome, 5> outcomes;  // of F10, F5, F9, F6 and Alt-U
  };
  const Case cases[] = {
      {State::Window, {Exit, LeaveImage, FullScreen, AutoLookup, Uninstall}},
      // A pull-down holds back leaving and Auto-Lookup, not the rest.
      {State::PullDown, {Nothing, Nothing, FullScreen, Nothing, Uninstall}},
      {State::RelatedList, {Nothing, Nothing, Nothing, Nothing, Uninstall}},
      {State::SearchDialog, {Nothing, Nothing, Nothing, Nothing, Uninstall}},
      {State::Options, {Nothing, Nothing, Nothing, Nothing, Uninstall}},
      {State::FileSelection, {Nothing, Nothing, Nothing, Nothing, Uninstall}},
      // Marking holds on to the window until it ends: even Alt-U waits.
      {State::SaveMark, {Nothing, Nothing, Nothing, Nothing, Nothing}},
      {State::PasteMark, {Nothing, Nothing, Nothing, Nothing, Nothing}},
  };
  // The order has to be that of the outcomes in the table, since k indexes both arrays.
  const std::array<KeyCode, 5> keys = {key::F10, key::F5, key::F9, key::F6, key::AltU};
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      // A new viewer for each pair, because F9 and F6 toggle settings and a request for exit or
      // uninstall would carry over to the next key; 8 states times 5 keys make 40 viewers.
      Viewer v(Guide());
      Enter(v, c.state);
      v.Keys({keys[k]});
      EXPECT_EQ(Observe(v), c.outcomes[k])
          << "state " << static_cast<int>(c.state) << ", key " << std::hex << keys[k];
    }
  }
}

TEST(Viewer, ModifiedEnterAndEscDoNothing) {
  Viewer v(Guide());
  v.Keys({key::CtrlEnter, key::AltEsc});
  v.Keys({key::Esc}, shift_flags::LeftShift);
  v.Keys({key::Enter}, shift_flags::Ctrl);
  EXPECT_EQ(v.engine.entry.viewMode, ViewMode::ShortMode);
  EXPECT_FALSE(v.viewer().exitRequested);
  EXPECT_EQ(v.machine.video.page[7 * 80 + 30], 0x1F20) << "no exit prompt was drawn";
}

TEST(Viewer, FollowsALineAndComesBack) {
  Viewer v(Guide());
  v.Keys({key::Down, key::Enter});
  EXPECT_EQ(v.engine.entry.viewMode, ViewMode::LongMode);
  EXPECT_EQ(v.TextRow(0), "beta text");
  EXPECT_EQ(v.machine.video.page[3 * 80] & 0xFF, 0x10);
  v.Keys({key::Esc});
  EXPECT_EQ(v.engine.entry.viewMode, ViewMode::ShortMode);
  EXPECT_EQ(v.engine.navigation.selectedLine, 1) << "back on the line that led there";
  EXPECT_EQ(test::AttributeAt(v.machine, 5, 4), v.engine.screen.activeColors.highlight);
  v.Keys({key::Down, key::Down, key::Enter});
  EXPECT_EQ(v.engine.entry.viewMode, ViewMode::ShortMode)
      << "a line without a target opens nothing";
}

TEST(Viewer, EscReturnsToWhereALongEntryWasEntered) {
  Viewer v(Guide());
  // "Alpha again" in the other list leads to alpha, whose parent is the keys entry.
  FollowMenuItem(v.engine, 1, 1);
  // Slot 0 of the menu bar is Expand, so menu 1 is Topics; items count from 0, so item 1 is "Other
  // list".
  ASSERT_EQ(v.TextRow(0), "Alpha again");
  v.Keys({key::Enter});
  EXPECT_EQ(v.TextRow(0), "alpha text");
  // The way back is remembered while the long entry is open and used up by the Esc, as the last
  // check shows.
  EXPECT_TRUE(v.engine.navigation.cameFrom.valid);
  v.Keys({key::Esc});
  EXPECT_EQ(v.TextRow(0), "Alpha again") << "back to the list that was used, not alpha's parent";
  EXPECT_EQ(v.engine.navigation.selectedLine, 0);
  EXPECT_FALSE(v.engine.navigation.cameFrom.valid);
}

TEST(Viewer, GreyPlusStaysWithTheParentAndGreyMinusDoesNot) {
  Viewer v(Guide());
  v.Keys({key::Enter});  // alpha
  v.Keys({key::GreyPlus});
  EXPECT_EQ(v.TextRow(0), "beta text");
  v.Keys({key::GreyPlus});
  EXPECT_EQ(v.TextRow(0), "gamma text");
  v.Keys({key::GreyPlus});
  EXPECT_EQ(v.TextRow(0), "gamma text") << "delta has another parent: refused";
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("gamma"));
  v.Keys({key::GreyMinus, key::GreyMinus});
  EXPECT_EQ(v.TextRow(0), "alpha text");
  v.Keys({key::GreyMinus});
  EXPECT_EQ(v.TextRow(0), "alpha text") << "no previous entry: nothing happens";
  // delta's previous link (gamma) crosses to another parent; grey - follows it.
  v.Open(v.At("delta"));
  ASSERT_TRUE(PreviousLongEntry(v.engine));
  EXPECT_EQ(v.TextRow(0), "gamma text");
}

TEST(Viewer, TheExitPrompt) {
  {
    Viewer v(Guide());
    v.machine.keyboard.script = {key::F9, key::Esc};  // other keys are ignored by the prompt
    v.Keys({key::Esc});
    EXPECT_FALSE(v.viewer().exitRequested);
    EXPECT_EQ(v.TextRow(0), "Alpha") << "the text area comes back";
  }
  {
    Viewer v(Guide());
    v.machine.keyboard.script = {key::Enter};
    v.Keys({key::Esc});
    EXPECT_TRUE(v.viewer().exitRequested);
    // An accepted prompt is not wiped from the screen, so its text can still be read after the
    // Enter.
    EXPECT_NE(RowText(v.machine, 3, 15, 50).find(" Exit Quexa "), std::string::npos);
    EXPECT_NE(RowText(v.machine, 5, 15, 50).find("This will end your Quexa session."),
              std::string::npos);
    EXPECT_EQ(RowText(v.machine, 7, 24, 12), "[ENTER = OK]");
    EXPECT_EQ(RowText(v.machine, 7, 42, 14), "[ESC = Cancel]");
  }
  {
    Viewer v(Guide());
    v.engine.settings.exitPrompt = false;
    v.Keys({key::Esc});
    EXPECT_TRUE(v.viewer().exitRequested) << "-E: Esc at the top ends at once";
  }
}

TEST(Viewer, AFileWithoutMenus) {
  GuideBuilder guide;
  guide.Title("No menus");
  guide.Short("start").Line("Only", "only");
  guide.Long("only").Text("the text");
  Viewer v(guide);
  EXPECT_EQ(v.Row(1).substr(0, 9), "\xBA  Expand");
  EXPECT_EQ(v.Row(1).find("Topics"), std::string::npos);
  v.Keys({key::Right, key::Left});
  EXPECT_FALSE(PullDownOpen(v.engine));
  v.Keys({key::Enter});
  EXPECT_EQ(v.TextRow(0), "the text");
  v.Keys({key::Esc});
  EXPECT_EQ(v.TextRow(0), "Only");
  v.engine.settings.exitPrompt = false;
  v.Keys({key::Esc});
  EXPECT_TRUE(v.viewer().exitRequested);
}

TEST(Viewer, MenusWrapAndPullDownsStayInside) {
  Viewer v(Guide());
  v.Keys({key::Left});
  EXPECT_EQ(v.engine.menuBar.openSlot, 2) << "Left from Expand goes to the last menu";
  const int width = v.engine.menuItems.pullDownWidth;
  const int column = v.engine.menus.menuColumns[2] - 2;
  // The longest item, "Ending item with a long name", has 28 characters, and the pull-down is 5
  // columns wider than that.
  EXPECT_EQ(width, 28 + 5);
  EXPECT_LE(column + width, 77);
  EXPECT_EQ(RowText(v.machine, 2, column, 1), "\xDA");
  v.Keys({key::Right});
  EXPECT_EQ(v.engine.menuBar.openSlot, 0) << "Right from the last menu wraps to Expand";
  EXPECT_FALSE(PullDownOpen(v.engine));
  EXPECT_EQ(v.TextRow(0), "Alpha") << "the pull-down is gone";
  v.Keys({key::Right});
  // The mark stands at the item whose entry is on screen. The pull-down's top border is on row 2,
  // so its first item is on row 3.
  EXPECT_NE(RowText(v.machine, 3, 0, 80).find("\xFB Keys"), std::string::npos) << "the check mark";
  v.Keys({key::Up});
  EXPECT_EQ(v.engine.menuBar.highlightedItem, 2) << "Up from the first item wraps";
  v.Keys({key::Down});
  EXPECT_EQ(v.engine.menuBar.highlightedItem, 0);
}

TEST(Viewer, APullDownNearTheRightEdgeIsShiftedLeft) {
  GuideBuilder guide;
  for (int m = 0; m < 6; ++m)
    guide.Menu("Menu number " + std::to_string(m)).Item(std::string(30, 'i'), "s");
  guide.Short("s").Line("x");
  Viewer v(guide);
  v.Keys({key::Left});
  const int width = v.engine.menuItems.pullDownWidth;
  EXPECT_EQ(v.engine.menuBar.openSlot, 6);
  // 30 characters plus 5. The left border then goes to column 77 - 35 = 42 and the right one to 42
  // + 34 = 76.
  EXPECT_EQ(width, 35);
  EXPECT_EQ(RowText(v.machine, 2, 77 - width, 1), "\xDA");
  EXPECT_EQ(RowText(v.machine, 2, 77 - 1, 1), "\xBF") << "the right border ends at column 76";
}

TEST(Viewer, FirstLetters) {
  {
    Viewer v(Guide());
    v.Keys({0x1265});  // e: Expand, before the menu titles
    ASSERT_EQ(v.machine.keyboard.buffer.Count(), 1);
    // Expand is already highlighted at the start, so the letter just has to post an Enter; Peek
    // leaves it in the buffer.
    EXPECT_EQ(*v.machine.keyboard.buffer.Peek(), key::Enter);
  }
  {
    Viewer v(Guide());
    v.Keys({0x1245});  // E, upper case: the same
    ASSERT_EQ(v.machine.keyboard.buffer.Count(), 1);
    EXPECT_EQ(*v.machine.keyboard.buffer.Peek(), key::Enter);
    v.machine.keyboard.buffer.Clear();
    v.Keys({0x326D});  // m: the More menu
    ASSERT_EQ(v.machine.keyboard.buffer.Count(), 1);
    ASSERT_EQ(*v.machine.keyboard.buffer.Take(), key::Right);
    // From Expand a single Right opens Topics, slot 1. It reaches slot 2 here because the letter m
    // has already moved to the slot before More and posted the Right for the last step, which the
    // test took out and now sends itself.
    v.Keys({key::Right});
    EXPECT_EQ(v.engine.menuBar.openSlot, 2);
    v.Keys({0x1265});  // e in the pull-down: the item "Ending item...", not Expand
    EXPECT_EQ(v.engine.menuBar.highlightedItem, 1);
    ASSERT_EQ(v.machine.keyboard.buffer.Count(), 1);
    EXPECT_EQ(*v.machine.keyboard.buffer.Take(), key::Enter);
    v.Keys({key::Enter});
    EXPECT_EQ(v.TextRow(0), "gamma text");
  }
}

TEST(Viewer, TheTitleRowOfLongNames) {
  GuideBuilder guide;
  guide.Title(std::string(40, 'T'));
  guide.Menu(std::string(40, 'M')).Item(std::string(40, 'I'), "x");
  guide.Long("x").Text("x");
  Viewer v(guide);
  const std::string row = v.Row(0);
  // A blank, 40 characters and a blank fill columns 2 to 43, so the separator is at 44 and the
  // menu title begins at 46.
  EXPECT_EQ(row.substr(2, 42), " " + std::string(40, 'T') + " ") << "starts at column 2";
  // The menu title is cut to half of what is left; the item text stops before column 77.
  EXPECT_EQ(row.substr(44, 2), "\xAF ");
  const std::size_t menuEnd = row.find(" \xAF ", 46);
  // (78 - 43) / 2 is 17: of the 40 M's, 17 are drawn in columns 46 to 62, and the separator in 63
  // to 65 lets the item text begin at 66.
  EXPECT_EQ(menuEnd - 46, static_cast<std::size_t>((78 - 43) / 2));
  EXPECT_EQ(row[77], ' ');
  EXPECT_EQ(row.substr(78, 2), "\xCD\xBB");
}

TEST(Viewer, MovesTheWindowWithShift) {
  Viewer v(Guide());
  SimVideo& video = v.machine.video;
  v.Keys({key::Up}, shift_flags::LeftShift);
  EXPECT_EQ(v.engine.window.windowTop, 0) << "nothing above row 0";
  v.Keys({key::Down}, shift_flags::RightShift);
  EXPECT_EQ(v.engine.window.windowTop, 1);
  EXPECT_EQ(video.page[0], 0x0720) << "the uncovered row is the application's again";
  EXPECT_EQ(v.Row(1).substr(0, 23), "\xBA  Expand  Topics  More");
  EXPECT_EQ(v.engine.navigation.selectedLine, 0) << "the light bar did not move";
  v.Keys({key::Down, key::Down}, shift_flags::LeftShift | shift_flags::RightShift);
  EXPECT_EQ(v.engine.window.windowTop, 1) << "both Shift keys: no move";
  // Thirty presses are more than the 12 rows still free below, so it is the limit that stops the
  // window: 25 rows less its own 12 leave 13.
  for (int i = 0; i < 30; ++i)
    v.Keys({key::Down}, shift_flags::LeftShift);
  EXPECT_EQ(v.engine.window.windowTop, 25 - 12) << "the window stops at the last row";
  v.Keys({key::Right});
  ASSERT_TRUE(PullDownOpen(v.engine));
  v.Keys({key::Up}, shift_flags::LeftShift);
  EXPECT_FALSE(PullDownOpen(v.engine)) << "the pull-down is closed first";
  EXPECT_EQ(v.engine.window.windowTop, 12);
}

TEST(Viewer, FullScreenOnAndOff) {
  Viewer v(Guide(), 50);
  v.Keys({key::Down}, shift_flags::LeftShift);
  v.Keys({key::Down}, shift_flags::LeftShift);
  ASSERT_EQ(v.engine.window.windowTop, 2);
  v.Keys({key::F9});
  EXPECT_TRUE(v.engine.settings.fullScreen);
  EXPECT_EQ(v.engine.window.windowTop, 0);
  EXPECT_EQ(v.engine.window.textRows, 46);
  EXPECT_EQ(v.Row(49).substr(0, 1), "\xC8");
  v.Keys({key::F9});
  EXPECT_FALSE(v.engine.settings.fullScreen);
  EXPECT_EQ(v.engine.window.windowTop, 2) << "back where it was";
  EXPECT_EQ(v.engine.window.textRows, 21);
  // Row 32 was covered in full screen and lies below the restored window, which ends at 2 + 25 - 1
  // = 26.
  EXPECT_EQ(v.machine.video.page[(2 + 30) * 80], 0x0720) << "the application's screen below";
}

TEST(Viewer, AutoLookupMarkAndUninstall) {
  Viewer v(Guide());
  v.Keys({key::F6});
  EXPECT_TRUE(v.engine.settings.autoLookup);
  EXPECT_EQ(RowText(v.machine, 11, 15, 1), "\xFB");
  v.Keys({key::F6});
  EXPECT_EQ(RowText(v.machine, 11, 15, 1), " ");
  v.Keys({key::AltU});
  EXPECT_TRUE(v.viewer().uninstallRequested);
}

TEST(Viewer, RunsUntilTheScriptEnds) {
  Viewer v(Guide());
  // The loop starts from a default state, so that no flag of the viewer the fixture has already
  // set up is carried into it.
  v.engine.viewer = ViewerState{};
  v.machine.keyboard.script = {key::Down, key::Enter, key::Esc, key::F10};
  RunViewer(v.engine);
  EXPECT_TRUE(v.viewer().exitRequested);
  EXPECT_EQ(v.engine.navigation.selectedLine, 1);
}

}  // namespace
}  // namespace qx
