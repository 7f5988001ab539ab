// What the presenter writes and how long it takes for an 80x25 screen: a full repaint, and a
// frame in which one row changed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/posix/terminal/presenter.h"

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
    presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}}, Columns, Rows, out);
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
  presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}}, Columns, Rows, out);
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
    presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}}, Columns, Rows, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(FullRepaint)
    ->Arg(static_cast<int>(qx::ColorMode::Ansi16))
    ->Arg(static_cast<int>(qx::ColorMode::TrueColor));
BENCHMARK(OneRowChanged)
    ->Arg(static_cast<int>(qx::ColorMode::Ansi16))
    ->Arg(static_cast<int>(qx::ColorMode::TrueColor));
BENCHMARK_MAIN();
