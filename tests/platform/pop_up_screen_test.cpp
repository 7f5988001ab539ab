// Drawing over an application's screen and giving it back: fed to an emulated terminal, the
// frames of a pop-up leave every cell as the application drew it, cleared cells and line
// drawing included.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/host/pty_host.h"
#include "platform/posix/host/screen_model.h"
#include "platform/posix/terminal/presenter.h"
#include "tests/support/application_screens.h"

namespace qx {
namespace {

constexpr int Rows = 25;
constexpr int Columns = 80;

std::string CellsOf(const ScreenModel& screen) {
  std::string cells;
  for (int row = 0; row < screen.Rows(); ++row) {
    for (int column = 0; column < screen.Columns(); ++column)
      AppendCell(cells, screen.CellAt(row, column));
    cells += '\n';
  }
  return cells;
}

TEST(PopUpScreen, GivesTheTerminalBackAsTheApplicationDrewIt) {
  const std::string application =
      "\x1b[1;31mTitle\x1b[0m\r\n\x1b[44mblue to the end\x1b[K\x1b[0m\r\n"
      "\x1b(0lqqk\x1b(B wide \xe4\xb8\xad\xe6\x96\x87\r\n\x1b[5;20r\x1b[20;1H"
      "\x1b[38;5;208mcolour 208\x1b[0m\r\n\x1b[2J\x1b[H\x1b[32mafter a clear\x1b[0m\x1b[18;3Hlow"
      "\x1b[2;53m dim over \x1b[0;4;58;5;196mred line\x1b[0m \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f"
      "\x91\xa9 \x1b[8mhidden\x1b[0m";
  ScreenModel terminal(Rows, Columns);  // what the user's terminal shows
  ScreenModel model(Rows, Columns);     // the host's model of it
  terminal.Feed(application);
  model.Feed(application);
  const std::string before = CellsOf(terminal);

  const Underlay underlay = UnderlayOf(model);
  Presenter presenter(ColorMode::Ansi16);
  presenter.SetUnderlay(&underlay);
  std::vector<Cell> page = underlay.image;
  Frame frame{page, Columns, Rows, true, CursorState{0, 0, 0x2000}, {}};
  std::string out;
  presenter.Render(frame, Columns, Rows, out);
  terminal.Feed(std::string(ScreenModel::NeutralSequence()) + out);
  EXPECT_EQ(CellsOf(terminal), before) << "the first frame draws nothing";

  // A window over the top half, a shadow beside a row, a single row drawn below.
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < Columns; ++column)
      page[static_cast<std::size_t>(row * Columns + column)] = 0x1F41;
  }
  for (int column = 0; column < 10; ++column) {
    Cell& cell = page[static_cast<std::size_t>(17 * Columns + column)];
    cell = static_cast<Cell>(0x0800 | (cell & 0xFF));
  }
  page[static_cast<std::size_t>(22 * Columns + 5)] = 0x4F2A;
  out.clear();
  presenter.Render(frame, Columns, Rows, out);
  terminal.Feed(out);
  EXPECT_NE(CellsOf(terminal), before);
  EXPECT_EQ(terminal.CellAt(17, 2).text, "l") << "the shadow keeps the application's text";

  page = underlay.image;
  out.clear();
  presenter.Render(frame, Columns, Rows, out);
  terminal.Feed(out + model.RestoreSequence());
  EXPECT_EQ(CellsOf(terminal), before);
  ModelModes modes = terminal.Modes();
  EXPECT_EQ(modes.cursorStyle, 0)
      << "the user's own cursor shape, as the application never set one";
  modes.cursorStyle = model.Modes().cursorStyle;
  EXPECT_EQ(modes, model.Modes());
  EXPECT_EQ(terminal.Cursor().row, model.Cursor().row);
  EXPECT_EQ(terminal.Cursor().column, model.Cursor().column);
}

// A shadow over text the application hid does not show it.
TEST(PopUpScreen, HiddenTextStaysHiddenUnderAShadow) {
  const std::string application = "shown \x1b[8msecret\x1b[0m \x1b[8;7m\xe4\xb8\xad\x1b[0m";
  ScreenModel terminal(Rows, Columns);
  ScreenModel model(Rows, Columns);
  terminal.Feed(application);
  model.Feed(application);
  const std::string before = CellsOf(terminal);
  const Underlay underlay = UnderlayOf(model);
  EXPECT_EQ(underlay.image[6] & 0xFF, ' ') << "nothing hidden is looked up";
  Presenter presenter(ColorMode::Ansi16);
  presenter.SetUnderlay(&underlay);
  std::vector<Cell> page = underlay.image;
  Frame frame{page, Columns, Rows, true, CursorState{0, 0, 0x2000}, {}};
  std::string out;
  presenter.Render(frame, Columns, Rows, out);
  for (int column = 0; column < 20; ++column) {
    Cell& cell = page[static_cast<std::size_t>(column)];
    cell = static_cast<Cell>(0x0800 | (cell & 0xFF));
  }
  out.clear();
  presenter.Render(frame, Columns, Rows, out);
  terminal.Feed(std::string(ScreenModel::NeutralSequence()) + out);
  EXPECT_EQ(terminal.CellAt(0, 0).text, "s") << "the shadow keeps the text that is shown";
  for (int column = 6; column < 15; ++column) {
    const ModelCell cell = terminal.CellAt(0, column);
    EXPECT_TRUE(cell.text == " " || cell.text.empty() || cell.pen.conceal)
        << column << ": " << cell.text;
  }
  page = underlay.image;
  out.clear();
  presenter.Render(frame, Columns, Rows, out);
  terminal.Feed(out);
  EXPECT_EQ(CellsOf(terminal), before);
}

// A row drawn again on a cleared line shows every cell as the application left it, whatever
// the pens before and after each cell and whatever was left cleared between them.
TEST(PopUpScreen, ARowDrawnAgainIsTheRowTheApplicationDrew) {
  const char* const rows[] = {
      "plain \x1b[1mbold\x1b[22m \x1b[1;31mred\x1b[22m red \x1b[1;2mbold dim\x1b[22;2m dim\x1b[0m "
      "plain",
      "\x1b[3;4;5;7;9mall\x1b[23mno italic\x1b[24;25mno more\x1b[27;29m none\x1b[0m",
      "\x1b[38;5;208;48;2;1;2;3mcolours\x1b[39m fg\x1b[49m bg\x1b[91;104m bright\x1b[0m",
      "\x1b[4:3;58:5:33mcurly\x1b[24m\x1b[4m single\x1b[59m\x1b[53m over\x1b[55m\x1b[0m",
      "tab\tgap\tand \x1b[44m\x1b[5X\x1b[5Cblue\x1b[41m\x1b[X\x1b[Cred\x1b[0m after",
      "\x1b(0lqqk\x1b(B text \x1b[32m\x1b(0x\x1b(B\xe4\xb8\xad\xe6\x96\x87x\x1b[8mhidden\x1b[0m",
      "\x1b[45mcleared in colour to the end\x1b[K",
      "\x1b[1mbold cleared\x1b[K\x1b[0m",
      "\x1b[80G\x1b[7mZ\x1b[0m",
  };
  for (const char* application : rows) {
    ScreenModel model(2, Columns);
    model.Feed(application);
    std::vector<ModelCell> row;
    for (int column = 0; column < Columns; ++column)
      row.push_back(model.CellAt(0, column));
    std::string drawn;
    AppendRow(drawn, row);
    ScreenModel terminal(2, Columns);
    terminal.Feed("\x1b[2;1H\x1b[31;43mpen and place left below\x1b[H\x1b[0m" + drawn);
    std::string expected;
    std::string shown;
    for (int column = 0; column < Columns; ++column) {
      AppendCell(expected, row[static_cast<std::size_t>(column)]);
      AppendCell(shown, terminal.CellAt(0, column));
    }
    EXPECT_EQ(shown, expected) << application;
    EXPECT_EQ(terminal.Pen(), ModelPen{}) << application << ": the plain pen after the row";
  }
}

// The first row in which two screens of CellsOf differ, both ways; empty when none does.
std::string FirstDifference(const std::string& shown, const std::string& expected) {
  const auto lines = [](const std::string& screen) {
    std::vector<std::string> split;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);)
      split.push_back(line);
    return split;
  };
  const std::vector<std::string> a = lines(shown);
  const std::vector<std::string> b = lines(expected);
  for (std::size_t row = 0; row < std::max(a.size(), b.size()); ++row) {
    const std::string none = "(none)";
    const std::string& left = row < a.size() ? a[row] : none;
    const std::string& right = row < b.size() ? b[row] : none;
    if (left != right) {
      return "row " + std::to_string(row) + ":\n" + left + "\ninstead of\n" + right;
    }
  }
  return {};
}

// What giving back the application's screen costs, and that it is exact: a window 80 columns
// wide over every row of a coloured screen, then the screen given back.
struct GiveBack {
  std::size_t bytes = 0;    // written to give the screen back
  std::size_t covered = 0;  // cells of the rows the window covered
  std::string before;       // the terminal's cells before the pop-up
  std::string after;        // and after it
};

GiveBack GiveBackAfterAWindow(const std::string& application, int columns, int rows) {
  ScreenModel terminal(rows, columns);
  ScreenModel model(rows, columns);
  terminal.Feed(application);
  model.Feed(application);
  GiveBack result;
  result.before = CellsOf(terminal);
  const Underlay underlay = UnderlayOf(model);
  Presenter presenter(ColorMode::Ansi16);
  presenter.SetUnderlay(&underlay);
  std::vector<Cell> page = underlay.image;
  Frame frame{page, columns, rows, true, CursorState{0, 0, 0x2000}, {}};
  std::string out(ScreenModel::NeutralSequence());
  presenter.Render(frame, columns, rows, out);
  const int left = std::max(0, (columns - 80) / 2);
  for (int row = 0; row < rows; ++row) {
    for (int column = left; column < std::min(columns, left + 80); ++column)
      page[static_cast<std::size_t>(row * columns + column)] = 0x1F41;
  }
  presenter.Render(frame, columns, rows, out);
  terminal.Feed(out);
  page = underlay.image;
  out.clear();
  presenter.Render(frame, columns, rows, out);
  terminal.Feed(out);
  result.bytes = out.size();
  result.covered = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  result.after = CellsOf(terminal);
  return result;
}

struct ColouredScreen {
  const char* name;
  std::string (*bytes)(int columns, int rows);
};

constexpr ColouredScreen ColouredScreens[] = {
    {"editor", test::EditorScreen},
    {"process viewer", test::ProcessScreen},
};

// The rows are drawn again with each cell's pen written only where it changes, the cursor moved
// only past what the application left cleared: at most 3 bytes a cell, where a move and a whole
// pen for every cell took 6.5.
TEST(PopUpScreen, GivesAColouredScreenBackExactlyInAtMostThreeBytesACell) {
  for (const ColouredScreen& screen : ColouredScreens) {
    const GiveBack back = GiveBackAfterAWindow(screen.bytes(200, 50), 200, 50);
    EXPECT_EQ(FirstDifference(back.after, back.before), "") << screen.name;
    EXPECT_LE(back.bytes, back.covered * 3)
        << screen.name << ": " << back.bytes << " bytes for " << back.covered << " cells";
  }
}

}  // namespace
}  // namespace qx
