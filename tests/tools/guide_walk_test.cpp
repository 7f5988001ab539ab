/*
 * Builds small guides in memory, walks them with WalkGuide and compares what the visitor was
 * handed with the expected entries and places. WalkOf turns bytes or a builder into a Walk, which
 * holds copies of the visited entries beside the report, and Places reduces that to the visiting
 * order. Tests that need the raw styled lines, a missing file or an early stop call WalkGuide
 * themselves. Together they fix the order of the walk, the one visit per entry, the counting of
 * bad links and the ways a walk can end.
 */
#include "tools/guide_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/entry_text.h"
#include "tests/support/document_fixture.h"

namespace qx {
namespace {

using build::GuideBuilder;
using build::Target;

// The path under which the fixture's bytes are opened; the refusal test uses another name to get a
// missing file.
constexpr const char* Path = "C:\\NG\\TEST.NG";

// What the walk handed over of one entry: its kind, its place and its lines as plain text.
struct Seen {
  EntryKind kind;
  std::string place;
  std::vector<std::string> lines;
};

// Puts the separator before a part once some text is there, so {"M", "Start"} becomes "M > Start"
// and a single part stays bare.
std::string Join(std::span<const std::string> parts) {
  std::string place;
  for (const std::string& part : parts)
    place += (place.empty() ? "" : " > ") + part;
  return place;
}

struct Walk {
  std::vector<Seen> entries;
  WalkReport report;
};

// The machine is local to this call, so the result keeps its own strings and can be checked after
// the machine is gone.
Walk WalkOf(const std::vector<std::uint8_t>& bytes) {
  test::DocumentMachine machine(bytes);
  Walk walk;
  walk.report = WalkGuide(machine.engine, Path, [&](const WalkedEntry& entry) {
    Seen seen{entry.kind, Join(entry.parts), {}};
    for (const std::string_view line : entry.lines) {
      seen.lines.push_back(
          PlainText(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())));
    }
    walk.entries.push_back(seen);
    return true;
  });
  return walk;
}

// EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
// function that returns one.
Walk WalkOf(const GuideBuilder& guide) {
  const auto file = guide.Build();
  EXPECT_TRUE(file.ok()) << file.error;
  return WalkOf(file.bytes);
}

std::vector<std::string> Places(const Walk& walk) {
  std::vector<std::string> places;
  for (const Seen& seen : walk.entries)
    places.push_back(seen.place);
  return places;
}

// "all" is reached through the first item, so "Again" adds no second visit. chmod is met as a line
// of "All" before the menu's own chmod item is tried, and takes its place from there, with the
// blanks around the name trimmed. "Shared" is likewise taken below "More", which leaves "Other"
// with nothing but itself.
TEST(GuideWalk, MenusThenTheirEntriesDepthFirstEachOnceWithTheFirstPlace) {
  GuideBuilder guide;
  guide.Menu("Functions").Item("All", "all").Item("Again", "all").Item("chmod", "chmod");
  guide.Menu("Other").Item("Shared", "shared");
  guide.Short("all").Line("  chmod  ", "chmod").Line("heading").Line("More", "more");
  guide.Short("more").Line("Shared", "shared").Line("Back up", "all");
  guide.Long("chmod").Text("^Bchmod^B LIST").Text("changes modes");
  guide.Long("shared").Text("shared text");
  const Walk walk = WalkOf(guide);
  EXPECT_TRUE(walk.report.opened);
  // The line "heading" has no target, and that does not count as a broken link.
  EXPECT_EQ(walk.report.brokenLinks, 0u);
  const std::vector<std::string> expected{"Functions",
                                          "Functions > All",
                                          "Functions > All > chmod",
                                          "Functions > All > More",
                                          "Functions > All > More > Shared",
                                          "Other"};
  EXPECT_EQ(Places(walk), expected);
  ASSERT_EQ(walk.entries.size(), 6u);
  EXPECT_EQ(walk.entries[0].kind, EntryKind::Menu);
  EXPECT_EQ(walk.entries[0].lines, (std::vector<std::string>{"All", "Again", "chmod"}));
  EXPECT_EQ(walk.entries[1].kind, EntryKind::Short);
  EXPECT_EQ(walk.entries[2].kind, EntryKind::Long);
  EXPECT_EQ(walk.entries[2].lines, (std::vector<std::string>{"chmod LIST", "changes modes"}));
  // Menus count as entries: two menus and four linked records make six.
  EXPECT_EQ(walk.report.entries, 6u);
}

// Reads the visitor's lines directly, because WalkOf passes them through PlainText and would lose
// the ^B marks.
TEST(GuideWalk, TheLinesKeepTheirStyles) {
  GuideBuilder guide;
  guide.Menu("M").Item("Styled", "styled");
  guide.Long("styled").Text("^Bbold^B plain");
  const auto file = guide.Build();
  test::DocumentMachine machine(file.bytes);
  std::vector<std::string> lines;
  WalkGuide(machine.engine, Path, [&](const WalkedEntry& entry) {
    if (entry.kind == EntryKind::Long) lines.assign(entry.lines.begin(), entry.lines.end());
    return true;
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"^Bbold^B plain"}));
}

// "hidden" is a related topic of "start", yet it comes after "later", which the menu reaches. Its
// own lines are then followed as usual, which gives "Deeper". The related topics "Later" and
// "Start" add nothing, since both were visited before.
TEST(GuideWalk, EntriesOnlyRelatedTopicsReachComeLastBelowTheTopic) {
  GuideBuilder guide;
  guide.Menu("M").Item("Start", "start").Item("Later", "later");
  guide.Long("start").Text("start").SeeAlso("Hidden", "hidden").SeeAlso("Later", "later");
  guide.Long("later").Text("later");
  guide.Short("hidden").Line("Deeper", "deeper");
  guide.Long("deeper").Text("deep").SeeAlso("Start", "start");
  const Walk walk = WalkOf(guide);
  const std::vector<std::string> expected{"M", "M > Start", "M > Later", "M > Start > Hidden",
                                          "M > Start > Hidden > Deeper"};
  EXPECT_EQ(Places(walk), expected);
}

// Covers an entry that links to itself, two that link to each other, and a related topic that
// leads back up; each entry still appears once.
TEST(GuideWalk, LinksThatLeadBackAreNotFollowedAgain) {
  GuideBuilder guide;
  guide.Menu("M").Item("Loop", "a");
  guide.Short("a").Line("to b", "b").Line("to a", "a");
  guide.Short("b").Line("to a", "a").Line("to b", "b").Line("to c", "c");
  guide.Long("c").Text("c").SeeAlso("a", "a").SeeAlso("c", "c");
  const Walk walk = WalkOf(guide);
  const std::vector<std::string> expected{"M", "M > Loop", "M > Loop > to b",
                                          "M > Loop > to b > to c"};
  EXPECT_EQ(Places(walk), expected);
}

// One target lies far past the end of the file and the other, offset 2, inside the header. Both
// are counted, and the walk goes on to "Good" after the bad line.
TEST(GuideWalk, LinksToNoEntryAreCountedAndPassedBy) {
  GuideBuilder guide;
  guide.Menu("M").Item("List", "list").Item("Past the end", Target::Raw(0x7FFFFFF0));
  guide.Short("list").Line("Header", Target::Raw(2)).Line("Good", "good");
  guide.Long("good").Text("good");
  const Walk walk = WalkOf(guide);
  EXPECT_TRUE(walk.report.opened);
  EXPECT_EQ(walk.report.brokenLinks, 2u);
  EXPECT_NE(walk.report.message.find("2 links lead to no entry"), std::string::npos);
  EXPECT_EQ(Places(walk), (std::vector<std::string>{"M", "M > List", "M > List > Good"}));
}

TEST(GuideWalk, AFileThatIsNoGuideIsRefused) {
  const Walk text = WalkOf(std::vector<std::uint8_t>(600, 'x'));
  EXPECT_FALSE(text.report.opened);
  EXPECT_EQ(text.report.message, "is not a help file");
  EXPECT_TRUE(text.entries.empty());
  // The contents do not matter here, since the path asked for is not the one the machine serves.
  test::DocumentMachine machine(std::vector<std::uint8_t>(10, 0));
  const WalkReport missing =
      WalkGuide(machine.engine, "C:\\NG\\NONE.NG", [](const WalkedEntry&) { return true; });
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(missing.message, "cannot be opened");
}

TEST(GuideWalk, TheVisitorEndsTheWalk) {
  GuideBuilder guide;
  guide.Menu("M").Item("One", "one").Item("Two", "two");
  guide.Long("one").Text("1");
  guide.Long("two").Text("2");
  const auto file = guide.Build();
  test::DocumentMachine machine(file.bytes);
  int visits = 0;
  const WalkReport report =
      WalkGuide(machine.engine, Path, [&](const WalkedEntry&) { return ++visits < 2; });
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(visits, 2);
}

}  // namespace
}  // namespace qx
