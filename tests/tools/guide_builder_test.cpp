/*
 * Builds small guides with GuideBuilder and reads the resulting bytes back through the parser,
 * comparing what was asked for with what was stored. Labels tie the two sides together: Build
 * turns them into file offsets and returns the table, which the tests use both to find a record
 * and to check the links that lead to it. The first four tests share the guide from Sample, and
 * their numbers for lines, menus and neighbours follow from its exact contents. Mistakes made
 * while building are looked for only in the result of Build.
 */
#include "tools/guide_builder.h"

#include <gtest/gtest.h>

#include "tests/support/record_walk.h"

namespace qx {
namespace {

using build::GuideBuilder;
using build::Target;

// Labels are used before the entries that carry them, which works because they are resolved only
// in Build. An item or line without a target, or a topic given {}, is stored with NoLink. The line
// "heading" is there to separate two groups of linked lines.
GuideBuilder Sample() {
  GuideBuilder guide;
  guide.Title("Sample Guide").Credit("First credit").Credit("Second\tcredit");
  guide.Menu("Topics").Item("Keys", "keys").Item("Nothing");
  guide.Menu("Reference").Item("Alpha", "alpha");
  guide.Short("keys")
      .Line("Alpha", "alpha")
      .Line("Beta", "beta")
      .Line("heading")
      .Line("Gamma", "gamma");
  guide.Long("alpha").Text("^BAlpha^B      text").Text("second line").SeeAlso("Beta topic", "beta");
  guide.Long("beta").Text("beta").SeeAlso("Keys", "keys").SeeAlso("Nowhere", {});
  guide.Long("gamma").Text("gamma");
  return guide;
}

TEST(GuideBuilder, WritesTheHeaderAndMenus) {
  const auto file = Sample().Build();
  ASSERT_TRUE(file.ok()) << file.error;
  ASSERT_TRUE(IsHelpFile(file.bytes));
  const HelpHeader header = ParseHelpHeader(file.bytes);
  EXPECT_EQ(std::string(header.magic.data(), 2), "NG");
  EXPECT_EQ(header.menuCount, 2);
  EXPECT_EQ(std::string(header.title.data()), "Sample Guide");
  EXPECT_EQ(std::string(header.credits[1].data()), "Second\tcredit");
  // A credit that was not given is stored as an empty string.
  EXPECT_EQ(header.credits[2][0], '\0');

  // Menus lie one behind the other from offset 378.
  const auto first = test::RecordAt(file.bytes, HelpHeaderSize);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->header.recordType, 2);
  // One title and two items make 3.
  EXPECT_EQ(first->header.lineCount, 3) << "itemCount counts the title";
  const auto menu = test::MenuOf(*first);
  EXPECT_EQ(menu.title, "Topics");
  ASSERT_EQ(menu.items.size(), 2U);
  EXPECT_EQ(menu.items[0].text, "Keys");
  EXPECT_EQ(menu.items[0].target, file.offsets.at("keys"));
  EXPECT_EQ(menu.items[1].target, NoLink);
  // A record is a 26-byte header followed by dataSize bytes, so adding both to its offset gives
  // the next record. The same sum after the second menu must land on the first entry.
  const auto second = test::RecordAt(file.bytes, HelpHeaderSize + 26 + first->header.dataSize);
  ASSERT_TRUE(second);
  EXPECT_EQ(test::MenuOf(*second).title, "Reference");
  EXPECT_EQ(second->offset + 26 + second->header.dataSize, file.offsets.at("keys"))
      << "entries follow the menus";
}

TEST(GuideBuilder, WritesShortEntriesWithTheirTargets) {
  const auto file = Sample().Build();
  ASSERT_TRUE(file.ok()) << file.error;
  const auto keys = test::RecordAt(file.bytes, file.offsets.at("keys"));
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->header.recordType, 0);
  EXPECT_EQ(test::EntryLines(*keys),
            (std::vector<std::string>{"Alpha", "Beta", "heading", "Gamma"}));
  // There is one target for each line, in the same order, and the unlinked heading keeps its place
  // with NoLink. Leaving it out would shift Gamma's target to the wrong line.
  EXPECT_EQ(test::ItemTargets(*keys),
            (std::vector<std::uint32_t>{file.offsets.at("alpha"), file.offsets.at("beta"), NoLink,
                                        file.offsets.at("gamma")}));
  const auto item0 = ShortEntryItemAt(keys->bytes, 0);
  ASSERT_TRUE(item0);
  // An item takes 6 bytes, so the four lines put the first text at offset 24 of the record's data.
  EXPECT_EQ(item0->textOffset, 6 * 4) << "the first text follows the items";
  // Only a menu item and one of beta's topics lead here. A topic does not make an entry a parent,
  // so the offset stays NoLink while the menu and item are the first of each.
  EXPECT_EQ(keys->header.parentOffset, NoLink);
  EXPECT_EQ(keys->header.parentMenu, 0);
  EXPECT_EQ(keys->header.parentItem, 0);
}

TEST(GuideBuilder, WritesLongEntriesWithTextAndRelatedTopics) {
  const auto file = Sample().Build();
  ASSERT_TRUE(file.ok()) << file.error;
  const auto alpha = test::RecordAt(file.bytes, file.offsets.at("alpha"));
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->header.recordType, 1);
  // Only text lines count; the related topic is not included.
  EXPECT_EQ(alpha->header.lineCount, 2);
  EXPECT_EQ(test::EntryLines(*alpha), (std::vector<std::string>{"Alpha      text", "second line"}));
  // The run of six blanks is stored as a blank run.
  const std::string_view raw = StringAt(alpha->bytes, RecordHeaderSize);
  // 0xFF marks a run of blanks and the byte after it is the length, here 6.
  EXPECT_NE(raw.find("\xFF\x06"), std::string_view::npos);
  // A zero offset means that there are no topics, so the test stops before reading any.
  ASSERT_NE(alpha->header.seeAlsoOffset, 0);
  const auto topics = test::SeeAlso(*alpha);
  ASSERT_EQ(topics.size(), 1U);
  EXPECT_EQ(topics[0].text, "Beta topic");
  EXPECT_EQ(topics[0].target, file.offsets.at("beta"));

  const auto beta = test::RecordAt(file.bytes, file.offsets.at("beta"));
  ASSERT_TRUE(beta);
  const auto betaTopics = test::SeeAlso(*beta);
  ASSERT_EQ(betaTopics.size(), 2U);
  // A topic without a target still keeps its place and its text.
  EXPECT_EQ(betaTopics[1].target, NoLink);
  EXPECT_EQ(betaTopics[1].text, "Nowhere");

  const auto gamma = test::RecordAt(file.bytes, file.offsets.at("gamma"));
  ASSERT_TRUE(gamma);
  EXPECT_EQ(gamma->header.seeAlsoOffset, 0) << "no Related Topics";
  // The last record ends exactly where the file does, with nothing after it.
  EXPECT_EQ(gamma->offset + 26 + gamma->header.dataSize, file.bytes.size());
}

TEST(GuideBuilder, FillsParentsAndNeighboursConsistently) {
  const auto file = Sample().Build();
  ASSERT_TRUE(file.ok()) << file.error;
  // Dereferences the record without a check, so it is meant only for labels that Sample defines.
  const auto at = [&](const char* label) {
    return *test::RecordAt(file.bytes, file.offsets.at(label));
  };
  const auto alpha = at("alpha");
  const auto beta = at("beta");
  const auto gamma = at("gamma");
  // alpha is reached from the keys entry's line 0 and, directly, from menu 1's item 0.
  EXPECT_EQ(alpha.header.parentOffset, file.offsets.at("keys"));
  EXPECT_EQ(alpha.header.parentLine, 0);
  // The entry's own menu item goes before the one it would inherit: keys belongs to menu 0, but
  // alpha is also item 0 of menu 1.
  EXPECT_EQ(alpha.header.parentMenu, 1);
  EXPECT_EQ(alpha.header.parentItem, 0);
  // beta inherits the menu of its parent entry.
  EXPECT_EQ(beta.header.parentLine, 1);
  EXPECT_EQ(beta.header.parentMenu, 0);
  EXPECT_EQ(beta.header.parentItem, 0);
  EXPECT_EQ(gamma.header.parentLine, 3);
  // Consecutive lines alpha and beta are neighbours; the heading breaks the group.
  EXPECT_FALSE(IsNeighbourLink(alpha.header.previousOffset));
  // Both directions are checked, since the viewer's next and previous must agree. The outer ends
  // of the group hold no neighbour link.
  EXPECT_EQ(alpha.header.nextOffset, file.offsets.at("beta"));
  EXPECT_EQ(beta.header.previousOffset, file.offsets.at("alpha"));
  EXPECT_FALSE(IsNeighbourLink(beta.header.nextOffset));
  EXPECT_FALSE(IsNeighbourLink(gamma.header.previousOffset));
}

TEST(GuideBuilder, HonoursExplicitLinksAndRawTargets) {
  GuideBuilder guide;
  // With automatic neighbours switched off, the links found below can come only from the explicit
  // calls. The other two-letter mark must also be recognised as a help file.
  guide.Magic("QX").AutoNeighbours(false);
  guide.Long("a").Text("a").Next("b");
  guide.Long("b").Text("b").SeeAlso("broken", Target::Raw(0x7FFFFFF0));
  guide.Long("c").Text("c").Previous("a").Parent(Target::Raw(1234), 7).ParentMenu(3, 2);
  const auto file = guide.Build();
  ASSERT_TRUE(file.ok()) << file.error;
  EXPECT_TRUE(IsHelpFile(file.bytes));
  EXPECT_EQ(file.bytes[0], 'Q');
  EXPECT_EQ(ParseHelpHeader(file.bytes).menuCount, 0);
  EXPECT_EQ(file.offsets.at("a"), HelpHeaderSize) << "without menus the first entry starts at 378";
  const auto a = *test::RecordAt(file.bytes, file.offsets.at("a"));
  const auto b = *test::RecordAt(file.bytes, file.offsets.at("b"));
  const auto c = *test::RecordAt(file.bytes, file.offsets.at("c"));
  EXPECT_EQ(a.header.nextOffset, file.offsets.at("b")) << "explicit next wins";
  EXPECT_EQ(b.header.previousOffset, file.offsets.at("a")) << "and sets the other side";
  // c names a as its previous entry, yet a keeps b as its next. Filling in the other side never
  // replaces a link that was set explicitly.
  EXPECT_EQ(c.header.previousOffset, file.offsets.at("a"));
  EXPECT_EQ(test::SeeAlso(b)[0].target, 0x7FFFFFF0U);
  EXPECT_EQ(c.header.parentOffset, 1234U);
  EXPECT_EQ(c.header.parentLine, 7);
  EXPECT_EQ(c.header.parentMenu, 3);
  EXPECT_EQ(c.header.parentItem, 2);
}

TEST(GuideBuilder, StoresBytesThatWouldEndALineAsCharacterCodes) {
  GuideBuilder guide;
  guide.CompressBlanks(0);
  // In the file 0xFF starts a run of blanks and a zero byte ends a string, so neither can be
  // stored plainly. The zero is added as a separate string because a literal would stop at it. All
  // nine bytes must come back.
  guide.Long("a").Text(std::string("x\xFFy", 3) + std::string(1, '\0') + "    z");
  const auto file = guide.Build();
  ASSERT_TRUE(file.ok()) << file.error;
  const auto a = *test::RecordAt(file.bytes, file.offsets.at("a"));
  EXPECT_EQ(test::EntryLines(a)[0], std::string("x\xFFy", 3) + std::string(1, '\0') + "    z");
}

// The builder's calls report nothing themselves, so a chain can run on after a mistake; the error
// comes out of Build.
TEST(GuideBuilder, ReportsMistakes) {
  struct Case {
    const char* name;
    GuideBuilder guide;
    const char* expected;
  };
  std::vector<Case> cases;
  // Each case goes in with an empty builder that is then filled in place through back(), so its
  // calls must follow before the next case is added.
  cases.push_back({"unknown label", GuideBuilder{}, "no record is labelled 'missing'"});
  cases.back().guide.Short("s").Line("x", "missing");
  cases.push_back({"duplicate label", GuideBuilder{}, "used twice"});
  cases.back().guide.Long("a").Text("1").Long("a").Text("2");
  cases.push_back({"text in a short entry", GuideBuilder{}, "need a long entry"});
  cases.back().guide.Short("s").Text("x");
  cases.push_back({"long title", GuideBuilder{}, "title"});
  cases.back().guide.Title(std::string(41, 't'));
  cases.push_back({"six credits", GuideBuilder{}, "five credit"});
  for (int i = 0; i < 6; ++i)
    cases.back().guide.Credit("c");
  cases.push_back({"item without menu", GuideBuilder{}, "needs a menu"});
  cases.back().guide.Item("x", "y");
  cases.push_back({"oversized entry", GuideBuilder{}, "64 KB"});
  cases.back().guide.Short("s");
  // 700 lines of 100 characters are 70,000 bytes of text alone, more than the 65,536 that fit in
  // 64 KB.
  for (int i = 0; i < 700; ++i)
    cases.back().guide.Line(std::string(100, 'x'));
  for (auto& c : cases) {
    const auto result = c.guide.Build();
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error.find(c.expected), std::string::npos) << c.name << ": " << result.error;
    // A failed build hands out no partly written file.
    EXPECT_TRUE(result.bytes.empty()) << c.name;
  }
}

}  // namespace
}  // namespace qx
