// A screen that changes its size under the viewer gives the frame that a start at that size
// gives, whatever is open.
#include "viewer/relayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/key_codes.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/menu_bar.h"
#include "viewer/window.h"

namespace qx {
namespace {

using build::GuideBuilder;
using test::Viewer;

GuideBuilder Guide() {
  GuideBuilder guide;
  guide.Title("Relayout");
  guide.Menu("Topics").Item("List", "list").Item("Text", "text");
  auto& list = guide.Short("list");
  for (int i = 0; i < 40; ++i)
    list.Line("line " + std::to_string(i), "text");
  guide.Long("text").Text("some text");
  return guide;
}

struct Case {
  const char* name;
  int from;
  int to;
  std::vector<KeyCode> keys;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class NewSize : public testing::TestWithParam<Case> {};

TEST_P(NewSize, GivesTheFrameOfAStartAtThatSize) {
  const Case& c = GetParam();
  Viewer resized(Guide(), c.from);
  for (const KeyCode k : c.keys)
    resized.Keys({k});
  resized.machine.video.Resize(c.to, 80);
  resized.machine.video.resized = true;
  // The next wait for an event lays the screen out again before it takes the key.
  resized.machine.keyboard.script = {key::Home};
  EXPECT_EQ(ReadEvent(resized.engine), key::Home);

  Viewer fresh(Guide(), c.to);
  for (const KeyCode k : c.keys)
    fresh.Keys({k});
  EXPECT_EQ(resized.engine.window.textRows, fresh.engine.window.textRows);
  EXPECT_EQ(resized.engine.window.windowTop, fresh.engine.window.windowTop);
  for (int row = 0; row < c.to; ++row) {
    EXPECT_EQ(test::RowText(resized.machine, row, 0, 80), test::RowText(fresh.machine, row, 0, 80))
        << "row " << row;
  }
  EXPECT_EQ(resized.machine.video.page, fresh.machine.video.page) << "the attributes too";
}

INSTANTIATE_TEST_SUITE_P(
    States, NewSize,
    testing::Values(Case{"TallerWindow", 25, 50, {}}, Case{"LowerWindow", 50, 25, {}},
                    Case{"BarMovedDown", 25, 43, {key::Down, key::Down, key::Down}},
                    Case{"PullDown", 25, 50, {key::Right, key::Down}},
                    Case{"PullDownLower", 50, 25, {key::Right}},
                    Case{"FullScreen", 25, 50, {key::F9}},
                    Case{"FullScreenLower", 50, 30, {key::F9, key::Down}},
                    Case{"MenuBarOnAMenuWithoutItems", 25, 40, {key::Left}},
                    Case{"LongEntry", 25, 50, {key::Enter}}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

// A window moved down keeps its row as long as it fits, and is pushed up when it does not.
TEST(NewSizeOfAMovedWindow, KeepsTheWindowInsideTheScreen) {
  Viewer v(Guide(), 50);
  for (int i = 0; i < 30; ++i)
    v.Keys({key::Down}, shift_flags::LeftShift);
  ASSERT_EQ(v.engine.window.windowTop, 25) << "as low as a window of 25 rows goes";
  v.machine.video.Resize(25, 80);
  v.machine.video.resized = true;
  v.machine.keyboard.script = {key::Home};
  ReadEvent(v.engine);
  EXPECT_EQ(v.engine.window.textRows, 8);
  EXPECT_EQ(v.engine.window.windowTop, 13) << "the bottom border on the last row";
  EXPECT_EQ(test::RowText(v.machine, 24, 0, 1), "\xC8");
}

}  // namespace
}  // namespace qx
