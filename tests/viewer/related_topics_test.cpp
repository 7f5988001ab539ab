/*
 * Drives the viewer with keys and checks the related-topics list of a long entry: how it is drawn,
 * how a row is selected and where a choice leads. The fixture starts inside entry A, so one Enter
 * opens the list and a second follows the selected row. Going from one long entry to another puts
 * PREVIOUS ENTRY in row 0 of the new list, so the row numbers given to Choose shift by one there.
 */
#include "viewer/related_topics.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"
#include "tests/support/viewer_fixture.h"

namespace qx {
namespace {

using build::GuideBuilder;
using test::RowText;
using test::Viewer;

// Long entries A, B and C joined by topics, a topic to a short entry and one to nowhere.
GuideBuilder Topics() {
  GuideBuilder guide;
  guide.Short("list").Line("A", "a").Line("S", "s");
  guide.Long("a");
  for (int i = 0; i < 30; ++i)
    guide.Text("a line " + std::to_string(i));
  guide.SeeAlso("Bee", "b").SeeAlso("Short one", "s").SeeAlso("Nowhere", {});
  guide.Long("b")
      .Text("b line 0")
      .Text("b line 1")
      .Text("b line 2")
      .SeeAlso("Cee", "c")
      .SeeAlso("Aay", "a");
  guide.Long("c").Text("c line").SeeAlso("Bee", "b");
  guide.Short("s").Line("short entry");
  return guide;
}

struct Related : Viewer {
  Related() : Viewer(Topics()) { Keys({key::Enter}); }  // into A
  // A row of the list box, up to its right border.
  std::string ListRow(int row) {
    // The first item is on window row 3, under the box's top border on row 2. That holds for a box
    // at its usual place, not for one pushed up to fit the screen.
    std::string text = RowText(machine, engine.window.windowTop + 3 + row, 4, 40);
    text = text.substr(0, text.find('\xB3'));
    // A row of blanks gives npos, and npos + 1 is 0, so the result is an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Needs the list closed on entry: the first Enter opens it with row 0 selected, and one Down per
  // row leads to the wanted one.
  void Choose(int row) {
    Keys({key::Enter});
    for (int i = 0; i < row; ++i)
      Keys({key::Down});
    Keys({key::Enter});
  }
};

TEST(RelatedTopics, PreviousEntryLeadsBackAndTurnsRound) {
  Related r;
  ASSERT_EQ(r.TextRow(0), "a line 0");
  for (int i = 0; i < 12; ++i)
    r.Keys({key::Down});
  ASSERT_EQ(r.engine.entryWindow.currentLine, 12);
  r.Choose(0);  // Bee
  EXPECT_EQ(r.TextRow(0), "b line 0");
  r.Keys({key::Down});
  r.Keys({key::Enter});
  EXPECT_EQ(r.ListRow(0), "PREVIOUS ENTRY");
  EXPECT_EQ(r.ListRow(1), "Cee");
  EXPECT_EQ(r.engine.related.relatedCount, 3);
  r.Keys({key::Enter});  // PREVIOUS ENTRY
  EXPECT_EQ(r.engine.entry.entryOffset, r.At("a"));
  EXPECT_EQ(r.engine.entryWindow.currentLine, 12) << "A at the line it was left";
  r.Keys({key::Enter});
  EXPECT_EQ(r.ListRow(0), "PREVIOUS ENTRY") << "A's list leads back to B now";
  r.Keys({key::Enter});
  EXPECT_EQ(r.engine.entry.entryOffset, r.At("b"));
  EXPECT_EQ(r.engine.entryWindow.currentLine, 1) << "B at the line where it was left";
}

TEST(RelatedTopics, AnotherTopicReplacesTheBackLink) {
  Related r;
  r.Choose(0);  // A -> B
  r.Choose(1);  // B's row 1 is Cee (row 0 is PREVIOUS ENTRY)
  EXPECT_EQ(r.TextRow(0), "c line");
  r.Choose(0);  // C's PREVIOUS ENTRY
  EXPECT_EQ(r.engine.entry.entryOffset, r.At("b")) << "back to B, not to A";
}

TEST(RelatedTopics, ATopicToAShortEntryEndsTheLink) {
  Related r;
  r.Choose(1);
  EXPECT_EQ(r.engine.entry.viewMode, ViewMode::ShortMode);
  EXPECT_EQ(r.TextRow(0), "short entry");
  EXPECT_FALSE(r.engine.related.previousEntryPresent);
  EXPECT_FALSE(r.engine.related.relatedListOpen);
}

TEST(RelatedTopics, ATopicToNowhereKeepsTheListOpen) {
  Related r;
  r.Choose(2);
  EXPECT_TRUE(r.engine.related.relatedListOpen);
  EXPECT_EQ(r.engine.entry.entryOffset, r.At("a"));
  r.Keys({key::Esc});
  EXPECT_FALSE(r.engine.related.relatedListOpen);
  EXPECT_EQ(r.TextRow(0), "a line 0") << "the text under the list is back";
}

TEST(RelatedTopics, TheSelectionWrapsAround) {
  Related r;
  r.Keys({key::Enter, key::Up});
  // On a first visit A's list has its three topics and no PREVIOUS ENTRY, so one Up from row 0
  // lands on 2.
  EXPECT_EQ(r.engine.related.relatedSelection, 2);
  r.Keys({key::Down});
  EXPECT_EQ(r.engine.related.relatedSelection, 0);
  r.Keys({key::End});
  EXPECT_EQ(r.engine.related.relatedSelection, 2);
  // AttributeAt takes the column before the row: column 3 is just inside the box, and row 3 + 2
  // holds item 2.
  EXPECT_EQ(test::AttributeAt(r.machine, 3, 3 + 2), r.engine.screen.activeColors.highlight);
  EXPECT_EQ(test::AttributeAt(r.machine, 3, 3), r.engine.screen.activeColors.menu);
}

TEST(RelatedTopics, FirstLetters) {
  Related r;
  r.Keys({0x1265});  // e opens the list
  ASSERT_EQ(r.machine.keyboard.buffer.Count(), 1);
  // Removed so that the single key counted after the letter c can come from c alone.
  r.machine.keyboard.buffer.Clear();
  r.Choose(0);  // to B, whose list has PREVIOUS ENTRY first
  r.Keys({key::Enter});
  r.Keys({0x2E63});  // c: Cee, row 1
  EXPECT_EQ(r.engine.related.relatedSelection, 1);
  ASSERT_EQ(r.machine.keyboard.buffer.Count(), 1);
  EXPECT_EQ(*r.machine.keyboard.buffer.Take(), key::Enter);
  r.Keys({0x1970});  // p: no topic starts with P, PREVIOUS ENTRY is not chosen by it
  EXPECT_EQ(r.engine.related.relatedSelection, 1);
  EXPECT_TRUE(r.machine.keyboard.buffer.Empty());
}

TEST(RelatedTopics, AListThatDoesNotFitGoesToTheBottom) {
  GuideBuilder guide;
  guide.Short("list").Line("A", "a");
  guide.Long("a").Text("text");
  for (int i = 0; i < 12; ++i)
    guide.SeeAlso("Topic " + std::to_string(i), "a");
  Viewer v(guide);
  v.Keys({key::Enter});
  for (int i = 0; i < 10; ++i)
    v.Keys({key::Down}, shift_flags::LeftShift);
  // At its usual place the box would start on row 12 and, with 12 topics and 2 borders, end on row
  // 25, one past the last row.
  ASSERT_EQ(v.engine.window.windowTop, 10);
  v.Keys({key::Enter});
  // T 10 + C 12 + 4 >= 25 rows: the frame's top row is 25 - 12 - 3.
  EXPECT_EQ(RowText(v.machine, 10, 2, 1), "\xDA");
  EXPECT_EQ(RowText(v.machine, 10, 3, 16), " Related Topics ");
  EXPECT_EQ(RowText(v.machine, 11, 4, 7), "Topic 0");
  // The title's 16 characters and the two corners make 18; the longest topic text, "Topic 11", has
  // 8.
  EXPECT_EQ(v.engine.related.relatedWidth, 18) << "short texts make a box 18 wide";
  v.Keys({key::Esc});
  EXPECT_EQ(RowText(v.machine, 10, 2, 1), "\xCD") << "the rows under the box are back";
  EXPECT_EQ(RowText(v.machine, 13, 1, 4), "text");
}

}  // namespace
}  // namespace qx
