// What the presenter writes and how long it takes for an 80x25 screen: a full repaint, and a
// frame in which one row changed; and what giving an application's coloured screen back after a
// pop-up writes, in bytes a cell of the rows the window covered, at three sizes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/posix/host/pty_host.h"
#include "platform/posix/host/screen_model.h"
#include "platform/posix/terminal/presenter.h"
#include "tests/support/application_screens.h"

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;

// A screen like the viewer's: text in a few attributes, box characters on the border.
std::vector<qx::Cell> SampleScreen() {
  std::vector<qx::Cell> cells(Columns * Rows);
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      const bool border = row == 0 || row == Rows - 1 || column == 0 || column == Columns - 1;
      const int character = border ? 0xCD : 'a' + (row * 7 + column) % 26;
      const int attribute = border ? 0x1F : (column / 20 % 2 == 0 ? 0x1F : 0x1E);
      cells[static_cast<std::size_t>(row * Columns + column)] =
          static_cast<qx::Cell>((attribute << 8) | character);
    }
  }
  return cells;
}

void FullRepaint(benchmark::State& state) {
  const auto mode = static_cast<qx::ColorMode>(state.range(0));
  const auto cells = SampleScreen();
  qx::Presenter presenter(mode);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    presenter.Invalidate();
    out.clear();
    presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}, {}}, Columns, Rows, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void OneRowChanged(benchmark::State& state) {
  const auto mode = static_cast<qx::ColorMode>(state.range(0));
  auto cells = SampleScreen();
  qx::Presenter presenter(mode);
  std::string out;
  presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}, {}}, Columns, Rows, out);
  std::size_t bytes = 0;
  bool lit = false;
  for (auto _ : state) {
    // The light bar moves onto row 12 and off again: the whole row's attribute changes.
    lit = !lit;
    for (int column = 1; column < Columns - 1; ++column) {
      auto& cell = cells[static_cast<std::size_t>(12 * Columns + column)];
      cell = static_cast<qx::Cell>(((lit ? 0x4F : 0x1F) << 8) | (cell & 0xFF));
    }
    out.clear();
    presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}, {}}, Columns, Rows, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// A window 80 columns wide over every row of an editor's (0) or a process viewer's (1) screen,
// then the screen given back: the bytes of the give-back, and the time it takes.
void GiveBack(benchmark::State& state) {
  const auto columns = static_cast<int>(state.range(0));
  const auto rows = static_cast<int>(state.range(1));
  const std::string application = state.range(2) == 0 ? qx::test::EditorScreen(columns, rows)
                                                      : qx::test::ProcessScreen(columns, rows);
  qx::ScreenModel model(rows, columns);
  model.Feed(application);
  const qx::Underlay underlay = qx::UnderlayOf(model);
  std::vector<qx::Cell> page = underlay.image;
  std::vector<qx::Cell> window = page;
  const int left = std::max(0, (columns - 80) / 2);
  for (int row = 0; row < rows; ++row) {
    for (int column = left; column < std::min(columns, left + 80); ++column)
      window[static_cast<std::size_t>(row * columns + column)] = 0x1F41;
  }
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    qx::Presenter presenter(qx::ColorMode::Ansi16);
    presenter.SetUnderlay(&underlay);
    page = window;
    presenter.Render({page, columns, rows, true, {0, 0, 0x2020}, {}}, columns, rows, out);
    page = underlay.image;
    out.clear();
    state.ResumeTiming();
    presenter.Render({page, columns, rows, true, {0, 0, 0x2020}, {}}, columns, rows, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["bytes_per_cell"] = static_cast<double>(bytes) / (columns * rows);
}

}  // namespace

BENCHMARK(GiveBack)
    ->ArgNames({"columns", "rows", "screen"})
    ->ArgsProduct({{80}, {25}, {0, 1}})
    ->ArgsProduct({{200}, {50}, {0, 1}})
    ->ArgsProduct({{300}, {100}, {0, 1}});
BENCHMARK(FullRepaint)
    ->Arg(static_cast<int>(qx::ColorMode::Ansi16))
    ->Arg(static_cast<int>(qx::ColorMode::TrueColor));
BENCHMARK(OneRowChanged)
    ->Arg(static_cast<int>(qx::ColorMode::Ansi16))
    ->Arg(static_cast<int>(qx::ColorMode::TrueColor));
BENCHMARK_MAIN();
