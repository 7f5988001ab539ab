// The reader and the entry window on real files: opening a help file and showing its first
// entry, for a small and a large file, and paging through an entry of 2000 lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/file_machine.h"
#include "document/entry_window.h"
#include "document/reader.h"
#include "engine.h"
#include "platform/key_codes.h"
#include "platform/posix/posix_dos.h"
#include "platform/sim/sim_platform.h"
#include "screen/text_screen.h"
#include "tools/guide_builder.h"
#include "viewer/search.h"

#include <chrono>
#include <iterator>
#include <vector>

namespace {

// Measures opening, paging through and searching help files, nearly all of them generated here.
// Some benchmarks write a guide under /tmp, put its path into a Machine, whose engine works on
// real file services, and remove the file after the timed loop; the two with a simulated disk hand
// it the bytes instead. Either way the path must be in the engine before OpenHelpFile, and the
// searches load and lay out the menus first. The engine keeps its state between passes, so the
// timed loops reopen the file or put the search or scroll state back before they measure again.
struct Machine : qx::bench::FileMachine {
  explicit Machine(const std::string& path) {
    std::snprintf(engine.helpFile.path.data(), engine.helpFile.path.size(), "%s", path.c_str());
  }
};

// A guide of entries of about 50 KB each, as many as make the size asked for.
std::string WriteGuide(std::size_t bytes, const std::string& name) {
  qx::build::GuideBuilder guide;
  guide.Title("Benchmark").Menu("Entries");
  // Integer division with a floor of one entry: 10240 bytes give 0, raised to 1, and 10485760
  // bytes give 209.
  const std::size_t entries = std::max<std::size_t>(1, bytes / 50000);
  // At most eight entries get a menu item; the others only add to the size of the file. The items
  // name labels that the loop below defines.
  for (std::size_t e = 0; e < std::min<std::size_t>(entries, 8); ++e)
    guide.Item("Entry", "e" + std::to_string(e));
  for (std::size_t e = 0; e < entries; ++e) {
    guide.Long("e" + std::to_string(e));
    // A guide under 50000 bytes has a single entry, cut down to fit: 10240 / 70 = 146 lines.
    // Otherwise 700 lines of about 70 bytes make the 50 KB of an entry.
    const std::size_t lines = bytes < 50000 ? bytes / 70 : 700;
    for (std::size_t l = 0; l < lines; ++l) {
      guide.Text("^BLine^B " + std::to_string(l) + " of entry " + std::to_string(e) +
                 ": text that fills a row of the window, more or less.");
    }
  }
  const auto file = guide.Build();
  if (!file.ok()) std::fprintf(stderr, "%s\n", file.error.c_str());
  const std::string path = "/tmp/qx-bench-" + name + ".ng";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the caller gets its path.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.bytes.data()),
             static_cast<std::streamsize>(file.bytes.size()));
  return path;
}

void OpenAndShowFirstEntry(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string path = WriteGuide(size, std::to_string(size));
  Machine m(path);
  // The whole way from path to visible entry is timed, the close included, so that the next pass
  // opens the file afresh.
  for (auto _ : state) {
    qx::OpenHelpFile(m.engine, true);
    qx::LoadMenus(m.engine);
    qx::LayoutMenuBar(m.engine);
    // The target of the first item of the first menu, which is why the menus are loaded before
    // this.
    const std::uint16_t type = qx::OpenRecord(m.engine, m.engine.menus.itemTargets[0][0]);
    m.engine.entry.viewMode = qx::ViewMode::LongMode;
    if (type == 1) qx::ReadLongEntry(m.engine);
    qx::ScrollEntry(m.engine, qx::ScrollCommand::Init, 0);
    qx::CloseHelpFile(m.engine);
  }
  // Opened at its end, so that tellg gives the real size of the file, which is only near the size
  // asked for.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  state.counters["file_bytes"] = static_cast<double>(file.tellg());
  std::remove(path.c_str());
}

void PageThrough2000Lines(benchmark::State& state) {
  qx::build::GuideBuilder guide;
  guide.Long("long");
  for (int l = 0; l < 2000; ++l)
    guide.Text("Line " + std::to_string(l) + " ^Bof^B a long entry.");
  const auto file = guide.Build();
  if (!file.ok()) {
    // The loop over state must not run after this, hence the return; no file has been written yet,
    // so there is nothing to remove.
    state.SkipWithError(file.error.c_str());
    return;
  }
  const std::string path = "/tmp/qx-bench-2000.ng";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.bytes.data()),
             static_cast<std::streamsize>(file.bytes.size()));
  Machine m(path);
  qx::OpenHelpFile(m.engine, true);
  // This guide has no menu to take a target from, so the record is given directly.
  qx::OpenRecord(m.engine, 378);
  qx::ReadLongEntry(m.engine);
  m.engine.entry.viewMode = qx::ViewMode::LongMode;
  int pages = 0;
  for (auto _ : state) {
    // Without this a second pass would begin where the last one stopped, on the last lines, and
    // would have no pages to turn.
    qx::ScrollEntry(m.engine, qx::ScrollCommand::Init, 0);
    // Lines count from 0, so 1999 is the last of the 2000. The limit of 200 pages ends the pass
    // even if the current line never gets there.
    for (int page = 0; page < 200 && m.engine.entryWindow.currentLine < 1999; ++page) {
      qx::ScrollEntry(m.engine, qx::ScrollCommand::PageDown, 0);
      ++pages;
    }
  }
  state.counters["lines"] = m.engine.entry.lineCount;
  // pages adds up over all passes, so it is divided by their number.
  state.counters["pages_per_pass"] =
      static_cast<double>(pages) / static_cast<double>(state.iterations());
  qx::CloseHelpFile(m.engine);
  std::remove(path.c_str());
}

}  // namespace

// The argument is the size in bytes asked of WriteGuide: 10 KB makes one short entry, 10 MB makes
// 209 full ones.
BENCHMARK(OpenAndShowFirstEntry)
    ->Arg(10 * 1024)
    ->Arg(10 * 1024 * 1024)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(PageThrough2000Lines)->Unit(benchmark::kMicrosecond);

namespace {

// Find Next through the matches of "the" in the largest real guide: going on from the last
// match against walking again from the start.
void FindNextThroughAGuide(benchmark::State& state) {
  std::ifstream in(std::string(QX_REAL_GUIDES) + "/perl.ng", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  qx::SimPlatform sim;
  // The guide is served from memory, so the timings hold no real file access.
  sim.disk.AddFile("C:\\PERL.NG", bytes);
  qx::Engine engine(sim.platform());
  qx::DetectAdapter(engine);
  qx::ApplyColorSets(engine);
  std::snprintf(engine.helpFile.path.data(), engine.helpFile.path.size(), "C:\\PERL.NG");
  qx::OpenHelpFile(engine, true);
  qx::LoadMenus(engine);
  qx::LayoutMenuBar(engine);
  // The argument picks the way: 0 walks again from the start for each step, 1 goes on from the
  // last match.
  engine.search.resumeFindNext = state.range(0) != 0;
  std::snprintf(engine.search.searchText.data(), engine.search.searchText.size(), "the");
  constexpr int Steps = 100;
  for (auto _ : state) {
    // Puts the search back to its beginning, cursor included, so that every pass makes the same
    // 100 steps instead of going on from the last pass.
    engine.search.searchAll = true;
    engine.search.searchPhase = qx::SearchPhase::KeywordPhase;
    engine.search.wantedMatch = 0;
    engine.searchCursor = qx::SearchCursor{};
    for (int i = 0; i < Steps; ++i) {
      sim.keyboard.buffer.Clear();
      // Each search gets a fresh script of one Esc; the position goes back to 0 with it, or the
      // new key would lie behind the reading point.
      sim.keyboard.script = {qx::key::Esc};
      sim.keyboard.scriptPosition = 0;
      qx::TextSearch(engine, false);
    }
  }
  // The time reported is for a pass of 100 searches; divide by this for one step.
  state.counters["steps"] = Steps;
}

}  // namespace

BENCHMARK(FindNextThroughAGuide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

namespace {

// A generated help file of more than 10 MB: ten menus of short entries, each line leading to
// a long entry of about 50 KB in which the text turns up every few lines.
std::vector<std::uint8_t> LargeGuide() {
  qx::build::GuideBuilder guide;
  guide.Title("Large");
  int entry = 0;
  for (int m = 0; m < 10; ++m) {
    guide.Menu("Menu " + std::to_string(m));
    for (int i = 0; i < 2; ++i)
      guide.Item("List " + std::to_string(i), "s" + std::to_string(m * 2 + i));
  }
  for (int s = 0; s < 20; ++s) {
    guide.Short("s" + std::to_string(s));
    // The lines name the eleven long entries that follow this list: s0 leads to l0 to l10, s1 to
    // l11 to l21. The step of entry below must stay equal to this count.
    for (int l = 0; l < 11; ++l)
      guide.Line("topic " + std::to_string(l), "l" + std::to_string(entry + l));
    for (int l = 0; l < 11; ++l) {
      guide.Long("l" + std::to_string(entry + l));
      for (int t = 0; t < 800; ++t) {
        guide.Text(t % 20 == 7 ? "this line holds the needle we look for, and more text"
                               : "an ordinary line of text that fills the row of the window");
      }
    }
    entry += 11;
  }
  return guide.Build().bytes;
}

void SearchALargeGuide(benchmark::State& state) {
  const auto bytes = LargeGuide();
  qx::SimPlatform sim;
  sim.disk.AddFile("C:\\LARGE.NG", bytes);
  qx::Engine engine(sim.platform());
  qx::DetectAdapter(engine);
  qx::ApplyColorSets(engine);
  std::snprintf(engine.helpFile.path.data(), engine.helpFile.path.size(), "C:\\LARGE.NG");
  qx::OpenHelpFile(engine, true);
  qx::LoadMenus(engine);
  qx::LayoutMenuBar(engine);
  std::snprintf(engine.search.searchText.data(), engine.search.searchText.size(), "needle");
  using Clock = std::chrono::steady_clock;
  // Times one search by itself, since the library reports only the whole pass. The keyboard is
  // made ready before the clock starts and so is not counted.
  const auto step = [&] {
    sim.keyboard.buffer.Clear();
    sim.keyboard.script = {qx::key::Esc};
    sim.keyboard.scriptPosition = 0;
    const auto start = Clock::now();
    qx::TextSearch(engine, false);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  };
  double first = 0, next1 = 0, next100 = 0, next1000 = 0, scan = 0;
  for (auto _ : state) {
    engine.search.searchAll = true;
    engine.search.searchPhase = qx::SearchPhase::KeywordPhase;
    engine.search.wantedMatch = 0;
    engine.searchCursor = qx::SearchCursor{};
    first = step();
    for (int n = 1; n <= 1000; ++n) {
      const double t = step();
      // Single samples, not averages, taken at growing depth to show whether a later step costs
      // more than an early one.
      if (n == 1) next1 = t;
      if (n == 100) next100 = t;
      if (n == 1000) next1000 = t;
    }
    // The floor: decode the whole file once and look for the text.
    const auto start = Clock::now();
    std::string decoded(bytes.begin(), bytes.end());
    // XOR with the same value encodes and decodes. The first 378 bytes are left as they are, and
    // the forward search starts behind them.
    for (std::size_t i = 378; i < decoded.size(); ++i)
      decoded[i] = static_cast<char>(decoded[i] ^ 0x1A);
    // Keeps the compiler from dropping a search whose result is not used.
    benchmark::DoNotOptimize(decoded.find("needle", 378));
    benchmark::DoNotOptimize(decoded.rfind("needle"));
    scan = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["first_search_us"] = first;
  state.counters["next_1_us"] = next1;
  state.counters["next_100_us"] = next100;
  state.counters["next_1000_us"] = next1000;
  state.counters["decode_scan_us"] = scan;
  state.counters["matches_found"] = engine.search.wantedMatch;
}

}  // namespace

// One pass already makes 1001 searches, and the counters keep the figures of the last pass only.
BENCHMARK(SearchALargeGuide)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// A guide of about megabytes MB whose every long entry the all-text walk reaches: a menu of
// short entries, each listing up to 250 long entries of about 50 KB.
std::string WriteWalkedGuide(int megabytes) {
  qx::build::GuideBuilder guide;
  guide.Title("Walked").Menu("Lists");
  // Twenty entries of about 50 KB to the megabyte.
  const int entries = megabytes * 20;
  // Rounded up, so that a part-filled list is counted: 10 MB has 200 entries in 1 list, 100 MB has
  // 2000 in 8.
  const int lists = (entries + 249) / 250;
  for (int l = 0; l < lists; ++l)
    guide.Item("List " + std::to_string(l), "list" + std::to_string(l));
  for (int l = 0; l < lists; ++l) {
    guide.Short("list" + std::to_string(l));
    // The smaller bound stops the last list at the entries that exist: with 200 entries, list 0
    // ends at 199 instead of 249.
    for (int e = l * 250; e < std::min(entries, (l + 1) * 250); ++e)
      guide.Line("Entry " + std::to_string(e), "e" + std::to_string(e));
  }
  for (int e = 0; e < entries; ++e) {
    guide.Long("e" + std::to_string(e));
    for (int line = 0; line < 700; ++line) {
      guide.Text("^BLine^B " + std::to_string(line) + " of entry " + std::to_string(e) +
                 ": text that fills a row of the window, more or less.");
    }
  }
  const auto file = guide.Build();
  if (!file.ok()) std::fprintf(stderr, "%s\n", file.error.c_str());
  const std::string path = "/tmp/qx-bench-walked-" + std::to_string(megabytes) + ".ng";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.bytes.data()),
             static_cast<std::streamsize>(file.bytes.size()));
  return path;
}

// The all-text search for a word the guide does not hold, on the real file layer, beside its
// floor measured in the same run: the file read once in large blocks, decoded and scanned.
void SearchMissingWordOnDisk(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  const std::string path = WriteWalkedGuide(megabytes);
  Machine m(path);
  qx::OpenHelpFile(m.engine, true);
  qx::LoadMenus(m.engine);
  qx::LayoutMenuBar(m.engine);
  std::snprintf(m.engine.search.searchText.data(), m.engine.search.searchText.size(), "needle");
  using Clock = std::chrono::steady_clock;
  double search = 0;
  double floor = 0;
  for (auto _ : state) {
    m.sim.keyboard.buffer.Clear();
    m.sim.keyboard.script = {qx::key::Esc};  // ends the Not Found
    m.sim.keyboard.scriptPosition = 0;
    m.engine.search.searchAll = true;
    m.engine.search.searchPhase = qx::SearchPhase::KeywordPhase;
    m.engine.search.wantedMatch = 0;
    m.engine.searchCursor = qx::SearchCursor{};
    auto start = Clock::now();
    qx::TextSearch(m.engine, false);
    search = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::size_t found = 0;
    // The last read usually comes up short and fails, yet gcount still tells of bytes delivered;
    // testing it too keeps the tail of the file in the scan.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
      const auto got = static_cast<std::size_t>(in.gcount());
      for (std::size_t i = 0; i < got; ++i)
        block[i] = static_cast<char>(block[i] ^ 0x1A);
      // Adds one for a block that holds the word, however often it occurs there.
      found += std::string_view(block.data(), got).find("needle") != std::string_view::npos;
    }
    benchmark::DoNotOptimize(found);
    floor = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // The size asked for, not the measured size of the file.
  state.counters["file_MB"] = megabytes;
  state.counters["search_ms"] = search;
  state.counters["floor_ms"] = floor;
  // How many times the plain read, decode and scan the engine's search takes; 1 would be as fast
  // as the floor.
  state.counters["search_over_floor"] = search / floor;
  qx::CloseHelpFile(m.engine);
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(SearchMissingWordOnDisk)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
