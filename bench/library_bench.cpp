// Building the help-file list over 1,024 help files on a real file system, against the floor
// of opening each file and reading its first 512 bytes; and opening the list once it exists.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/file_machine.h"
#include "engine.h"
#include "library/help_library.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/posix_platform.h"
#include "platform/sim/sim_platform.h"
#include "tools/guide_builder.h"

namespace {

namespace fs = std::filesystem;

// Sets how many guides are written, the count both checked benchmarks must find, and the item
// count behind their items-per-second figures.
constexpr int GuideCount = 1024;

// 1,024 small guides with their titles in no particular order, and a settings directory.
struct Directories {
  fs::path root;
  Directories() {
    // The process id in the name keeps two runs at the same time from writing into, or removing,
    // each other's directory.
    root = fs::temp_directory_path() / ("qx-bench-library-" + std::to_string(::getpid()));
    fs::create_directories(root / "guides");
    fs::create_directories(root / "settings");
    for (int i = 0; i < GuideCount; ++i) {
      char title[32];
      // 7919 is odd and so shares no factor with 1024, which makes the product modulo 1024 take
      // each value once: i = 0, 1, 2 give 0000, 0751, 0478. Titles are therefore unique but out of
      // step with the file numbers. The largest product, 1023 * 7919, still fits an int.
      std::snprintf(title, sizeof title, "Guide %04d", (i * 7919) % GuideCount);
      qx::build::GuideBuilder guide;
      guide.Title(title).Long("a").Text("Text of the guide");
      const auto bytes = guide.Build().bytes;
      std::ofstream(root / "guides" / ("guide-number-" + std::to_string(i) + ".ng"),
                    std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
  }
  ~Directories() { fs::remove_all(root); }
  // The trailing slash is part of the result because callers append a pattern or a file name
  // directly.
  std::string Guides() const { return (root / "guides").string() + "/"; }
  std::string Settings() const { return (root / "settings").string() + "/"; }
};

// The first call writes the guides and later calls share them; the static's destructor removes
// them at normal exit. Each benchmark constructs its Machine before its timing loop, so this setup
// is not measured.
const Directories& Files() {
  static const Directories directories;
  return directories;
}

struct Machine : qx::bench::FileMachine {
  Machine() {
    engine.directories.programDirectory = Files().Settings();  // holds no guides
    engine.directories.settingsDirectory = Files().Settings();
    // The guides can be reached through this value alone, as the other two directories name the
    // settings directory. All three must be set before ReadSearchDirectories runs.
    engine.directories.qxFilesValue = Files().Guides();
    qx::ReadSearchDirectories(engine);
  }
};

void BM_RebuildList(benchmark::State& state) {
  Machine machine;
  for (auto _ : state) {
    // Without this, each pass after the first could open the list already built instead of
    // building it.
    qx::ForgetFileList(machine.engine);
    qx::OpenOrBuildFileList(machine.engine, false);
    qx::CloseFileList(machine.engine);
    // The simulated console keeps its text, so it is emptied each pass to stop it growing with the
    // number of iterations.
    machine.sim.console.text.clear();
  }
  // Checked once after the loop, against the header left by the last build; a short list would
  // make the time look better than it is.
  if (machine.engine.fileList.header.entryCount != GuideCount) state.SkipWithError("list short");
  state.SetItemsProcessed(state.iterations() * GuideCount);
}
BENCHMARK(BM_RebuildList)->Unit(benchmark::kMillisecond);

// What no list can beat: the directory search, and one open and one 512-byte read per file.
void BM_OpenAndReadEachFile(benchmark::State& state) {
  Machine machine;
  qx::Dos& dos = machine.dos;
  std::array<std::uint8_t, 512> probe{};
  for (auto _ : state) {
    qx::FindData found;
    int files = 0;
    // The files end in .ng and the pattern in .NG, so the count reaches GuideCount only if the
    // search ignores case.
    for (bool more = dos.FindFirst(Files().Guides() + "*.NG", found); more;
         more = dos.FindNext(found)) {
      const qx::FileHandle handle =
          dos.Open(Files().Guides() + found.name.data(), qx::open_mode::ReadOnlyDenyWrite);
      // The date is asked for while the handle is open, so this floor includes that call too.
      // DoNotOptimize keeps the unused results from being discarded.
      benchmark::DoNotOptimize(dos.FileDateTime(handle));
      benchmark::DoNotOptimize(dos.Read(handle, probe));
      dos.Close(handle);
      ++files;
    }
    if (files != GuideCount) state.SkipWithError("files missing");
  }
  state.SetItemsProcessed(state.iterations() * GuideCount);
}
BENCHMARK(BM_OpenAndReadEachFile)->Unit(benchmark::kMillisecond);

// The first start's build with its progress on a real terminal (a pseudo-terminal whose other
// side is read away), against the floor of the same run.
void BM_RebuildListOnATerminal(benchmark::State& state) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  std::atomic<bool> done{false};
  // Something must keep emptying the master side, or the console's writes could block once the
  // terminal's buffer fills. The 20 ms poll timeout lets the thread notice done even when no
  // output arrives.
  std::thread reader([&] {
    std::array<char, 4096> bytes{};
    while (!done.load()) {
      pollfd input{master, POLLIN, 0};
      if (::poll(&input, 1, 20) > 0 && ::read(master, bytes.data(), bytes.size()) <= 0) break;
    }
  });
  Machine machine;
  qx::PosixClock clock;
  qx::EventWaiter waiter{clock};
  qx::PosixConsole console(clock, waiter, terminal);
  // Only the console is real here: files go through the machine's own dos, and the remaining
  // devices are the simulated ones.
  qx::Platform withConsole{machine.dos,
                           machine.sim.environment,
                           machine.sim.clock,
                           machine.sim.speaker,
                           console,
                           qx::LinuxTraits,
                           &machine.sim.video,
                           &machine.sim.keyboard,
                           &machine.sim.mouse,
                           &machine.sim.host};
  // This is a second engine beside machine.engine, so it needs the directories copied over and its
  // own search path read before it can find the guides.
  qx::Engine engine(withConsole);
  engine.directories = machine.engine.directories;
  qx::ReadSearchDirectories(engine);
  using Clock = std::chrono::steady_clock;
  // Both figures are overwritten in each pass, so the counters report the last iteration, not a
  // mean.
  double build = 0;
  double floor = 0;
  std::array<std::uint8_t, 512> probe{};
  for (auto _ : state) {
    qx::ForgetFileList(engine);
    auto start = Clock::now();
    qx::OpenOrBuildFileList(engine, false);
    qx::CloseFileList(engine);
    // Flushed before the clock is read, so output still held back counts towards the build.
    console.Flush();
    build = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The floor runs inside the same iteration, straight after the build. The benchmark's own time
    // therefore covers both, and only the counters tell them apart.
    start = Clock::now();
    qx::FindData found;
    for (bool more = machine.dos.FindFirst(Files().Guides() + "*.NG", found); more;
         more = machine.dos.FindNext(found)) {
      const qx::FileHandle handle =
          machine.dos.Open(Files().Guides() + found.name.data(), qx::open_mode::ReadOnlyDenyWrite);
      benchmark::DoNotOptimize(machine.dos.Read(handle, probe));
      machine.dos.Close(handle);
    }
    floor = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // Set before the join, since otherwise the reader would go on polling; the join in turn comes
  // before the master is closed, as the thread still reads from it.
  done.store(true);
  reader.join();
  state.counters["build_ms"] = build;
  state.counters["floor_ms"] = floor;
  state.counters["build_over_floor"] = build / floor;
  state.counters["terminal_writes"] = static_cast<double>(console.WriteCalls());
  ::close(terminal);
  ::close(master);
}
BENCHMARK(BM_RebuildListOnATerminal)->Iterations(3)->Unit(benchmark::kMillisecond);

// Opening the file selection once the list exists: the list checked and its index loaded.
void BM_OpenExistingList(benchmark::State& state) {
  Machine machine;
  // Builds the list outside the timing, so that the loop only opens it.
  qx::OpenOrBuildFileList(machine.engine, false);
  qx::CloseFileList(machine.engine);
  for (auto _ : state) {
    // A true result means the list was built again, which would measure the wrong thing, so it is
    // reported as an error.
    if (qx::OpenOrBuildFileList(machine.engine, false)) state.SkipWithError("rebuilt");
    qx::CloseFileList(machine.engine);
  }
}
BENCHMARK(BM_OpenExistingList)->Unit(benchmark::kMicrosecond);

}  // namespace
