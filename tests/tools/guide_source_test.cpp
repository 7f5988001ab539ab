/*
 * Compiles guide source text in memory and checks both results a caller can get: a finished help
 * file or an error naming file and line. The first test reads records back through the offset the
 * compiler reports for each label, so text, links and layout are checked on the written bytes. The
 * second feeds small faulty sources and looks for the expected message.
 */
#include "tools/guide_source.h"

#include <gtest/gtest.h>

#include "tests/support/record_walk.h"

namespace qx {
namespace {

// The heading line between the links to one and two matters: it keeps them off consecutive lines,
// which the nextOffset check relies on.
constexpr std::string_view Source = R"(# A small guide
magic QX
title Source Test
credit Made for a test ± a sign
menu Main
  item start Start here
  item - Nothing
short start
  line one First topic
  line - ───── a rule ─────
  line two Second topic
long one
|^BOne^B: the first topic
|	tabbed
  see two Second topic
long two
| two
  next -
)";

TEST(GuideSource, CompilesEveryKindOfRecord) {
  const auto file = build::CompileGuideSource(Source, "test.ngs");
  ASSERT_TRUE(file.ok()) << file.error;
  ASSERT_TRUE(IsHelpFile(file.bytes));
  const HelpHeader header = ParseHelpHeader(file.bytes);
  EXPECT_EQ(file.bytes[0], 'Q');
  EXPECT_EQ(std::string(header.title.data()), "Source Test");
  EXPECT_EQ(std::string(header.credits[0].data()), "Made for a test \xF1 a sign");

  // The first menu record directly follows the header, so it is found without a label.
  const auto menu = test::MenuOf(*test::RecordAt(file.bytes, HelpHeaderSize));
  EXPECT_EQ(menu.title, "Main");
  EXPECT_EQ(menu.items[0].target, file.offsets.at("start"));
  EXPECT_EQ(menu.items[1].target, NoLink);

  const auto start = *test::RecordAt(file.bytes, file.offsets.at("start"));
  const auto lines = test::EntryLines(start);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[1], "\xC4\xC4\xC4\xC4\xC4 a rule \xC4\xC4\xC4\xC4\xC4")
      << "UTF-8 box drawing to CP437";

  const auto one = *test::RecordAt(file.bytes, file.offsets.at("one"));
  EXPECT_EQ(test::EntryLines(one),
            (std::vector<std::string>{"One: the first topic", "        tabbed"}));
  EXPECT_EQ(test::SeeAlso(one)[0].target, file.offsets.at("two"));
  EXPECT_EQ(one.header.nextOffset, NoLink) << "one and two are not on consecutive lines";

  const auto two = *test::RecordAt(file.bytes, file.offsets.at("two"));
  // The blank after the bar belongs to the text, so "| two" gives " two".
  EXPECT_EQ(test::EntryLines(two), (std::vector<std::string>{" two"}));
}

TEST(GuideSource, ReportsTheLineOfAMistake) {
  struct Case {
    std::string_view source;
    const char* expected;
  };
  const Case cases[] = {
      {"title x\nbogus y\n", "t.ngs:2: unknown keyword 'bogus'"},
      {"|text\n", "t.ngs:1: a text line ('|') belongs in a long entry"},
      {"menu M\nline a b\n", "t.ngs:2: line belongs in a short entry"},
      {"short s\nline\n", "t.ngs:2: a target label (or -) is missing"},
      {"magic XY\n", "t.ngs:1: the magic is NG or QX"},
      {"long a\n|\xE2\x82\xAC\n", "t.ngs:2: a character that code page 437 does not have"},
      {"short s\nline nowhere Text\n", "t.ngs:2: no entry is labelled 'nowhere'"},
      {"menu M\n  item s S\n  item gone G\nshort s\n  line - x\n",
       "t.ngs:3: no entry is labelled 'gone'"},
      {"long a\n|x\nnext b\nlong c\n|y\n", "t.ngs:3: no entry is labelled 'b'"},
      {"short a b\n", "t.ngs:1: an entry needs one label"},
      {"blanks x\n", "t.ngs:1: blanks takes a number"},
  };
  for (const auto& c : cases) {
    const auto result = build::CompileGuideSource(c.source, "t.ngs");
    EXPECT_FALSE(result.ok()) << c.source;
    EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
  }
}

}  // namespace
}  // namespace qx
