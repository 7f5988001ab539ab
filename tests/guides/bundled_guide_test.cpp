// The bundled guide and the real guides, walked link by link with the format code.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/record_walk.h"

namespace qx {
namespace {

// Tally of one walk. Visit enters an offset in records before it reads there, so a dangling offset
// is in both sets, and the counters and flags take each record once however many links lead to it.
struct Walk {
  std::set<std::uint32_t> records;   // every record reached
  std::set<std::uint32_t> dangling;  // links that lead to no record
  int longEntries = 0;
  int shortEntries = 0;
  int relatedTopics = 0;
  int neighbourLinks = 0;
  bool styles = false;   // bold, reverse or underline used
  bool colours = false;  // an explicit attribute used
  bool blankRuns = false;
};

// Reads the record at one offset, adds it to the tally and queues its links instead of following
// them itself, so a long chain of neighbours does not deepen the call stack.
void Visit(const std::vector<std::uint8_t>& file, std::uint32_t offset, Walk& walk,
           std::vector<std::uint32_t>& queue) {
  if (offset == NoLink) return;
  // Links can run in circles, as when two neighbours point at each other. Without this stop the
  // queue would never run empty.
  if (!walk.records.insert(offset).second) return;
  const auto record = test::RecordAt(file, offset);
  if (!record || record->header.recordType > 2) {
    walk.dangling.insert(offset);
    return;
  }
  const auto& h = record->header;
  if (h.recordType == 0) {
    ++walk.shortEntries;
    for (const auto target : test::ItemTargets(*record))
      queue.push_back(target);
  }
  if (h.recordType == 1) {
    ++walk.longEntries;
    for (const auto& topic : test::SeeAlso(*record)) {
      ++walk.relatedTopics;
      queue.push_back(topic.target);
    }
    for (const auto neighbour : {h.previousOffset, h.nextOffset}) {
      if (!IsNeighbourLink(neighbour)) continue;
      ++walk.neighbourLinks;
      queue.push_back(neighbour);
    }
  }
  // Decode every byte of the text to see which features it uses.
  std::span<const std::uint8_t> text(record->bytes);
  // The smaller of the two sizes keeps the cut in range: subspan with an offset beyond the end is
  // undefined, while a cut at the very end gives an empty text and no turn of the loop.
  text = text.subspan(std::min<std::size_t>(text.size(), RecordHeaderSize));
  std::size_t position = 0;
  while (position < text.size()) {
    const TextItem item = NextTextItem(text, position);
    if (item.token == TextToken::End) {
      ++position;  // past the NUL, into the next line
      continue;
    }
    walk.styles |= item.token == TextToken::Bold || item.token == TextToken::Reverse ||
                   item.token == TextToken::Underline;
    walk.colours |= item.token == TextToken::Attribute;
    walk.blankRuns |= item.token == TextToken::BlankRun;
  }
}

Walk WalkGuide(const std::vector<std::uint8_t>& file) {
  Walk walk;
  std::vector<std::uint32_t> queue;
  const HelpHeader header = ParseHelpHeader(file);
  // Menus lie one after another behind the file header. Each step is the record header plus that
  // record's dataSize, and the loop ends early at the first record that is no menu.
  std::size_t menuAt = HelpHeaderSize;
  for (int m = 0; m < header.menuCount; ++m) {
    const auto menu = test::RecordAt(file, static_cast<std::uint32_t>(menuAt));
    if (!menu || menu->header.recordType != 2) break;
    for (const auto& item : test::MenuOf(*menu).items)
      queue.push_back(item.target);
    menuAt += RecordHeaderSize + menu->header.dataSize;
  }
  // A guide without menus has no items to start from, so the record straight after the header is
  // the root of the walk.
  if (header.menuCount == 0) queue.push_back(HelpHeaderSize);
  while (!queue.empty()) {
    const std::uint32_t next = queue.back();
    queue.pop_back();
    Visit(file, next, walk, queue);
  }
  return walk;
}

TEST(BundledGuide, IsAHelpFileThatShowsEveryFeature) {
  const auto file = test::ReadAll(QX_BUNDLED_GUIDE);
  ASSERT_TRUE(IsHelpFile(file));
  const HelpHeader header = ParseHelpHeader(file);
  EXPECT_GE(header.menuCount, 3);
  EXPECT_NE(std::string(header.title.data()).find("Quexa"), std::string::npos);
  const Walk walk = WalkGuide(file);
  EXPECT_TRUE(walk.dangling.empty()) << "every link leads to a record";
  EXPECT_GE(walk.shortEntries, 3);
  EXPECT_GE(walk.longEntries, 10);
  EXPECT_GE(walk.relatedTopics, 5);
  EXPECT_GE(walk.neighbourLinks, 4);
  EXPECT_TRUE(walk.styles);
  EXPECT_TRUE(walk.colours);
  EXPECT_TRUE(walk.blankRuns);
}

// areacode.ng, with 0 menus, sends the walk through its start without a menu bar; the others start
// from their menu items.
TEST(RealGuides, EveryLinkLeadsToARecordAndEveryLineDecodes) {
  struct Case {
    const char* name;
    int menus;
  };
  for (const Case c : {Case{"areacode.ng", 0}, Case{"cl5ie101.ng", 1}, Case{"dos-dk.ng", 4},
                       Case{"perl.ng", 2}, Case{"sbguide.ng", 3}}) {
    const auto file = test::ReadAll(std::string(QX_REAL_GUIDES) + "/" + c.name);
    EXPECT_EQ(ParseHelpHeader(file).menuCount, c.menus) << c.name;
    const Walk walk = WalkGuide(file);
    EXPECT_TRUE(walk.dangling.empty()) << c.name;
    EXPECT_GT(walk.longEntries, 0) << c.name;
  }
}

}  // namespace
}  // namespace qx
