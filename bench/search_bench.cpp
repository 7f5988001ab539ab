// All-text search as the user meets it: the real qx -N in a pseudo-terminal (keys in, screen
// out) looks for a word that is nowhere in a generated guide, from F2 in the search dialog to
// "Not Found" on the screen, against the floor of the same run: a streaming read of the file
// with its bytes decoded (XOR), lower-cased and searched with memmem. Rounds are interleaved
// (floor, qx, then the other build when given); each size reports the median of the rounds
// with the least and the most, as the ratio of qx to the floor.
//
// Usage: qx_bench_search [rounds [megabytes... [-- other qx]]]
//   (qx and ngbuild are found beside this program; the guides are made in a scratch directory)
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generated_guides.h"
#include "bench/pty_run.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using qx::bench::FloorSeconds;
using qx::bench::MakeGuide;
using qx::bench::Missing;
using qx::bench::Pty;
using qx::bench::Spawn;
using qx::bench::Spread;
using qx::bench::SpreadOf;

void Send(const Pty& pty, std::string_view keys) {
  if (::write(pty.master, keys.data(), keys.size()) < 0) std::perror("write");
}

// Reads the screen's bytes until text appears in them or the time is up; false on timeout.
bool WaitFor(const Pty& pty, std::string_view text, int milliseconds = 20000) {
  std::string seen;
  std::array<char, 1 << 16> buffer{};
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < until) {
    pollfd ready{pty.master, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t got = ::read(pty.master, buffer.data(), buffer.size());
    if (got <= 0) return false;
    seen.append(buffer.data(), static_cast<std::size_t>(got));
    // The terminal's answer to the engine's question where the cursor is.
    if (seen.find("\x1b[6n") != std::string::npos) {
      Send(pty, "\x1b[1;1R");
      seen.clear();
    }
    if (seen.find(text) != std::string::npos) return true;
    // Keep only what could hold the start of the text.
    const std::size_t keep = std::max<std::size_t>(text.size(), 4);
    if (seen.size() > keep) seen.erase(0, seen.size() - keep);
  }
  return false;
}

void End(Pty& pty) {
  Send(pty, "\r");        // ends Not Found
  Send(pty, "\x1b[21~");  // F10
  for (int tries = 0; tries < 50; ++tries) {
    if (::waitpid(pty.child, nullptr, WNOHANG) == pty.child) {
      ::close(pty.master);
      return;
    }
    std::array<char, 4096> drain{};
    pollfd ready{pty.master, POLLIN, 0};
    if (::poll(&ready, 1, 40) > 0 && ::read(pty.master, drain.data(), drain.size()) <= 0) break;
  }
  ::kill(pty.child, SIGKILL);
  ::waitpid(pty.child, nullptr, 0);
  ::close(pty.master);
}

// Seconds from F2 to Not Found; negative when qx did not get there.
double SearchSeconds(const std::string& qx, const fs::path& guide, const fs::path& directory) {
  const std::vector<std::string> environment = {"TERM=xterm-256color",
                                                "LANG=C.UTF-8",
                                                "PATH=/usr/bin:/bin",
                                                "HOME=" + directory.string(),
                                                "QXINI=" + (directory / "settings").string(),
                                                "XDG_RUNTIME_DIR=" + (directory / "run").string()};
  Pty pty = Spawn({qx, "-N", "-F", guide.string()}, 80, 25, environment);
  double seconds = -1;
  if (WaitFor(pty, "Exit")) {
    Send(pty, " ");
    if (WaitFor(pty, "Text Search")) {
      Send(pty, Missing);
      // The dialog has taken the text once its last letter is drawn. ("Not Found" comes over
      // "Searching": the cell they share is not written again.)
      if (WaitFor(pty, Missing.substr(Missing.size() - 3))) {
        const auto start = Clock::now();
        Send(pty, "\x1bOQ");  // F2: all the text
        if (WaitFor(pty, "Not Fou")) {
          seconds = std::chrono::duration<double>(Clock::now() - start).count();
        } else {
          std::fprintf(stderr, "no Not Found\n");
        }
      } else {
        std::fprintf(stderr, "the dialog did not take the text\n");
      }
    } else {
      std::fprintf(stderr, "no search dialog\n");
    }
  } else {
    std::fprintf(stderr, "qx did not start\n");
  }
  End(pty);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  const std::string qx = (here / "qx").string();
  const std::string ngbuild = (here / "ngbuild").string();
  int rounds = 5;
  std::vector<int> sizes;
  std::string base;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--" && i + 1 < argc) {
      base = fs::absolute(argv[++i]).string();
    } else if (i == 1) {
      rounds = std::max(5, std::atoi(argv[i]));
    } else {
      sizes.push_back(std::atoi(argv[i]));
    }
  }
  if (sizes.empty()) sizes = {10, 100};
  char pattern[] = "/tmp/qx-search-bench-XXXXXX";
  const fs::path directory = ::mkdtemp(pattern);
  fs::create_directories(directory / "run");
  fs::permissions(directory / "run", fs::perms::owner_all);
  for (const int megabytes : sizes) {
    const fs::path guide = MakeGuide(directory, ngbuild, megabytes);
    std::size_t found = 0;
    FloorSeconds(guide, found);  // into the page cache first, as for every later round
    std::vector<double> floor, ours, theirs, ratio, baseRatio;
    for (int round = 0; round < rounds; ++round) {
      const double f = FloorSeconds(guide, found);
      const double q = SearchSeconds(qx, guide, directory);
      floor.push_back(f);
      ours.push_back(q);
      ratio.push_back(q / f);
      if (!base.empty()) {
        const double b = SearchSeconds(base, guide, directory);
        theirs.push_back(b);
        baseRatio.push_back(b / f);
      }
      if (q < 0) std::fprintf(stderr, "round %d: qx did not reach Not Found\n", round);
    }
    const auto show = [](const char* name, const Spread& s, const char* unit) {
      std::printf("  %-24s median %8.3f  min %8.3f  max %8.3f %s\n", name, s.median, s.least,
                  s.most, unit);
    };
    std::printf("%d MB guide (%.1f MB), %d interleaved rounds%s\n", megabytes,
                static_cast<double>(fs::file_size(guide)) / (1 << 20), rounds,
                found != 0 ? " (the floor found the word!)" : "");
    show("floor", SpreadOf(floor), "s");
    show("qx", SpreadOf(ours), "s");
    show("qx / floor", SpreadOf(ratio), "x");
    if (!base.empty()) {
      show("base", SpreadOf(theirs), "s");
      show("base / floor", SpreadOf(baseRatio), "x");
    }
    fs::remove(guide);
  }
  fs::remove_all(directory);
  return 0;
}
