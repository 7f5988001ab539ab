/*
 * Drives the entry window with scroll commands on a simulated machine and checks both the state in
 * entryWindow and the cells that end up in the video page. A guide is built in memory, Window
 * opens one of its entries and sends Init, and a test then scrolls or places the bar and reads
 * rows back. The text area is 21 rows, screen rows 3 to 23, with columns 1 to 78 for text, column
 * 0 for the bar marker of a long entry and row 24 for the position. The last tests run the same
 * path over real guide files.
 */
#include "document/entry_window.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/document_fixture.h"
#include "tests/support/record_walk.h"

namespace qx {
namespace {

using build::GuideBuilder;
using test::AttributeAt;
using test::DocumentMachine;
using test::RowText;

constexpr int FirstRow = 3;  // the first text row with the window at the top

// The text of a line names its own number, so the first row read back tells which line is at the
// top of the view.
GuideBuilder NumberedLines(int count) {
  GuideBuilder guide;
  guide.Long("numbers");
  for (int i = 0; i < count; ++i)
    guide.Text("line " + std::to_string(i));
  // A short entry in the same guide, for the tests that need the painted bar or fewer lines than
  // the window has rows.
  guide.Short("list").Line("one").Line("two").Line("three");
  return guide;
}

std::string TextRow(const DocumentMachine& d, int row) {
  std::string text = RowText(d.machine, FirstRow + row, 1, 78);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// An entry opened and shown, ready for commands. Open has to come before Init, which draws the
// lines of the entry just read.
struct Window {
  DocumentMachine d;
  explicit Window(const GuideBuilder& guide, const char* label = "numbers") : d(guide) {
    d.Open(d.At(label));
    ScrollEntry(d.engine, ScrollCommand::Init, 0);
  }
  int L() const { return d.engine.entryWindow.currentLine; }
  int B() const { return d.engine.entryWindow.barRow; }
  // Puts the light bar on a line with the view's top line given.
  void Place(int line, int top) {
    d.engine.entryWindow.currentLine = static_cast<std::int16_t>(line);
    d.engine.entryWindow.barRow = static_cast<std::int16_t>(FirstRow + line - top);
    DrawEntryLines(d.engine, top);
  }
};

TEST(ScrollEntry, InitShowsTheFirstLines) {
  Window w(NumberedLines(100));
  EXPECT_EQ(w.L(), 0);
  EXPECT_EQ(w.B(), 3);
  EXPECT_EQ(TextRow(w.d, 0), "line 0");
  EXPECT_EQ(TextRow(w.d, 20), "line 20");
  // The number is right-aligned in four cells before the slash and the count left-aligned in four
  // after it, which makes nine cells from column 70.
  EXPECT_EQ(RowText(w.d.machine, 24, 70, 9), "   1/100 ");
}

TEST(ScrollEntry, PagesUpByAWindow) {
  struct Case {
    int top;
    int line;
    int expectedLine;
    int firstShown;
  };
  for (const Case c : {Case{5, 10, 20, 0}, Case{50, 55, 50, 30}, Case{0, 7, 0, 0}}) {
    Window w(NumberedLines(100));
    w.Place(c.line, c.top);
    ScrollEntry(w.d.engine, ScrollCommand::PageUp, 0);
    EXPECT_EQ(w.L(), c.expectedLine) << "top " << c.top;
    EXPECT_EQ(TextRow(w.d, 0), "line " + std::to_string(c.firstShown)) << "top " << c.top;
    EXPECT_EQ(w.B(), c.top == 0 ? 3 : 23) << "top " << c.top;
  }
}

TEST(ScrollEntry, PagesDown) {
  struct Case {
    int line;
    int top;
    int expectedLine;
    int expectedBar;
    int firstShown;
  };
  // The last possible top line is 100 - 21 = 79, so paging from 70 stops there instead of at 90.
  const Case cases[] = {
      {0, 0, 20, 3, 20},     // the old bottom line comes to the top
      {70, 70, 79, 3, 79},   // near the end: the last page
      {89, 79, 99, 23, 79},  // the last line already on the bottom row: no scrolling
  };
  for (const auto& c : cases) {
    Window w(NumberedLines(100));
    w.Place(c.line, c.top);
    ScrollEntry(w.d.engine, ScrollCommand::PageDown, 0);
    EXPECT_EQ(w.L(), c.expectedLine) << c.line;
    EXPECT_EQ(w.B(), c.expectedBar) << c.line;
    EXPECT_EQ(TextRow(w.d, 0), "line " + std::to_string(c.firstShown)) << c.line;
  }
}

TEST(ScrollEntry, LinesScrollAtTheEdgesOfTheWindow) {
  Window w(NumberedLines(100));
  // Twenty steps take the bar from row 3 to row 23 without scrolling; the next one has to move the
  // text.
  for (int i = 0; i < 20; ++i)
    ScrollEntry(w.d.engine, ScrollCommand::LineDown, 0);
  EXPECT_EQ(w.B(), 23);
  EXPECT_EQ(TextRow(w.d, 0), "line 0") << "moving inside the window does not scroll";
  ScrollEntry(w.d.engine, ScrollCommand::LineDown, 0);
  EXPECT_EQ(w.L(), 21);
  EXPECT_EQ(w.B(), 23) << "the bar stays on the bottom row";
  EXPECT_EQ(TextRow(w.d, 0), "line 1");
  for (int i = 0; i < 20; ++i)
    ScrollEntry(w.d.engine, ScrollCommand::LineUp, 0);
  EXPECT_EQ(w.B(), 3);
  EXPECT_EQ(TextRow(w.d, 0), "line 1");
  ScrollEntry(w.d.engine, ScrollCommand::LineUp, 0);
  EXPECT_EQ(w.L(), 0);
  EXPECT_EQ(TextRow(w.d, 0), "line 0");
  ScrollEntry(w.d.engine, ScrollCommand::LineUp, 0);
  EXPECT_EQ(w.L(), 0) << "nothing above the first line";
}

TEST(ScrollEntry, FirstAndLast) {
  Window w(NumberedLines(100));
  ScrollEntry(w.d.engine, ScrollCommand::Last, 0);
  EXPECT_EQ(w.L(), 99);
  EXPECT_EQ(w.B(), 23);
  EXPECT_EQ(TextRow(w.d, 20), "line 99");
  ScrollEntry(w.d.engine, ScrollCommand::First, 0);
  EXPECT_EQ(w.L(), 0);
  EXPECT_EQ(TextRow(w.d, 0), "line 0");
  // Five lines do not fill the window, so the last one sits on row 3 + 4 = 7 and a page down has
  // nowhere to go.
  Window shortOne(NumberedLines(5));
  ScrollEntry(shortOne.d.engine, ScrollCommand::Last, 0);
  EXPECT_EQ(shortOne.L(), 4);
  EXPECT_EQ(shortOne.B(), 7);
  ScrollEntry(shortOne.d.engine, ScrollCommand::PageDown, 0);
  EXPECT_EQ(shortOne.L(), 4);
}

TEST(ScrollEntry, CentersTheLine) {
  struct Case {
    int line;
    int bar;
    int firstShown;
  };
  for (const Case c : {Case{0, 3, 0}, Case{50, 13, 40}, Case{99, 23, 79}, Case{500, 23, 79}}) {
    Window w(NumberedLines(100));
    ScrollEntry(w.d.engine, ScrollCommand::Center, c.line);
    EXPECT_EQ(w.B(), c.bar) << c.line;
    EXPECT_EQ(TextRow(w.d, 0), "line " + std::to_string(c.firstShown)) << c.line;
  }
}

TEST(ScrollEntry, RedrawKeepsTheBarRow) {
  Window w(NumberedLines(100));
  w.Place(30, 25);
  // With the screen emptied, whatever is read afterwards must have been drawn by Redraw.
  ClearScreen(w.d.engine);
  ScrollEntry(w.d.engine, ScrollCommand::Redraw, 30);
  // The bar was 30 - 25 = 5 rows down and stays there, so the top line follows from line and bar
  // row rather than from centering.
  EXPECT_EQ(w.B(), 8);
  EXPECT_EQ(TextRow(w.d, 0), "line 25");
  EXPECT_EQ(AttributeAt(w.d.machine, 0, 8) != 0, true);
  // A cell of the page holds the character in its low byte and the attribute in its high byte, at
  // row * 80 + column.
  EXPECT_EQ(w.d.machine.video.page[8 * 80] & 0xFF, 0x10) << "the long entry's bar marker";
}

// With a line count of 0 there is no last line to go to; the commands must return 0 and leave the
// bar on the first row, not compute line -1.
TEST(ScrollEntry, AnEntryWithoutLinesIgnoresTheMovementKeys) {
  GuideBuilder guide;
  guide.Long("numbers");
  Window w(guide);
  for (const auto command :
       {ScrollCommand::LineDown, ScrollCommand::LineUp, ScrollCommand::PageDown,
        ScrollCommand::PageUp, ScrollCommand::First, ScrollCommand::Last}) {
    EXPECT_EQ(ScrollEntry(w.d.engine, command, 0), 0);
  }
  EXPECT_EQ(w.B(), 3);
}

TEST(DrawEntryLines, BlanksTheRowsBelowAShortEntry) {
  Window w(NumberedLines(100));
  ScrollEntry(w.d.engine, ScrollCommand::Center, 50);
  w.d.Open(w.d.At("list"));
  ScrollEntry(w.d.engine, ScrollCommand::Init, 0);
  EXPECT_EQ(TextRow(w.d, 0), "one");
  EXPECT_EQ(TextRow(w.d, 2), "three");
  EXPECT_EQ(TextRow(w.d, 3), "") << "rows below the last line are blank";
  EXPECT_EQ(TextRow(w.d, 20), "");
}

TEST(DrawEntryLines, TheStyleMachine) {
  const ColorSet colors = ColorDefaults;
  GuideBuilder guide;
  // A row of the guide per rule. The string with the blank runs is split before "b" because a hex
  // escape takes in following hex digits, and \x03b would be one character.
  guide.Long("numbers")
      .Text("^Bbold^B plain")
      .Text("^Rrev^Bbold")
      .RawText(std::string("a\xFF\x02\xFF\x03"
                           "b"))
      .Text("^B" + std::string(90, 'y') + "^Nz")
      .Text("after")
      .Text("^A2Fgreen^Uund^U")
      .Text(std::string(80, 'w') + "^A40^C41")
      .Text("^^caret ^Xx ^c41");
  Window w(guide);
  // AttributeAt takes the column before the row, while RowText takes the row first.
  const auto attr = [&](int column, int row) {
    return AttributeAt(w.d.machine, column, FirstRow + row);
  };
  EXPECT_EQ(TextRow(w.d, 0), "bold plain");
  // The second ^B switches bold off again, so "bold" covers columns 1 to 4 and the blank in column
  // 5 is back to normal.
  EXPECT_EQ(attr(1, 0), colors.bold);
  EXPECT_EQ(attr(5, 0), colors.normal) << "the blank after bold is normal";
  EXPECT_EQ(attr(7, 0), colors.normal);
  EXPECT_EQ(TextRow(w.d, 1), "revbold");
  EXPECT_EQ(attr(1, 1), colors.highlight);
  EXPECT_EQ(attr(4, 1), colors.bold) << "reverse switches straight to bold";
  EXPECT_EQ(TextRow(w.d, 2), "a     b") << "two blank runs in a row";
  // Ninety letters end at column 78, and the code and letter beyond the cut do not reach the next
  // row.
  EXPECT_EQ(TextRow(w.d, 3), std::string(78, 'y')) << "cut at column 78";
  EXPECT_EQ(attr(78, 3), colors.bold);
  EXPECT_EQ(TextRow(w.d, 4), "after");
  EXPECT_EQ(attr(1, 4), colors.normal) << "each line starts in normal style";
  EXPECT_EQ(TextRow(w.d, 5), "greenund");
  EXPECT_EQ(attr(1, 5), 0x2F);
  EXPECT_EQ(attr(6, 5), colors.underline);
  EXPECT_EQ(TextRow(w.d, 6), std::string(78, 'w')) << "nothing past column 78";
  // The A that follows the 80 letters must not spill into column 79, outside the text columns.
  EXPECT_EQ(w.d.machine.video.page[static_cast<std::size_t>((FirstRow + 6) * 80 + 79)] & 0xFF, ' ');
  EXPECT_EQ(TextRow(w.d, 7), "^caret Xx A") << "an unknown letter after a caret stands for itself";
}

TEST(DrawEntryLines, ReadsChunksAndLinesLongerThanTheBuffer) {
  GuideBuilder guide;
  guide.CompressBlanks(0);
  guide.Long("numbers");
  // One line of 5000 bytes, then lines of 200, so finding the next line's start cannot depend on a
  // whole line being in memory at once.
  guide.Text(std::string(5000, 'L'));
  for (int i = 0; i < 40; ++i)
    guide.Text(std::string(1, static_cast<char>('a' + i % 26)) + std::string(199, '.'));
  Window w(guide);
  EXPECT_EQ(TextRow(w.d, 0), std::string(78, 'L'));
  for (int row = 1; row <= 20; ++row) {
    EXPECT_EQ(RowText(w.d.machine, FirstRow + row, 1, 1),
              std::string(1, static_cast<char>('a' + (row - 1) % 26)))
        << row;
  }
  // The last of the 40 later lines has index 39, and 39 % 26 = 13 makes its first letter 'n'.
  ScrollEntry(w.d.engine, ScrollCommand::Last, 0);
  EXPECT_EQ(RowText(w.d.machine, FirstRow + 20, 1, 1),
            std::string(1, static_cast<char>('a' + 39 % 26)));
}

TEST(LightBar, PaintsAShortEntryLineAndPutsItBack) {
  Window w(NumberedLines(3), "list");
  const ColorSet& colors = w.d.engine.screen.activeColors;
  // In a short entry the bar covers the full text width, not only the letters of the line.
  for (int column = 1; column <= 78; ++column) {
    ASSERT_EQ(AttributeAt(w.d.machine, column, FirstRow), colors.highlight) << column;
  }
  EXPECT_EQ(RowText(w.d.machine, FirstRow, 1, 3), "one") << "the characters stay";
  ScrollEntry(w.d.engine, ScrollCommand::LineDown, 0);
  EXPECT_EQ(AttributeAt(w.d.machine, 1, FirstRow), colors.normal);
  EXPECT_EQ(AttributeAt(w.d.machine, 1, FirstRow + 1), colors.highlight);
  EXPECT_EQ(RowText(w.d.machine, 24, 70, 9), "   2/3   ");
}

TEST(LightBar, MarksALongEntryLineInTheFrame) {
  Window w(NumberedLines(100));
  const ColorSet& colors = w.d.engine.screen.activeColors;
  const auto cell = [&](int column, int row) {
    return w.d.machine.video.page[static_cast<std::size_t>(row * 80 + column)];
  };
  EXPECT_EQ(cell(0, FirstRow) & 0xFF, 0x10);
  EXPECT_EQ(cell(0, FirstRow) >> 8, colors.highlight);
  EXPECT_EQ(AttributeAt(w.d.machine, 1, FirstRow), colors.normal) << "the text is not painted";
  ScrollEntry(w.d.engine, ScrollCommand::LineDown, 0);
  // The marker replaced a frame character, so moving on has to put back both the character and its
  // attribute.
  EXPECT_EQ(cell(0, FirstRow) & 0xFF, 0xBA) << "the frame comes back";
  EXPECT_EQ(cell(0, FirstRow) >> 8, colors.normal);
  w.d.engine.entryWindow.searchHit = true;
  ScrollEntry(w.d.engine, ScrollCommand::LineDown, 0);
  EXPECT_EQ(AttributeAt(w.d.machine, 1, FirstRow + 2), colors.highlight)
      << "a search hit is painted";
  EXPECT_FALSE(w.d.engine.entryWindow.searchHit) << "once";
  ScrollEntry(w.d.engine, ScrollCommand::LineDown, 0);
  EXPECT_EQ(AttributeAt(w.d.machine, 1, FirstRow + 2), colors.normal)
      << "the cells were saved before the paint, so moving on takes it off";
  EXPECT_EQ(AttributeAt(w.d.machine, 1, FirstRow + 3), colors.normal);
}

TEST(DrawPosition, ShowsLineAndCount) {
  Window w(NumberedLines(120));
  ScrollEntry(w.d.engine, ScrollCommand::Center, 6);
  EXPECT_EQ(RowText(w.d.machine, 24, 70, 9), "   7/120 ");
  EXPECT_EQ(AttributeAt(w.d.machine, 70, 24), w.d.engine.screen.activeColors.highlight);
  EXPECT_EQ(w.d.machine.video.cursorColumn, 0);
  EXPECT_EQ(w.d.machine.video.cursorRow, 0);
}

TEST(DrawRelatedMarker, OnlyForEntriesWithRelatedTopics) {
  GuideBuilder guide;
  guide.Long("numbers").Text("x").SeeAlso("other", "other");
  guide.Long("other").Text("y");
  Window w(guide);
  EXPECT_EQ(RowText(w.d.machine, 1, 2, 17), " Related Topics: ");
  // Clears the marker of the first entry, so that one seen afterwards could only have been drawn
  // for the second.
  ClearScreen(w.d.engine);
  w.d.Open(w.d.At("other"));
  ScrollEntry(w.d.engine, ScrollCommand::Init, 0);
  EXPECT_EQ(RowText(w.d.machine, 1, 2, 17), std::string(17, ' '));
}

TEST(RealGuides, EveryEntryOpensAndDraws) {
  for (const char* name : {"areacode.ng", "cl5ie101.ng", "dos-dk.ng", "perl.ng", "sbguide.ng"}) {
    const auto bytes = test::ReadAll(std::string(QX_REAL_GUIDES) + "/" + name);
    DocumentMachine d(bytes);
    LoadMenus(d.engine);
    int entries = 0;
    // Steps from record to record by the 26 header bytes plus the data size, starting behind the
    // 378-byte file header and stopping when no whole record header is left.
    for (std::uint32_t offset = 378; offset + 26 <= bytes.size();) {
      const auto record = test::RecordAt(bytes, offset);
      ASSERT_TRUE(record);
      // Types 0 and 1 are the short and long entries; menu records are passed over.
      if (record->header.recordType <= 1) {
        d.Open(offset);
        ++entries;
        for (const auto command :
             {ScrollCommand::Init, ScrollCommand::PageDown, ScrollCommand::LineDown,
              ScrollCommand::Last, ScrollCommand::PageUp, ScrollCommand::LineUp,
              ScrollCommand::First}) {
          ScrollEntry(d.engine, command, 0);
          // An entry without lines keeps its current line at 0, hence the lower bound on lineCount
          // - 1.
          ASSERT_LE(d.engine.entryWindow.currentLine,
                    std::max<int>(d.engine.entry.lineCount - 1, 0));
        }
        ScrollEntry(d.engine, ScrollCommand::Center, d.engine.entry.lineCount / 2);
      }
      offset += 26 + record->header.dataSize;
    }
    // Without this a walk that stopped after a few records would pass unnoticed.
    EXPECT_GT(entries, 20) << name;
  }
}

TEST(RealGuides, TheFirstRowsShowWhatTheFileHolds) {
  struct Case {
    const char* file;
    std::uint32_t offset;
    int row;
    std::string text;
    int boldColumn;  // a column in bold, 0 for none
  };
  // The Internal Error line has 21 characters, 56 blanks and a tilde, which makes 78, so its last
  // character falls exactly in the last text column.
  const Case cases[] = {
      {"areacode.ng", 378, 0, " 201          New Jersey", 0},
      {"cl5ie101.ng", 1133, 0, "  Internal Error #332" + std::string(56, ' ') + "~", 3},
      {"dos-dk.ng", 2367, 1, "        DOS versioner.", 0},
      {"perl.ng", 9030, 1, "     ?PATTERN?", 0},
      {"sbguide.ng", 1422, 0, "Introduction to C/MS Interface.", 1},
      {"sbguide.ng", 1422, 3, "CT-VOICE.DRV is a program loadable driver that provides the", 0},
  };
  for (const auto& c : cases) {
    DocumentMachine d(test::ReadAll(std::string(QX_REAL_GUIDES) + "/" + c.file));
    d.Open(c.offset);
    ScrollEntry(d.engine, ScrollCommand::Init, 0);
    EXPECT_EQ(TextRow(d, c.row), c.text) << c.file;
    if (c.boldColumn > 0) {
      EXPECT_EQ(AttributeAt(d.machine, c.boldColumn, FirstRow + c.row),
                d.engine.screen.activeColors.bold)
          << c.file;
    }
  }
}

}  // namespace
}  // namespace qx
