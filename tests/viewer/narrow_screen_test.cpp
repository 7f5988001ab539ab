// A screen narrower than 80 columns (a split terminal) gets every screen laid out within its
// width: the window's right border on the last column with the key legend and the position
// indicator in its bottom border, pull-downs and dialogs moved left and cut at their frames,
// and no run of cells carried over into the next row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "document/reader.h"
#include "export/mark.h"
#include "library/file_selection.h"
#include "library/help_library.h"
#include "options/options_screen.h"
#include "platform/key_codes.h"
#include "tests/support/record_walk.h"
#include "tests/support/viewer_fixture.h"

namespace qx {
namespace {

using test::RowText;

const std::string LongText(70, 'w');

build::GuideBuilder Guide() {
  build::GuideBuilder guide;
  guide.Title("Narrow Screens");
  guide.Menu("Topics").Item("List", "list").Item("Text", "text");
  guide.Menu("Second menu").Item("List", "list");
  guide.Menu("A menu far to the right").Item("An item " + LongText, "list");
  auto& list = guide.Short("list");
  list.Line("Text", "text").Line("An entry line " + LongText, "text");
  for (int i = 0; i < 20; ++i)
    list.Line("line " + std::to_string(i), "text");
  guide.Long("text")
      .Text("some text " + LongText)
      .SeeAlso("Back", "list")
      .SeeAlso("A topic " + LongText, "list");
  return guide;
}

// The viewer with every dialog's hooks, at a screen's size.
struct Narrow : test::Viewer {
  explicit Narrow(int columns) : Viewer(Guide(), 25, columns) {
    engine.directories.programDirectory = "C:\\QX\\";
    engine.directories.qxFilesValue = "C:\\NG";
    ReadSearchDirectories(engine);
    InstallFileSelectionHooks(engine);
    InstallOptionsHooks(engine);
    InstallExportHooks(engine);
  }
};

std::vector<KeyCode> Typed(const std::string& text) {
  std::vector<KeyCode> keys;
  for (const char c : text)
    keys.push_back(static_cast<KeyCode>(0x1000 | static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<KeyCode> Then(std::vector<KeyCode> keys, const std::vector<KeyCode>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// A state of the viewer: the keys that open it, the keys its waits take after them, and the
// wait (by the number of those keys taken) at which the screen is looked at; -1 when the state
// stays open after the keys.
struct State {
  const char* name;
  std::vector<KeyCode> keys;
  std::vector<KeyCode> script;
  int lookAt;
  std::vector<std::string> shown;  // texts that must be on the screen whole
  bool legend = true;              // the window's bottom border is not covered
};

// The name typed into Mark & Save's field: its default name deleted first.
const std::vector<KeyCode> SaveName =
    Then(Then(std::vector<KeyCode>(8, key::Del), Typed("C:\\OLD.TXT")), {key::Enter});

const State States[] = {
    {"Window", {}, {}, -1, {"Narrow Screens", "Topics"}},
    {"FullScreen", {key::F9}, {}, -1, {"Narrow Screens"}},
    {"PullDown", {key::Right}, {}, -1, {"List"}},
    {"PullDownAtTheRight", {key::Left}, {}, -1, {"An item www"}},
    {"LongEntry", {key::Down, key::Enter}, {}, -1, {"some text www"}},
    {"RelatedTopics", {key::Down, key::Enter, key::Enter}, {}, -1, {"Back", "A topic www"}},
    {"SearchDialog", {key::F3}, {key::Esc}, 0, {" Text Search ", "[ESC = Cancel]"}},
    {"NotFound", {key::F3}, Then(Typed("zz"), {key::Enter, key::Esc}), 3, {"Not Found"}},
    {"ExitPrompt", {key::Esc}, {key::Esc}, 0, {" Exit Quexa ", "[ESC = Cancel]"}},
    {"SaveDialog", {key::F8, key::Enter}, {key::Esc}, 0, {" Save Text To ", "[ESC = Cancel]"}},
    {"SaveOverAFile",
     {key::F8, key::Enter},
     Then(SaveName, {key::Esc}),
     static_cast<int>(SaveName.size()),
     {"Warning File Exists!", "[A = Append]", "[N = New File]", "[ESC = Cancel]"}},
    {"Options", {key::F1}, {}, -1, {" Options ", " Help ", "Save Options"}, false},
    {"ColorDialog",
     {key::F1, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
      key::Down, key::Enter},
     {},
     -1,
     {" Color Selection ", "[ESC = Cancel]"},
     false},
    {"FileSelection", {key::F2}, {}, -1, {" File Selection ", "[ALT R = Rescan File List]"}, false},
};

struct Case {
  const State* state;
  int columns;
};

bool RightEdge(Cell cell) {
  const auto c = static_cast<char>(cell & 0xFF);
  return std::string_view("\xBA\xB3\xBB\xBC\xBF\xD9\xB6\xB4\xB9\xB7\xBD\xB5\xB8\xBE").find(c) !=
         std::string_view::npos;
}

bool LeftEdge(Cell cell) {
  const auto c = static_cast<char>(cell & 0xFF);
  // The light bar's marker of a long entry stands in the left border.
  return std::string_view("\xBA\xB3\xC9\xC8\xC7\xDA\xC0\xC3\xCC\x10").find(c) !=
         std::string_view::npos;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.state->name << " at " << c.columns << " columns";
}

class NarrowScreen : public testing::TestWithParam<Case> {};

TEST_P(NarrowScreen, KeepsTheLayoutWithinTheWidth) {
  const auto [state, columns] = GetParam();
  Narrow v(columns);
  v.machine.disk.AddFile("C:\\OLD.TXT", {'o', 'l', 'd'});
  std::vector<Cell> seen;
  v.machine.keyboard.script = state->script;
  if (state->lookAt >= 0) {
    v.machine.keyboard.portPresses[static_cast<std::size_t>(state->lookAt)] = {};
    v.machine.keyboard.portHook = [&](std::uint8_t, std::uint8_t) {
      seen = v.machine.video.page;
      return false;
    };
  }
  for (const KeyCode k : state->keys)
    v.Keys({k});
  if (state->lookAt < 0) seen = v.machine.video.page;
  ASSERT_FALSE(seen.empty()) << "the wait was reached";
  v.machine.video.page = seen;

  const int top = v.engine.window.windowTop;
  const int bottom = top + v.engine.window.textRows + 3;
  for (int row = top; row <= bottom; ++row) {
    EXPECT_TRUE(RightEdge(test::CellAt(v.machine, columns - 1, row)))
        << "a right border on the last column, row " << row << ": " << RowText(v.machine, row);
    EXPECT_TRUE(LeftEdge(test::CellAt(v.machine, 0, row)))
        << "nothing carried over from the row above, row " << row << ": "
        << RowText(v.machine, row);
  }
  if (state->legend) {
    const std::string border = RowText(v.machine, bottom);
    EXPECT_NE(border.find("F10 Exit"), std::string::npos) << border;
    EXPECT_NE(border.find(":Auto-Lookup"), std::string::npos) << border;
    const std::string position = RowText(v.machine, bottom, columns - 10, 9);
    EXPECT_TRUE(position.find('/') == 4 || position == "Not Found")
        << "the position indicator, or the message in its place, before the corner: " << border;
    EXPECT_EQ(RowText(v.machine, bottom, columns - 1, 1), "\xBC") << border;
  }
  for (const std::string& text : state->shown) {
    bool found = false;
    for (int row = 0; row < 25 && !found; ++row)
      found = RowText(v.machine, row).find(text) != std::string::npos;
    EXPECT_TRUE(found) << "\"" << text << "\" on the screen";
  }
}

std::vector<Case> Cases() {
  std::vector<Case> all;
  for (const State& state : States) {
    for (const int columns : {60, 70})
      all.push_back({&state, columns});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(States, NarrowScreen, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.state->name) + "_" +
                                  std::to_string(param.param.columns);
                         });

// A real guide whose header fields are all at their maximum (bytes 2 to 7 set to 0xFF): the
// menu bar and every pull-down, garbage as they are, stay inside the window's frame. The
// borders and everything outside the window are as the window was drawn.
TEST(NarrowScreen, MenusOfAFileAtItsMaximumsStayInsideTheFrame) {
  auto bytes = test::ReadAll(std::string(QX_REAL_GUIDES) + "/sbguide.ng");
  ASSERT_GT(bytes.size(), 8U);
  std::fill(bytes.begin() + 2, bytes.begin() + 8, std::uint8_t{0xFF});
  for (const int columns : {80, 60}) {
    test::Viewer v(bytes, 25, columns);
    const std::vector<Cell> drawn = v.machine.video.page;
    const int top = v.engine.window.windowTop;
    const int bottom = top + v.engine.window.textRows + 3;
    const auto frameOrOutside = [&](int column, int row) {
      return row <= top || row >= bottom || column == 0 || column >= columns - 1;
    };
    for (int step = 0; step <= v.engine.menus.menuCount; ++step) {
      v.Keys({key::Right});
      for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < columns; ++column) {
          if (!frameOrOutside(column, row)) continue;
          const auto at = static_cast<std::size_t>(row * columns + column);
          ASSERT_EQ(v.machine.video.page[at], drawn[at])
              << "menu " << step + 1 << " at " << columns << " columns drew at column " << column
              << ", row " << row << ": " << RowText(v.machine, row);
        }
      }
    }
  }
}

// The open error's box is as wide as the screen, its long path shown by its end within it.
TEST(NarrowScreen, TheOpenErrorKeepsItsBoxAndTextWithinTheWidth) {
  for (const int columns : {60, 70}) {
    test::ScreenMachine s(25, columns);
    const std::string path = "/home/user/guides/" + std::string(50, 'd') + "/the-end.ng";
    std::snprintf(s.engine.helpFile.path.data(), s.engine.helpFile.path.size(), "%s", path.c_str());
    s.machine.keyboard.script = {key::Enter};
    ShowOpenError(s.engine);
    EXPECT_EQ(RowText(s.machine, 2, columns - 1, 1), "\xBB") << columns;
    EXPECT_EQ(RowText(s.machine, 8, columns - 1, 1), "\xBC") << columns;
    for (int row = 3; row <= 7; ++row) {
      EXPECT_EQ(RowText(s.machine, row, 0, 1), "\xBA") << columns << ", row " << row;
      EXPECT_EQ(RowText(s.machine, row, columns - 1, 1), "\xBA") << columns << ", row " << row;
    }
    const std::string shown = RowText(s.machine, 5, 0, columns - 1);
    EXPECT_NE(shown.find(" ..."), std::string::npos) << "the end of the path: " << shown;
    EXPECT_NE(shown.find("/the-end.ng "), std::string::npos) << shown;
    EXPECT_NE(RowText(s.machine, 7).find("Press any key to select a different Help File."),
              std::string::npos)
        << columns;
  }
}

}  // namespace
}  // namespace qx
