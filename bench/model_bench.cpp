// What a flood of coloured, partly non-ASCII text costs the resident host per byte: in the
// model's process (its count of plain scrolling, the model that keeps the output and takes it
// in through the shortcut), fed in the frames the host sends, and in the host itself (its
// tracker of the application's modes). Bytes a second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/posix/host/plain_scroll.h"
#include "platform/posix/host/screen_model.h"

namespace {

constexpr int Rows = 50;
constexpr int Columns = 200;
constexpr std::size_t FloodBytes = std::size_t{20} << 20;
constexpr std::size_t FrameBytes = std::size_t{64} * 1024;

// Lines of words, one in `utf8Every` of them UTF-8 in two or three bytes a character, one in
// eight of them coloured, each line ending in CR LF, as a listing or a log shows them.
std::string Flood(unsigned utf8Every) {
  static constexpr std::array<std::string_view, 8> Ascii = {
      "the", "of", "kernel", "processor", "and", "file", "configuration", "data"};
  static constexpr std::array<std::string_view, 4> Utf8 = {"résumé", "λόγος", "数据", "naïve"};
  std::string flood;
  flood.reserve(FloodBytes + 256);
  unsigned seed = 1;
  const auto next = [&seed] {
    seed = seed * 1103515245U + 12345U;
    return (seed >> 16) & 0x7FFF;
  };
  while (flood.size() < FloodBytes) {
    const unsigned words = 4 + next() % 14;
    for (unsigned word = 0; word < words; ++word) {
      if (word > 0) flood += ' ';
      const bool coloured = next() % 8 == 0;
      if (coloured) flood += "\x1b[3" + std::to_string(1 + next() % 6) + 'm';
      flood += next() % utf8Every == 0 ? Utf8[next() % Utf8.size()] : Ascii[next() % Ascii.size()];
      if (coloured) flood += "\x1b[0m";
    }
    flood += "\r\n";
  }
  return flood;
}

// Mostly ASCII, as most listings and logs are (0), or every other word UTF-8 (1).
const std::string& SharedFlood(std::int64_t kind) {
  static const std::string mostlyAscii = Flood(8);
  static const std::string mixed = Flood(2);
  return kind == 0 ? mostlyAscii : mixed;
}

template <typename Each>
void ForEachFrame(std::string_view flood, Each each) {
  for (std::size_t at = 0; at < flood.size(); at += FrameBytes)
    each(flood.substr(at, FrameBytes));
}

// What the model's process does with each frame of output, and the catch-up at the end: the
// count of plain scrolling is kept only while the model has lost a screen (1).
void ModelSide(benchmark::State& state) {
  const std::string& flood = SharedFlood(state.range(0));
  const bool lost = state.range(1) != 0;
  for (auto _ : state) {
    qx::PlainScroll scroll;
    qx::ScreenModel model(Rows, Columns);
    ForEachFrame(flood, [&](std::string_view frame) {
      if (lost) scroll.Feed(frame);
      model.Defer(frame);
    });
    model.CatchUp();
    benchmark::DoNotOptimize(scroll.LineFeeds());
    benchmark::DoNotOptimize(model.Skipped());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * flood.size()));
}

// The host's own tracker of the application's modes.
void HostModes(benchmark::State& state) {
  const std::string& flood = SharedFlood(state.range(0));
  for (auto _ : state) {
    qx::ModeTracker tracker;
    ForEachFrame(flood, [&](std::string_view frame) { tracker.Feed(frame); });
    benchmark::DoNotOptimize(tracker.Modes());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * flood.size()));
}

// The model's count of plain scrolling alone.
void Scroll(benchmark::State& state) {
  const std::string& flood = SharedFlood(state.range(0));
  for (auto _ : state) {
    qx::PlainScroll scroll;
    ForEachFrame(flood, [&](std::string_view frame) { scroll.Feed(frame); });
    benchmark::DoNotOptimize(scroll.LineFeeds());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * flood.size()));
}

// The model alone: output kept, taken in through the shortcut.
void Model(benchmark::State& state) {
  const std::string& flood = SharedFlood(state.range(0));
  for (auto _ : state) {
    qx::ScreenModel model(Rows, Columns);
    ForEachFrame(flood, [&](std::string_view frame) { model.Defer(frame); });
    model.CatchUp();
    benchmark::DoNotOptimize(model.Skipped());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * flood.size()));
}

}  // namespace

BENCHMARK(ModelSide)
    ->ArgNames({"utf8", "lost"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HostModes)->ArgName("utf8")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Scroll)->ArgName("utf8")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Model)->ArgName("utf8")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
