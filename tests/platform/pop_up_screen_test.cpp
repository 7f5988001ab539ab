// Drawing over an application's screen and giving it back: fed to an emulated terminal, the
// frames of a pop-up leave every cell as the application drew it, cleared cells and line
// drawing included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/host/pty_host.h"
#include "platform/posix/host/screen_model.h"
#include "platform/posix/terminal/presenter.h"

namespace qx {
namespace {

constexpr int Rows = 25;
constexpr int Columns = 80;

std::string CellsOf(const ScreenModel& screen) {
  std::string cells;
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column)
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
  Frame frame{page, Columns, Rows, true, CursorState{0, 0, 0x2000}};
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
  Frame frame{page, Columns, Rows, true, CursorState{0, 0, 0x2000}};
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

}  // namespace
}  // namespace qx
