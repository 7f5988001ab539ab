// qx --find over a library of generated guides, through the real program, against the floor
// of the same files: each read in order, decoded, lower-cased and searched (see
// generated_guides.h). The word is nowhere, so every line of every entry is searched. Rounds
// are interleaved (floor, --find, --find --regex); the figures are the median of the rounds
// with the least and the most, as ratios to the floor of the same round.
//
// Usage: qx_bench_find [rounds [guides [megabytes each]]]   (default 5 rounds, 10 guides of 10 MB)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/generated_guides.h"
#include "bench/pty_run.h"

namespace fs = std::filesystem;

namespace {

using qx::bench::FloorSeconds;
using qx::bench::MakeGuide;
using qx::bench::Missing;
using qx::bench::Spread;
using qx::bench::SpreadOf;

// Seconds the program takes, its output thrown away; its status in status.
double RunSeconds(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  int& status) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    qx::bench::ExecWith(argv, environment);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  const std::string qx = (here / "qx").string();
  const std::string ngbuild = (here / "ngbuild").string();
  const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 5;
  const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const int megabytes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
  char pattern[] = "/tmp/qx-find-bench-XXXXXX";
  const fs::path directory = ::mkdtemp(pattern);
  const fs::path guides = directory / "guides";
  const fs::path settings = directory / "settings";
  fs::create_directories(guides);
  fs::create_directories(settings);
  std::vector<fs::path> files;
  std::uintmax_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    files.push_back(MakeGuide(guides, ngbuild, megabytes, "guide" + std::to_string(i)));
    bytes += fs::file_size(files.back());
  }
  const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + directory.string(),
                                                "QXINI=" + settings.string(),
                                                "QXFILES=" + guides.string(), "LANG=C.UTF-8"};
  const auto floor = [&] {
    double seconds = 0;
    std::size_t found = 0;
    for (const fs::path& file : files)
      seconds += FloorSeconds(file, found);
    return seconds;
  };
  const std::vector<std::string> text = {qx, "--find", std::string(Missing)};
  const std::vector<std::string> regex = {qx, "--find", "--regex", "zzz[m]issing"};
  int status = 0;
  // The page cache and QX.HF first, as for every later round.
  floor();
  RunSeconds(text, environment, status);
  if (status != 1)
    std::fprintf(stderr, "qx --find gave status %d, not 1 (nothing found)\n", status);
  std::vector<double> floors, texts, regexes, textRatio, regexRatio;
  for (int round = 0; round < rounds; ++round) {
    const double f = floor();
    const double t = RunSeconds(text, environment, status);
    const double r = RunSeconds(regex, environment, status);
    floors.push_back(f);
    texts.push_back(t);
    regexes.push_back(r);
    textRatio.push_back(t / f);
    regexRatio.push_back(r / f);
  }
  const auto show = [](const char* name, const Spread& s, const char* unit) {
    std::printf("  %-26s median %8.3f  min %8.3f  max %8.3f %s\n", name, s.median, s.least, s.most,
                unit);
  };
  std::printf("%d guides, %.1f MB in all, %d interleaved rounds\n", count,
              static_cast<double>(bytes) / (1 << 20), rounds);
  show("floor", SpreadOf(floors), "s");
  show("qx --find", SpreadOf(texts), "s");
  show("qx --find --regex", SpreadOf(regexes), "s");
  show("--find / floor", SpreadOf(textRatio), "x");
  show("--find --regex / floor", SpreadOf(regexRatio), "x");
  fs::remove_all(directory);
  return 0;
}
