// Find Next going on from the last match gives exactly what walking again from the start
// gives: the same matches in the same order, with the same document state after each step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/record_walk.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/search.h"

namespace qx {
namespace {

using build::GuideBuilder;

struct Step {
  std::uint32_t entry;
  ViewMode mode;
  int selectedLine;
  std::uint32_t fromEntry;
  int checkMenu;
  int checkItem;
  SearchPhase phase;
  int wanted;
  int matches;
  int currentLine;
  int barRow;
  bool previousEntry;
  int relatedCount;
  bool operator==(const Step&) const = default;
};

std::string Describe(const Step& s) {
  return "entry " + std::to_string(s.entry) + " line " + std::to_string(s.currentLine) + " sel " +
         std::to_string(s.selectedLine) + " phase " + std::to_string(static_cast<int>(s.phase)) +
         " wanted " + std::to_string(s.wanted);
}

Step Snapshot(const Engine& e) {
  return {e.entry.entryOffset,       e.entry.viewMode,      e.navigation.selectedLine,
          e.navigation.fromEntry,    e.menus.checkMarkMenu, e.menus.checkMarkItem,
          e.search.searchPhase,      e.search.wantedMatch,  e.search.matchCount,
          e.entryWindow.currentLine, e.entryWindow.barRow,  e.related.previousEntryPresent,
          e.related.relatedCount};
}

// Find Next over and over from the first match, until the matches are used up twice over.
std::vector<Step> FindAll(const std::vector<std::uint8_t>& file, const char* text, bool all,
                          bool resume, int limit) {
  test::Viewer v(file);
  v.engine.search.resumeFindNext = resume;
  v.engine.search.searchText.fill('\0');
  std::strncpy(v.engine.search.searchText.data(), text, SearchFieldWidth);
  v.engine.search.searchAll = all;
  v.engine.search.searchPhase = v.engine.entry.viewMode == ViewMode::LongMode && !all
                                    ? SearchPhase::LongPhase
                                    : SearchPhase::KeywordPhase;
  std::vector<Step> steps;
  int notFound = 0;
  for (int i = 0; i < limit && notFound < 2; ++i) {
    v.machine.keyboard.buffer.Clear();
    v.machine.keyboard.script = {0x2D78};  // the key that ends a Not Found
    v.machine.keyboard.scriptPosition = 0;
    TextSearch(v.engine, false);
    steps.push_back(Snapshot(v.engine));
    if (v.engine.search.wantedMatch == 0) ++notFound;
  }
  return steps;
}

void ExpectSame(const std::vector<std::uint8_t>& file, const char* text, bool all, int limit,
                const std::string& name) {
  const auto walked = FindAll(file, text, all, false, limit);
  const auto resumed = FindAll(file, text, all, true, limit);
  ASSERT_EQ(walked.size(), resumed.size()) << name;
  for (std::size_t i = 0; i < walked.size(); ++i) {
    ASSERT_TRUE(walked[i] == resumed[i])
        << name << " step " << i << ": walked " << Describe(walked[i]) << ", resumed "
        << Describe(resumed[i]);
  }
  EXPECT_GT(walked.size(), 3U) << name << ": some matches were stepped through";
}

// Menus over nested short entries with a circle, long entries, and the text in every phase.
std::vector<std::uint8_t> Generated() {
  GuideBuilder guide;
  guide.Menu("One").Item("Top", "top").Item("Direct long", "l0").Item("Dense", "dense");
  guide.Menu("Two").Item("Again", "mid");
  guide.Short("top").Line("key word", "mid").Line("a key inside", "l1").Line("keys", "loop");
  guide.Short("mid").Line("key", "l0").Line("xx key", "l2").Line("deeper", "deep");
  guide.Short("deep").Line("key at the bottom", "l3").Line("back up", "top").Line("close", "l9");
  guide.Short("loop").Line("loop key", "loop");
  guide.Short("dense")
      .Line("key 1")
      .Line("key 2", "l0")
      .Line("key 3")
      .Line("- key 4")
      .Line("-- key 5");
  guide.Long("l9").Text("key").Text("key").Text("the key").Text("the key");
  for (int e = 0; e < 4; ++e) {
    guide.Long("l" + std::to_string(e));
    for (int l = 0; l < 12; ++l) {
      guide.Text(l % 3 == 0 ? "a line with the key " + std::to_string(l) : "plain line");
    }
    guide.SeeAlso("Top", "top");
  }
  return guide.Build().bytes;
}

TEST(FindNext, GoingOnGivesWhatWalkingAgainGives) {
  const auto file = Generated();
  ExpectSame(file, "key", true, 400, "generated, all text");
  ExpectSame(file, "key", false, 400, "generated, current entry");
}

// Short entries shared along many paths: a diamond of depth 20 has a million paths to its
// bottom, and the walk visits each entry once per phase instead of once per path.
std::vector<std::uint8_t> Diamond(int depth) {
  GuideBuilder guide;
  guide.Menu("Top").Item("Level 0", "a0");
  for (int level = 0; level < depth; ++level) {
    const std::string next = std::to_string(level + 1);
    for (const char* side : {"a", "b"}) {
      guide.Short(side + std::to_string(level)).Line("left", "a" + next).Line("right", "b" + next);
    }
  }
  for (const char* side : {"a", "b"})
    guide.Short(side + std::to_string(depth)).Line("the bottom", "text");
  guide.Long("text").Text("a line of text").Text("the key line").Text("another key line");
  return guide.Build().bytes;
}

TEST(FindNext, SharedEntriesAreSearchedOncePerPhase) {
  test::Viewer v(Diamond(20));
  v.engine.search.searchText.fill('\0');
  std::strncpy(v.engine.search.searchText.data(), "missing", SearchFieldWidth);
  v.engine.search.searchAll = true;
  v.machine.keyboard.script = {0x2D78};  // ends the Not Found
  const std::size_t before = v.machine.disk.readCalls;
  TextSearch(v.engine, false);
  EXPECT_EQ(v.engine.search.wantedMatch, 0) << "not found";
  // About 42 entries, three phases, a few reads each; a walk of every path needs millions.
  EXPECT_LT(v.machine.disk.readCalls - before, 5000U);
}

TEST(FindNext, AMatchReachedAlongTwoPathsIsShownOnce) {
  const auto steps = FindAll(Diamond(3), "key", true, true, 20);
  std::vector<std::pair<std::uint32_t, int>> shown;
  for (const Step& step : steps) {
    if (step.wanted == 0) break;  // the first Not Found ends the matches
    shown.emplace_back(step.entry, step.currentLine);
  }
  ASSERT_EQ(shown.size(), 2U) << "the two key lines of the shared long entry";
  EXPECT_NE(shown[0], shown[1]);
  ExpectSame(Diamond(3), "key", true, 20, "diamond");
}

TEST(FindNext, TheRealGuidesStepTheSameWay) {
  struct Case {
    const char* name;
    const char* text;
  };
  for (const Case c :
       {Case{"areacode.ng", "new"}, Case{"cl5ie101.ng", "error"}, Case{"dos-dk.ng", "fil"},
        Case{"perl.ng", "array"}, Case{"sbguide.ng", "voice"}}) {
    const auto file = test::ReadAll(std::string(QX_REAL_GUIDES) + "/" + c.name);
    ExpectSame(file, c.text, true, 150, c.name);
  }
}

}  // namespace
}  // namespace qx
