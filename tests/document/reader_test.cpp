/*
 * Checks how menus and entries are read from a help file into the engine's tables, and what
 * happens when the file holds more than the tables, is cut short or changes on disk. Guides are
 * built in memory and put on a simulated disk; Open then reads the record at an offset and returns
 * its type, 0 for short and 1 for long, or 0xFFFF when nothing can be read there. The tables are
 * shared engine state that the next load overwrites, so the order of loads within a test matters.
 * The last tests check the box shown when a file cannot be opened.
 */
#include "document/reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/key_codes.h"
#include "tests/support/document_fixture.h"
#include "tests/support/record_walk.h"

namespace qx {
namespace {

using build::GuideBuilder;
using build::Target;
using test::DocumentMachine;

// The guide used by most tests here. One menu item and one line of the short entry have no target,
// and alpha is reached both from the menus and from the short entry.
GuideBuilder TwoMenus() {
  GuideBuilder guide;
  guide.Title("Reader test");
  guide.Menu("Topics").Item("Keys", "keys").Item("A longer item text", "alpha").Item("Nothing");
  guide.Menu("More").Item("Alpha", "alpha");
  guide.Short("keys").Line("Alpha", "alpha").Line("heading").Line("Beta", "beta");
  guide.Long("alpha")
      .Text("first")
      .Text("")
      .Text("^Bthird^B line")
      .SeeAlso("Beta", "beta")
      .SeeAlso("Keys", "keys");
  guide.Long("beta").Text("only line");
  return guide;
}

TEST(LoadMenus, FillsTheMenuTable) {
  DocumentMachine d(TwoMenus());
  ASSERT_FALSE(d.engine.helpFile.helpFileClosed);
  LoadMenus(d.engine);
  // The columns of the menu bar are worked out from the titles, so the menus have to be loaded
  // first.
  LayoutMenuBar(d.engine);
  const MenuTable& menus = d.engine.menus;
  EXPECT_EQ(menus.menuCount, 2);
  // Slot 0 belongs to the built-in Expand menu, and the file's menus follow from slot 1. The
  // targets and record offsets count the file's menus from 0, so itemTargets[0] goes with
  // menuTitles[1].
  EXPECT_STREQ(menus.menuTitles[0].data(), "Expand");
  EXPECT_STREQ(menus.menuTitles[1].data(), "Topics");
  EXPECT_STREQ(menus.menuTitles[2].data(), "More");
  // The last item's index is held, not a count, so -1 means a menu without items.
  EXPECT_EQ(menus.lastItem[0], -1);
  EXPECT_EQ(menus.lastItem[1], 2);
  EXPECT_EQ(menus.lastItem[2], 0);
  EXPECT_EQ(menus.lastItem[3], -1);
  EXPECT_EQ(menus.itemTargets[0][0], d.At("keys"));
  EXPECT_EQ(menus.itemTargets[0][2], NoLink);
  EXPECT_EQ(menus.itemTargets[1][0], d.At("alpha"));
  EXPECT_EQ(menus.menuRecordOffset[0], 378);
  const auto first = test::RecordAt(d.file.bytes, 378);
  // The second menu record begins right behind the first: its offset, 26 header bytes and its
  // data.
  EXPECT_EQ(menus.menuRecordOffset[1], 378 + 26 + first->header.dataSize);
  EXPECT_EQ(menus.currentMenu, 1);
  EXPECT_STREQ(d.engine.menuItems.itemTexts[1].data(), "A longer item text");
  // The widest item has 18 characters, and the pull-down adds 5 to that.
  EXPECT_EQ(d.engine.menuItems.pullDownWidth, 18 + 5);
  EXPECT_EQ(menus.menuColumns[0], 3);
  // A title starts two columns behind the end of the one before: 3 + 6 + 2 = 11, then 11 + 6 + 2 =
  // 19.
  EXPECT_EQ(menus.menuColumns[1], 3 + 6 + 2);
  EXPECT_EQ(menus.menuColumns[2], 11 + 6 + 2);
  // The item texts of only one menu are held at a time, so loading the second must also clear the
  // texts the longer first menu left behind.
  LoadMenuItems(d.engine, 1);
  EXPECT_STREQ(d.engine.menuItems.itemTexts[0].data(), "Alpha");
  EXPECT_EQ(d.engine.menuItems.itemTexts[1][0], '\0');
  EXPECT_EQ(d.engine.menuItems.pullDownWidth, 5 + 5);
}

TEST(LoadMenus, AFileWithoutMenusStartsAtItsFirstRecord) {
  DocumentMachine d(test::ReadAll(std::string(QX_REAL_GUIDES) + "/areacode.ng"));
  LoadMenus(d.engine);
  EXPECT_EQ(d.engine.menus.menuCount, 0);
  // With no menu to choose from, the first record of the file stands in as the first item's
  // target, which gives the viewer an entry to start at.
  EXPECT_EQ(d.engine.menus.itemTargets[0][0], 378U);
  EXPECT_EQ(d.engine.menus.currentMenu, 1);
  EXPECT_EQ(d.engine.menus.lastItem[1], -1);
  EXPECT_STREQ(d.engine.menus.menuTitles[0].data(), "Expand");
  // Asking for the items of a menu that does not exist must leave an empty pull-down rather than
  // stale texts.
  LoadMenuItems(d.engine, 0);
  EXPECT_EQ(d.engine.menuItems.pullDownWidth, 0);
}

TEST(LoadMenus, TheFirstMenuWithItemsIsCurrent) {
  GuideBuilder guide;
  guide.Menu("Empty");
  guide.Menu("Full").Item("x", "x");
  guide.Long("x").Text("x");
  DocumentMachine d(guide);
  LoadMenus(d.engine);
  EXPECT_EQ(d.engine.menus.lastItem[1], -1);
  // Slot 1 is passed over because it has no items, and the items loaded are those of slot 2.
  EXPECT_EQ(d.engine.menus.currentMenu, 2);
  EXPECT_STREQ(d.engine.menuItems.itemTexts[0].data(), "x");
}

TEST(LoadMenus, IgnoresWhatTheTablesDoNotHold) {
  GuideBuilder guide;
  // Goes past three limits at once: 12 menus against 10, 10 items against 8, and 90 characters
  // against 70.
  for (int m = 0; m < 12; ++m) {
    guide.Menu("Menu" + std::to_string(m));
    for (int i = 0; i < 10; ++i)
      guide.Item(std::string(90, static_cast<char>('a' + i)), "x");
  }
  guide.Long("x").Text("x");
  DocumentMachine d(guide);
  LoadMenus(d.engine);
  EXPECT_EQ(d.engine.menus.menuCount, 10);
  EXPECT_EQ(d.engine.menus.lastItem[10], 7) << "eight items of a menu are kept";
  EXPECT_EQ(std::strlen(d.engine.menuItems.itemTexts[7].data()), 70U);
  EXPECT_EQ(d.engine.menuItems.itemTexts[7][0], 'h');
  // The width follows the text as kept, not as stored: 70 + 5 = 75.
  EXPECT_EQ(d.engine.menuItems.pullDownWidth, 75);
}

TEST(LoadMenus, AMenuAt32768OrBeyondEndsTheMenus) {
  GuideBuilder guide;
  guide.Menu("First").Item("x", "x");
  guide.Menu("Second").Item("x", "x");
  guide.Long("x").Text("x");
  auto file = guide.Build();
  // A first menu of 0x8000 data bytes puts the second one beyond what 16 bits hold as a
  // positive offset.
  file.bytes[378 + 2] = 0x00 ^ 0x1A;
  file.bytes[378 + 3] = 0x80 ^ 0x1A;
  DocumentMachine d(file.bytes);
  LoadMenus(d.engine);
  EXPECT_EQ(d.engine.menus.menuCount, 1);
  EXPECT_STREQ(d.engine.menus.menuTitles[1].data(), "First");
  // The offset would be 378 + 26 + 32768 = 33172, which as a signed 16-bit number is 33172 - 65536
  // = -32364. The negative value is kept in the table and ends the menus.
  EXPECT_LT(d.engine.menus.menuRecordOffset[1], 0);
}

TEST(ReadShortEntry, KeepsTheLineOffsetsOfItsItems) {
  DocumentMachine d(TwoMenus());
  ASSERT_EQ(d.Open(d.At("keys")), 0);
  const Entry& entry = d.engine.entry;
  EXPECT_EQ(entry.entryOffset, d.At("keys"));
  ASSERT_EQ(entry.lineCount, 3);
  // Three items of 6 bytes come before the texts, so the first text is at 18. "Alpha" with its NUL
  // takes 6 bytes and "heading" takes 8.
  EXPECT_EQ(entry.LineOffsets[0], 18);
  EXPECT_EQ(entry.LineOffsets[1], 18 + 6);
  EXPECT_EQ(entry.LineOffsets[2], 18 + 6 + 8);
  // One offset more than there are lines is kept: the last one is the end of the text, so a line's
  // length follows from two neighbouring offsets.
  EXPECT_EQ(entry.LineOffsets[3], entry.dataSize);
  EXPECT_EQ(entry.parentOffset, NoLink);
  EXPECT_EQ(ReadItemTarget(d.engine, 0), d.At("alpha"));
  // A line without a target gives NoLink, which tells a heading from a line that can be followed.
  EXPECT_EQ(ReadItemTarget(d.engine, 1), NoLink);
  EXPECT_EQ(ReadItemTarget(d.engine, 2), d.At("beta"));
  EXPECT_FALSE(d.engine.related.relatedPresent);
}

TEST(ReadLongEntry, FindsItsLinesAndRelatedTopics) {
  DocumentMachine d(TwoMenus());
  ASSERT_EQ(d.Open(d.At("alpha")), 1);
  // These are references into the engine, so after the second Open below they show beta and no
  // longer alpha.
  const Entry& entry = d.engine.entry;
  ASSERT_EQ(entry.lineCount, 3);
  EXPECT_EQ(entry.LineOffsets[0], 0);
  // "first" and its NUL take 6 bytes, and the empty second line is a NUL alone, so the third
  // starts at 7.
  EXPECT_EQ(entry.LineOffsets[1], 6);
  EXPECT_EQ(entry.LineOffsets[2], 7);
  EXPECT_EQ(entry.LineOffsets[3], entry.seeAlsoOffset) << "the text ends at the Related Topics";
  EXPECT_EQ(entry.parentOffset, d.At("keys"));
  EXPECT_EQ(entry.nextOffset, NoLink) << "the heading line breaks the group";
  const RelatedTopics& related = d.engine.related;
  EXPECT_TRUE(related.relatedPresent);
  ASSERT_EQ(related.relatedCount, 2);
  EXPECT_EQ(related.relatedTargets[0], d.At("beta"));
  EXPECT_STREQ(related.relatedTexts[1].data(), "Keys");
  ASSERT_EQ(d.Open(d.At("beta")), 1);
  EXPECT_EQ(entry.LineOffsets[1], entry.dataSize)
      << "without Related Topics the text runs to the end";
  EXPECT_FALSE(related.relatedPresent);
}

TEST(ReadLongEntry, AddsThePreviousEntryRow) {
  DocumentMachine d(TwoMenus());
  // The line is set before the entry is opened because reading the entry notes it as the line to
  // return to.
  d.engine.entryWindow.currentLine = 2;
  d.engine.related.previousEntryPresent = true;
  d.Open(d.At("alpha"));
  // The row for the previous entry is counted along with the two topics of the file.
  EXPECT_EQ(d.engine.related.relatedCount, 3);
  EXPECT_EQ(d.engine.related.returnLine, 2);
  d.engine.related.previousEntryPresent = true;
  d.Open(d.At("beta"));
  EXPECT_TRUE(d.engine.related.relatedPresent) << "the row alone makes a list";
  EXPECT_EQ(d.engine.related.relatedCount, 1);
}

TEST(ReadEntries, LineCountZero) {
  GuideBuilder guide;
  guide.Short("empty");
  guide.Long("blank");
  DocumentMachine d(guide);
  d.Open(d.At("empty"));
  EXPECT_EQ(d.engine.entry.lineCount, 0);
  // With no lines, the first offset is already the end offset; for the long entry below that end
  // is 0.
  EXPECT_EQ(d.engine.entry.LineOffsets[0], d.engine.entry.dataSize);
  d.Open(d.At("blank"));
  EXPECT_EQ(d.engine.entry.lineCount, 0);
  EXPECT_EQ(d.engine.entry.LineOffsets[0], 0);
}

TEST(ReadEntries, ReadOnAcrossTheBufferRefills) {
  GuideBuilder guide;
  guide.Short("many");
  // The item table alone takes 700 * 6 = 4200 bytes, ahead of the texts.
  for (int i = 0; i < 700; ++i)
    guide.Line("item " + std::to_string(i));
  guide.Long("long");
  // The padding of 0 to 6 letters varies the line lengths, so that line ends fall at different
  // places relative to the buffer's end.
  for (int i = 0; i < 2000; ++i)
    guide.Text("text line " + std::to_string(i) +
               std::string(static_cast<std::size_t>(i % 7), 'x'));
  DocumentMachine d(guide);
  d.Open(d.At("many"));
  const auto many = *test::RecordAt(d.file.bytes, d.At("many"));
  ASSERT_EQ(d.engine.entry.lineCount, 700);
  for (int i = 0; i < 700; ++i) {
    ASSERT_EQ(d.engine.entry.LineOffsets[static_cast<std::size_t>(i)],
              ShortEntryItemAt(many.bytes, static_cast<std::size_t>(i))->textOffset)
        << i;
  }
  d.Open(d.At("long"));
  ASSERT_EQ(d.engine.entry.lineCount, 2000);
  std::size_t expected = 0;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(d.engine.entry.LineOffsets[static_cast<std::size_t>(i)], expected) << i;
    expected +=
        std::string("text line " + std::to_string(i)).size() + static_cast<std::size_t>(i % 7) + 1;
  }
  EXPECT_EQ(d.engine.entry.LineOffsets[2000], d.engine.entry.dataSize);
}

TEST(ReadEntries, KeepAtMostTheLinesAndTopicsTheTablesHold) {
  GuideBuilder guide;
  guide.Long("long");
  // One hundred lines and, further down, five topics more than the tables hold; the surplus is
  // dropped from the end and the first ones stay.
  for (int i = 0; i < 2100; ++i)
    guide.Text("l");
  for (int i = 0; i < 25; ++i)
    guide.SeeAlso(std::string(80, static_cast<char>('a' + i)), "long");
  DocumentMachine d(guide);
  d.Open(d.At("long"));
  EXPECT_EQ(d.engine.entry.lineCount, 2000);
  EXPECT_EQ(d.engine.related.relatedCount, 20);
  EXPECT_EQ(std::strlen(d.engine.related.relatedTexts[19].data()), 70U);
  EXPECT_EQ(d.engine.related.relatedTexts[19][0], 'a' + 19);
}

TEST(ReadEntries, ARecordCutByTheEndOfTheFileIsReadAsFarAsItGoes) {
  GuideBuilder guide;
  guide.Short("list");
  for (int i = 0; i < 50; ++i)
    guide.Line("item " + std::to_string(i));
  guide.Long("text");
  for (int i = 0; i < 50; ++i)
    guide.Text("line " + std::to_string(i));
  guide.SeeAlso("topic", "list");
  const auto full = guide.Build();
  {
    // Cut inside the items of the short entry: 20 whole items remain.
    std::vector<std::uint8_t> cut(full.bytes.begin(),
                                  full.bytes.begin() + full.offsets.at("list") + 26 + 6 * 20 + 3);
    // The three bytes left of the twenty-first item are not enough for an item, so it is not
    // counted.
    DocumentMachine d(cut);
    EXPECT_EQ(d.Open(full.offsets.at("list")), 0);
    EXPECT_EQ(d.engine.entry.lineCount, 20);
  }
  {
    // Cut inside the long entry's eleventh line: ten whole lines and the start of the
    // eleventh remain, and no Related Topics.
    const std::size_t tenth = full.offsets.at("text") + 26 + 10 * 7 + 3;
    std::vector<std::uint8_t> cut(full.bytes.begin(),
                                  full.bytes.begin() + static_cast<std::ptrdiff_t>(tenth));
    DocumentMachine d(cut);
    EXPECT_EQ(d.Open(full.offsets.at("text")), 1);
    EXPECT_EQ(d.engine.entry.lineCount, 11);
    EXPECT_FALSE(d.engine.related.relatedPresent);
  }
  {
    // Ten bytes of the 26-byte record header remain. The type is in its first two bytes, so Open
    // can still tell a long entry, but the rest of the header is not relied on.
    DocumentMachine d(std::vector<std::uint8_t>(full.bytes.begin(),
                                                full.bytes.begin() + full.offsets.at("text") + 10));
    EXPECT_EQ(d.Open(full.offsets.at("text")), 1);
    EXPECT_EQ(d.engine.entry.lineCount, 0) << "a header cut short has no lines";
    EXPECT_EQ(d.Open(0x7FFFFFF0), 0xFFFF) << "an offset beyond the file leads nowhere";
    // After a failed Open there is no item to look up, and the answer is NoLink rather than a
    // target from an earlier entry.
    EXPECT_EQ(ReadItemTarget(d.engine, 3), NoLink);
  }
}

TEST(ReadEntries, ALineCountBeyondTheRecordIsNotBelieved) {
  GuideBuilder guide;
  guide.Long("a").Text("one").Text("two");
  guide.Long("b").Text("next record");
  auto file = guide.Build();
  // Claim 40 lines for entry a.
  const std::size_t count = file.offsets.at("a") + 4;
  // The line count is at offset 4 of the record header. Only its low byte is replaced, encoded
  // like the rest of the record.
  file.bytes[count] = static_cast<std::uint8_t>(40 ^ 0x1A);
  DocumentMachine d(file.bytes);
  d.Open(file.offsets.at("a"));
  EXPECT_EQ(d.engine.entry.lineCount, 2) << "the next record's text is no line of this one";
}

TEST(ReloadIfChanged, ReloadsOnlyWhenTheDateOrTimeChanged) {
  DocumentMachine d(TwoMenus());
  LoadMenus(d.engine);
  d.engine.navigation.startPending = false;
  d.engine.navigation.selectedLine = 2;
  // The file's stamp was taken when it was loaded, so this first call finds nothing new and must
  // leave the reader's place alone.
  ReloadIfChanged(d.engine);
  EXPECT_FALSE(d.engine.navigation.startPending) << "same date and time: nothing changes";
  EXPECT_EQ(d.engine.navigation.selectedLine, 2);
  CloseHelpFile(d.engine);
  // The same guide returns under another date and time, so the stamp alone decides, not the
  // contents. The file is closed before it is replaced and opened again afterwards.
  d.machine.disk.AddFile("C:\\NG\\TEST.NG", TwoMenus().Build().bytes, {0x5A22, 0x6000});
  OpenHelpFile(d.engine, false);
  d.engine.menuBar.openSlot = 2;
  ReloadIfChanged(d.engine);
  // A reload starts over: the start is pending again, and the chosen line and the open menu are
  // reset because they may not fit the new contents.
  EXPECT_TRUE(d.engine.navigation.startPending);
  EXPECT_EQ(d.engine.navigation.selectedLine, 0);
  EXPECT_EQ(d.engine.menuBar.openSlot, 0);
  EXPECT_EQ(d.engine.helpFile.loadedStamp, (DosDateTime{0x5A22, 0x6000}));
  // The new stamp has been stored, so a second call must not reload again.
  d.engine.navigation.startPending = false;
  ReloadIfChanged(d.engine);
  EXPECT_FALSE(d.engine.navigation.startPending);
}

TEST(UpdateCheckMark, FollowsTheEntrysMenuAndItem) {
  DocumentMachine d(TwoMenus());
  LoadMenus(d.engine);
  d.Open(d.At("alpha"));
  d.engine.navigation.fromEntry = d.At("keys");
  UpdateCheckMark(d.engine);
  // The record counts menus from 0, while slot 0 of the bar is Expand, hence the 1 added.
  EXPECT_EQ(d.engine.menus.checkMarkMenu, 1 + d.engine.entry.parentMenu);
  EXPECT_EQ(d.engine.menus.checkMarkItem, d.engine.entry.parentItem);
  // 378 is where the first record begins. Coming from there, the mark goes to the first item of
  // the first menu, whatever the entry names as its parent.
  d.engine.navigation.fromEntry = 378;
  UpdateCheckMark(d.engine);
  EXPECT_EQ(d.engine.menus.checkMarkMenu, 1);
  EXPECT_EQ(d.engine.menus.checkMarkItem, 0);
  d.engine.navigation.fromEntry = 1;
  // Menu 9 would be slot 10, beyond the two menus loaded, so the mark is removed: slot 0 means
  // none.
  d.engine.entry.parentMenu = 9;  // a menu the file does not have
  UpdateCheckMark(d.engine);
  EXPECT_EQ(d.engine.menus.checkMarkMenu, 0);
}

TEST(ShowOpenError, ShowsALongPathByItsEnd) {
  test::ScreenMachine s;
  const std::string path = "C:\\" + std::string(40, 'd') + "\\" + std::string(23, 'f') + ".NG";
  ASSERT_EQ(path.size(), 70U);
  std::snprintf(s.engine.helpFile.path.data(), s.engine.helpFile.path.size(), "%s", path.c_str());
  // Static, so that the hook's lambda can count calls without capturing anything.
  static int forgotten = 0;
  s.engine.hooks.forgetFileList = [](DocumentEngine&) { ++forgotten; };
  // One key comes from the script and another already waits in the buffer; neither may be left
  // over for the file selection that follows.
  s.machine.keyboard.script = {0x1E61};
  StuffKey(s.engine, 0x3062);
  ShowOpenError(s.engine);
  EXPECT_EQ(test::RowText(s.machine, 3, 28, 18), "Error Opening File");
  // The box has room for 71 characters: three dots and the last 68 of the 70. The end is kept
  // because it holds the file name.
  EXPECT_EQ(test::RowText(s.machine, 5, 4, 71), "..." + path.substr(path.size() - 68));
  EXPECT_EQ(test::RowText(s.machine, 7, 15, 46), "Press any key to select a different Help File.");
  EXPECT_EQ(test::AttributeAt(s.machine, 28, 3), 0x0F);
  EXPECT_EQ(test::AttributeAt(s.machine, 78, 3), 0x07) << "the box has a shadow";
  EXPECT_EQ(s.machine.speaker.ToneCount(), 1);
  EXPECT_EQ(forgotten, 1);
  // Alt+D is put in the buffer only after the earlier keys are gone, so it is the next key the
  // viewer reads.
  ASSERT_EQ(s.machine.keyboard.buffer.Count(), 1)
      << "only the request for the file selection waits";
  EXPECT_EQ(*s.machine.keyboard.buffer.Peek(), key::AltD);
}

TEST(ShowOpenError, CentresAShortPath) {
  test::ScreenMachine s;
  std::snprintf(s.engine.helpFile.path.data(), s.engine.helpFile.path.size(), "C:\\NG\\GONE.NG");
  s.machine.keyboard.script = {key::Enter};
  ShowOpenError(s.engine);
  // The path is centred on column 37: 13 characters start at 37 - 6 = 31.
  EXPECT_EQ(test::RowText(s.machine, 5, 37 - 13 / 2, 13), "C:\\NG\\GONE.NG");
}

// A Linux file name is UTF-8: the box shows its characters in the code page, "?" for the rest.
TEST(ShowOpenError, ShowsAUtf8NameThroughTheCodePage) {
  test::ScreenMachine s;
  s.machine.platform().traits = LinuxTraits;
  std::snprintf(s.engine.helpFile.path.data(), s.engine.helpFile.path.size(),
                "/g/caf\xc3\xa9\xe2\x82\xac.ng");
  s.machine.keyboard.script = {key::Enter};
  ShowOpenError(s.engine);
  // Two bytes become one code page character and three become one "?", so the 14-byte name takes
  // 11 cells. Centring has to go by the cells, 37 - 5 = 32, not by the bytes.
  const std::string shown = "/g/caf\x82?.ng";
  EXPECT_EQ(test::RowText(s.machine, 5, 37 - static_cast<int>(shown.size() / 2),
                          static_cast<int>(shown.size())),
            shown);
}

}  // namespace
}  // namespace qx
