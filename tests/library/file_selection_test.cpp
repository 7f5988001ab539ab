/*
 * Drives the file selection dialog by key presses on a simulated machine, then checks the screen
 * rows, the engine's state and the bytes of the list file. Selection sets up the viewer with one
 * loaded guide; guides added before the first F2 enter the list, and those added later appear
 * after a rescan with Alt-R. Positions in the list count from 0, and position p is on screen row 3
 * + p until the list scrolls. The list file outlives the dialog, so several tests close and reopen
 * it to see what was kept.
 */
#include "library/file_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/help_library.h"
#include "platform/key_codes.h"
#include "tests/support/library_fixture.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/window.h"

namespace qx {
namespace {

using test::AttributeAt;
using test::RowText;

// Letters typed in the list: A, a, b and C.
constexpr KeyCode LetterA = 0x1E41, Lettera = 0x1E61, Letterb = 0x3062, LetterC = 0x2E43;

build::GuideBuilder Loaded() {
  build::GuideBuilder guide;
  guide.Title("Loaded Guide").Menu("Topics").Item("First", "first");
  guide.Short("first").Line("First line").Line("Second line");
  return guide;
}

// The viewer on C:\NG\TEST.NG, with help files in C:\NG\ and the list in C:\QX\.
struct Selection : test::Viewer {
  // With the default qxFiles the loaded TEST.NG is itself in the list as "Loaded Guide". Tests
  // that need only their own titles pass C:\NG\LIST instead. The directories must be set before
  // ReadSearchDirectories, which works from them.
  explicit Selection(int rows = 25, const std::string& qxFiles = "C:\\NG")
      : Viewer(Loaded(), rows) {
    engine.directories.programDirectory = "C:\\QX\\";
    engine.directories.qxFilesValue = qxFiles;
    ReadSearchDirectories(engine);
    InstallFileSelectionHooks(engine);
  }
  void AddGuide(const std::string& name, const std::string& title) {
    machine.disk.AddFile("C:\\NG\\" + name, test::GuideBytes(title), test::GuideStamp);
  }
  // The file name carries the index of the title, so a path tells which title was chosen: G1.NG is
  // titles[1], wherever sorting puts it.
  void AddGuides(const std::vector<std::string>& titles) {
    for (std::size_t i = 0; i < titles.size(); ++i) {
      AddGuide("G" + std::to_string(i) + ".NG", titles[i]);
    }
  }
  // A list row from column 16, 43 cells, trailing blanks removed.
  std::string ListRow(int row) const {
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    std::string text = RowText(machine, row, 16, 43);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int Selected() const { return engine.entryWindow.currentLine; }
  int BarRow() const { return engine.entryWindow.barRow; }
  // Looks at both ends of the light bar: column 16 and column 16 + 43 - 1 = 58. A bar drawn too
  // short fails here.
  bool Highlighted(int row) const {
    return AttributeAt(machine, 16, row) == engine.screen.activeColors.highlight &&
           AttributeAt(machine, 58, row) == engine.screen.activeColors.highlight;
  }
  // Reads currentEntry, the word at byte 4 of the list file, from the disk and not from the
  // engine, so it shows what a later start would find.
  std::uint16_t StoredCurrentEntry() const {
    return test::U16(machine.disk.FileBytes(test::ListPath), 4);
  }
};

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> titles;
  for (int i = 0; i < count; ++i) {
    char title[24];
    // Three digits with leading zeros make the order of the text the order of the numbers, so the
    // place of each title in the sorted list can be computed.
    std::snprintf(title, sizeof title, "Title %03d", i);
    titles.emplace_back(title);
  }
  return titles;
}

TEST(FileSelection, ShowsTheTitlesSortedInItsFrame) {
  Selection s;
  // The bright colour expected below is this one with the intensity bit added: 0x31 | 0x08 = 0x39.
  s.engine.screen.activeColors.menu = 0x31;
  s.AddGuides({"beta", "Alpha", "ALPHA2"});
  s.Keys({key::F2});
  EXPECT_TRUE(s.viewer().fileSelectionActive);
  EXPECT_EQ(s.engine.entry.viewMode, ViewMode::FileListMode);
  // The 45 cells are a corner, 13 lines, 16 cells of title, 14 lines and a corner. The title
  // therefore starts at column 15 + 1 + 13 = 29, where its colour is read.
  EXPECT_EQ(RowText(s.machine, 2, 15, 45), "\xDA" + std::string(13, '\xC4') + " File Selection " +
                                               std::string(14, '\xC4') + "\xBF");
  EXPECT_EQ(AttributeAt(s.machine, 29, 2), 0x39) << "the title in the bright menu colour";
  EXPECT_EQ(AttributeAt(s.machine, 15, 2), 0x31);
  EXPECT_EQ(RowText(s.machine, 23, 17, 28), " [ALT R = Rescan File List] ");
  EXPECT_EQ(AttributeAt(s.machine, 17, 23), 0x39);
  EXPECT_EQ(RowText(s.machine, 23, 50, 9), "   1/4   ");
  // Loaded Guide (TEST.NG) is in C:\NG\ too.
  EXPECT_EQ(s.ListRow(3), "  Alpha") << "no check mark: the loaded file was not chosen here";
  EXPECT_EQ(s.ListRow(4), "  ALPHA2");
  EXPECT_EQ(s.ListRow(5), "  beta");
  EXPECT_EQ(s.ListRow(6), "  Loaded Guide");
  EXPECT_TRUE(s.Highlighted(3));
  EXPECT_FALSE(s.Highlighted(4));
  EXPECT_EQ(AttributeAt(s.machine, 16, 4), 0x31);
  EXPECT_EQ(RowText(s.machine, 7, 17, 42), std::string(42, ' '))
      << "fewer than five entries: the rebuild's texts are gone";
  EXPECT_EQ(s.engine.fileList.handle != NoHandle, true) << "open while the dialog is";
}

TEST(FileSelection, ShowsAsManyRowsAsTheScreenAllows) {
  for (const int rows : {25, 50}) {
    Selection s(rows);
    s.AddGuides(Numbered(60));
    s.Keys({key::F2});
    // The list starts on row 3, and its bottom border is on row rows - 2. That leaves 20 rows of
    // list on a 25-row screen and 45 on a 50-row one, so the 61 entries scroll on both.
    const int visible = rows - 5;
    EXPECT_EQ(s.ListRow(3), "  Loaded Guide");
    // Loaded Guide takes position 0 and moves each numbered title down by one. With 20 visible
    // rows the last holds position 19, which is Title 018.
    EXPECT_EQ(s.ListRow(3 + visible - 1), "  " + Numbered(60)[visible - 2]);
    EXPECT_EQ(RowText(s.machine, 3 + visible, 15, 1), "\xC0") << "the bottom border follows";
    s.Keys({key::End});
    EXPECT_EQ(s.Selected(), 60) << "the last of 61 entries";
    EXPECT_EQ(s.BarRow(), 3 + visible - 1);
    EXPECT_EQ(RowText(s.machine, rows - 2, 50, 9), "  61/61  ");
  }
}

TEST(FileSelection, OpensOnTheCurrentEntryPlacedInTheList) {
  Selection s;
  s.AddGuides(Numbered(99));  // with Loaded Guide, 100 entries
  s.Keys({key::F2, key::Esc});
  // Stores entry 90 as the current one without pressing keys. The list file must be open and its
  // index loaded before an entry is looked up, and it is closed again so that the next F2 can open
  // it.
  OpenFileList(s.engine);
  LoadFileIndex(s.engine);
  SelectEntryPath(s.engine, 90);  // as if it had been chosen
  RememberCurrentEntry(s.engine, 90);
  CloseFileList(s.engine);
  s.Keys({key::F2});
  EXPECT_EQ(s.Selected(), 90);
  // The 20 rows show positions 80 to 99, so position 90 is on row 3 + (90 - 80) = 13.
  EXPECT_EQ(s.BarRow(), 13);
  EXPECT_TRUE(s.Highlighted(13));
  EXPECT_EQ(s.ListRow(3), "  Title 079") << "positions 80 to 99 (Loaded Guide is the first)";
  EXPECT_EQ(s.ListRow(13), "\xFB Title 089");
  EXPECT_EQ(s.ListRow(22), "  Title 098");
}

// One list and the keys typed in it. selected runs parallel to keys and needs an entry for each of
// them, as the test reads both with the same index.
struct Jump {
  const char* name;
  std::vector<std::string> titles;
  std::vector<KeyCode> keys;
  std::vector<int> selected;  // after each key
  bool sorted = true;
};

// GoogleTest prints a parameter through this function, so a failure shows the name of the case
// instead of its raw bytes.
void PrintTo(const Jump& jump, std::ostream* os) {
  *os << jump.name;
}

class LetterJumps : public testing::TestWithParam<Jump> {};

TEST_P(LetterJumps, SelectAsTheKeysSay) {
  const Jump& jump = GetParam();
  Selection s(25, "C:\\NG\\LIST");
  s.engine.settings.sortFileList = jump.sorted;
  for (std::size_t i = 0; i < jump.titles.size(); ++i) {
    s.machine.disk.AddFile("C:\\NG\\LIST\\G" + std::to_string(i) + ".NG",
                           test::GuideBytes(jump.titles[i]), test::GuideStamp);
  }
  // Down puts the bar on position 1 first. A letter that selects position 0 is then seen to move
  // it, and a key without effect leaves it at 1.
  s.Keys({key::F2, key::Down});
  for (std::size_t i = 0; i < jump.keys.size(); ++i) {
    s.Keys({jump.keys[i]});
    EXPECT_EQ(s.Selected(), jump.selected[i]) << "after key " << i;
    // The row follows from the position alone because these short lists fit on the screen and
    // never scroll.
    EXPECT_TRUE(s.Highlighted(3 + jump.selected[i]));
  }
}

// In RepeatedLetterCycles the bar starts on Atlas: A wraps round to Apple (0), the next A goes on
// to Atlas (1), another returns to 0, and b finds Beta (2) though its title has a capital. A
// letter without a title selects a neighbour: C is past every key and takes the last entry, a is
// before every key and takes the first. In an unsorted list letters leave the bar where it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, LetterJumps,
    testing::Values(
        Jump{"RepeatedLetterCycles",
             {"Apple", "Atlas", "Beta"},
             {LetterA, LetterA, LetterA, Letterb},
             {0, 1, 0, 2}},
        Jump{"LetterPastEveryTitle", {"Apple", "Atlas", "Beta"}, {LetterC}, {2}},
        Jump{"LetterBeforeEveryTitle", {"Delta", "Echo"}, {Lettera}, {0}},
        Jump{"KeyWithoutCharacter", {"Apple", "Beta"}, {0x8500}, {1}},  // F11: above every key
        Jump{"Unsorted", {"Apple", "Atlas", "Beta"}, {LetterA, Letterb}, {1, 1}, false}),
    [](const testing::TestParamInfo<Jump>& param) { return std::string(param.param.name); });

TEST(FileSelection, UnsortedKeysNeverScanForEver) {
  Selection s(25, "C:\\NG\\LIST");
  s.engine.settings.sortFileList = false;
  for (const char* title : {"Delta", "Charlie", "Echo"}) {
    s.machine.disk.AddFile(std::string("C:\\NG\\LIST\\") + title + ".NG", test::GuideBytes(title),
                           test::GuideStamp);
  }
  // The list is written while sorting is off, so its index keeps the order D, C, E. Turning
  // sorting on afterwards allows letter jumps but does not rebuild the file, and the scan meets
  // keys that do not ascend.
  s.Keys({key::F2, key::Esc});
  s.engine.settings.sortFileList = true;  // the next run sorts, the list file does not
  s.Keys({key::F2, LetterC});
  EXPECT_EQ(s.Selected(), 1);
  s.Keys({0x2044});  // D: from Echo the greater key sends the scan back to Delta
  EXPECT_EQ(s.Selected(), 0);
  s.Keys({0x1F53});  // S: no entry has it, and every key is smaller: the last
  EXPECT_EQ(s.Selected(), 2);
}

TEST(FileSelection, ChoosingLoadsTheFileAndRemembersIt) {
  Selection s;
  s.AddGuides({"Alpha", "Beta"});
  // Values other than the defaults, so that the reset by loading a new file can be seen.
  s.engine.search.wantedMatch = 3;  // a search in the file left
  s.engine.search.searchPhase = SearchPhase::LongPhase;
  // The sorted list is Alpha, Beta, Loaded Guide. Down and Enter choose position 1, Beta, which is
  // G1.NG.
  s.Keys({key::F2, key::Down, key::Enter});
  EXPECT_FALSE(s.viewer().fileSelectionActive);
  EXPECT_EQ(s.engine.search.wantedMatch, 0) << "Find Next starts afresh in the new file";
  EXPECT_EQ(s.engine.search.searchPhase, SearchPhase::KeywordPhase);
  EXPECT_EQ(std::string(s.engine.helpFile.path.data()), "C:\\NG\\G1.NG");
  EXPECT_FALSE(s.engine.helpFile.helpFileClosed);
  EXPECT_NE(s.Row(0).find(" Beta "), std::string::npos) << s.Row(0);
  EXPECT_EQ(s.TextRow(0), "Text of Beta") << "the new file's first entry";
  EXPECT_EQ(s.engine.entry.viewMode, ViewMode::LongMode);
  EXPECT_EQ(s.engine.fileList.handle, NoHandle) << "the list file is closed";
  EXPECT_EQ(s.StoredCurrentEntry(), 1);
  s.Keys({key::F2});
  EXPECT_EQ(s.ListRow(4), "\xFB Beta");
  EXPECT_EQ(s.Selected(), 1);
}

TEST(FileSelection, EscGivesBackTheViewAsItWas) {
  Selection s;
  s.AddGuides({"Alpha"});
  // Moves off the first item before the dialog opens; otherwise a view that was reset would look
  // the same as one that was restored.
  s.Keys({key::Down});
  std::vector<std::string> before;
  for (int row = 0; row < 25; ++row)
    before.push_back(RowText(s.machine, row));
  s.Keys({key::F2, key::Down, key::Esc});
  EXPECT_FALSE(s.viewer().fileSelectionActive);
  EXPECT_EQ(s.engine.entry.viewMode, ViewMode::ShortMode);
  EXPECT_EQ(s.Selected(), 1);
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(RowText(s.machine, row), before[static_cast<std::size_t>(row)]) << "row " << row;
  EXPECT_EQ(s.engine.fileList.handle, NoHandle);
  EXPECT_EQ(std::string(s.engine.helpFile.path.data()), "C:\\NG\\TEST.NG");
}

TEST(FileSelection, OtherCommandsWaitUntilItCloses) {
  Selection s;
  s.AddGuides({"Alpha"});
  // The dialog is open from the first key on, so none of the three that follow may open the search
  // or ask for the exit.
  s.Keys({key::F2, key::F3, key::F10, key::AltD});
  EXPECT_TRUE(s.viewer().fileSelectionActive);
  EXPECT_FALSE(s.viewer().searchDialogOpen);
  EXPECT_FALSE(s.viewer().exitRequested);
}

TEST(FileSelection, AnEmptyListHasNothingToChoose) {
  Selection s(25, "");
  s.engine.directories.programDirectory = "C:\\EMPTY\\";
  // The fixture has already read its own directories, so the new program directory counts only
  // after they are read again.
  ReadSearchDirectories(s.engine);
  s.Keys({key::F2, key::Enter});
  EXPECT_TRUE(s.viewer().fileSelectionActive) << "Enter does nothing";
  EXPECT_FALSE(s.Highlighted(3)) << "no light bar";
  // The nine cells of the indicator hold the line of the border instead.
  EXPECT_EQ(RowText(s.machine, 23, 50, 9), std::string(9, '\xC4')) << "no position indicator";
  EXPECT_EQ(std::string(s.engine.helpFile.path.data()), "C:\\NG\\TEST.NG");
  // Where help files are looked for, in the order of the search.
  EXPECT_NE(RowText(s.machine, 7).find(NoHelpFilesText), std::string::npos)
      << RowText(s.machine, 7);
  const auto& directories = s.engine.fileList.searchDirectories;
  ASSERT_FALSE(directories.empty());
  // The directories are listed from row 8 on, and the hint follows after one blank row: with a
  // single directory they are on rows 8 and 10. At most eight of them are compared.
  for (std::size_t i = 0; i < directories.size() && i < 8; ++i) {
    EXPECT_NE(RowText(s.machine, 8 + static_cast<int>(i)).find(directories[i]), std::string::npos)
        << directories[i];
  }
  EXPECT_NE(RowText(s.machine, 9 + static_cast<int>(directories.size())).find("Put help files"),
            std::string::npos);
  s.Keys({key::Esc});
  EXPECT_FALSE(s.viewer().fileSelectionActive);
  EXPECT_FALSE(s.viewer().exitRequested) << "the loaded file is still there";
}

TEST(FileSelection, AnUnavailableListSaysSo) {
  Selection s;
  // The list file belongs in the settings directory, so a directory that does not exist leaves
  // nowhere to read or write it. Help files are there all the same, yet none can be listed.
  s.engine.directories.settingsDirectory = "C:\\MISSING\\";
  s.Keys({key::F2});
  EXPECT_TRUE(s.engine.fileList.listUnavailable);
  EXPECT_NE(RowText(s.machine, 7).find(ListUnavailableText), std::string::npos);
  s.Keys({key::Enter, key::AltR});
  EXPECT_TRUE(s.viewer().fileSelectionActive);
  s.Keys({key::Esc});
  EXPECT_FALSE(s.viewer().fileSelectionActive);
}

TEST(FileSelection, RescanFindsTheChosenFileAgain) {
  Selection s;
  s.AddGuides({"Beta", "Gamma"});
  s.Keys({key::F2, key::Down, key::Enter});  // Gamma (after Beta), now loaded
  ASSERT_EQ(std::string(s.engine.helpFile.path.data()), "C:\\NG\\G1.NG");
  // Aardvark sorts first and will push Gamma from position 1 to 2. The mark, the bar and the
  // stored entry must all follow the file and not the old number.
  s.AddGuide("AARDV.NG", "Aardvark");
  s.Keys({key::F2});
  EXPECT_EQ(s.ListRow(4), "\xFB Gamma") << "the list is reused as it was";
  s.Keys({key::AltR});
  EXPECT_EQ(s.ListRow(3), "  Aardvark");
  EXPECT_EQ(s.ListRow(5), "\xFB Gamma");
  EXPECT_EQ(s.Selected(), 2);
  EXPECT_EQ(s.StoredCurrentEntry(), 2);
}

TEST(FileSelection, RescanLosesTheMarkOfAFileNoLongerThere) {
  Selection s;
  s.AddGuides({"Beta", "Gamma"});
  s.Keys({key::F2, key::Down, key::Enter});
  // The loaded file changed since: the list's record of it is found no more.
  s.machine.disk.AddFile("C:\\NG\\G1.NG", test::GuideBytes("Gamma"), {0x5A22, 0x6000});
  s.Keys({key::F2, key::AltR});
  EXPECT_EQ(s.ListRow(3), "  Beta");
  EXPECT_EQ(s.ListRow(4), "  Gamma");
  EXPECT_EQ(s.Selected(), 0);
  EXPECT_TRUE(s.Highlighted(3));
  EXPECT_EQ(s.StoredCurrentEntry(), 0);
}

// Alt-R on a full disk: the new list cannot be written, and the one there was stays whole
// for the next time the dialog opens.
TEST(FileSelection, ARescanThatCannotBeWrittenKeepsTheOldList) {
  Selection s;
  s.AddGuides({"Alpha", "Beta"});
  s.Keys({key::F2});
  // Taken before the rescan, to compare the list byte for byte after the failed write.
  const std::vector<std::uint8_t> before = s.machine.disk.FileBytes(test::ListPath);
  ASSERT_FALSE(before.empty());
  s.AddGuide("G9.NG", "Gamma");
  s.machine.disk.diskFree = 200;  // the directory table fits, the records do not
  s.Keys({key::AltR});
  EXPECT_TRUE(s.engine.fileList.listUnavailable);
  EXPECT_NE(RowText(s.machine, 7).find(ListUnavailableText), std::string::npos);
  EXPECT_EQ(s.machine.disk.FileBytes(test::ListPath), before) << "the old list, as it was";
  EXPECT_FALSE(s.machine.disk.Exists("C:\\QX\\QXHF.TMP")) << "the new one cut short is gone";
  s.Keys({key::Esc});
  s.machine.disk.diskFree = 1 << 20;
  s.Keys({key::F2});
  EXPECT_FALSE(s.engine.fileList.listUnavailable);
  EXPECT_EQ(s.engine.fileList.header.entryCount, 3) << "the old list: Loaded Guide, Alpha, Beta";
  // Reopening only reads the old list, so Gamma stays out of it until this second rescan.
  s.Keys({key::AltR});
  EXPECT_EQ(s.engine.fileList.header.entryCount, 4) << "a rescan with room adds Gamma";
  EXPECT_FALSE(s.machine.disk.Exists("C:\\QX\\QXHF.TMP"));
  s.Keys({key::Esc});
  EXPECT_EQ(s.machine.disk.OpenHandleCount(), 2) << "the help file and the swap file only";
}

TEST(FileSelection, AFileThatDoesNotOpenLeadsToAFreshList) {
  Selection s;
  s.AddGuides({"Alpha", "Beta"});
  s.Keys({key::F2, key::Esc});
  s.machine.disk.Delete("C:\\NG\\G0.NG");    // the list still names it
  // The error box reads its key while Enter is still being handled, so the key has to be waiting
  // before the keys are sent.
  s.machine.keyboard.script = {key::Space};  // the key that closes the error box
  s.Keys({key::F2, key::Enter});
  EXPECT_TRUE(s.engine.helpFile.helpFileClosed);
  EXPECT_NE(RowText(s.machine, 3).find("Error Opening File"), std::string::npos);
  EXPECT_NE(RowText(s.machine, 5).find("C:\\NG\\G0.NG"), std::string::npos);
  EXPECT_TRUE(s.engine.fileList.rebuildWanted) << "the list is to be built again";
  EXPECT_TRUE(s.machine.disk.Exists(test::ListPath)) << "the old one stays until then";
  // The wish for a new choice comes back as a key event. The test hands it to Keys itself, which
  // opens the dialog and builds the list anew.
  const KeyCode next = ReadEvent(s.engine);
  EXPECT_EQ(next, key::AltD) << "the file selection is asked for";
  s.Keys({next});
  EXPECT_TRUE(s.viewer().fileSelectionActive);
  EXPECT_EQ(s.ListRow(3), "  Beta") << "rebuilt without the missing file";
  s.Keys({key::Esc});
  EXPECT_TRUE(s.viewer().exitRequested) << "Esc with no help file ends the viewer";
}

}  // namespace
}  // namespace qx
