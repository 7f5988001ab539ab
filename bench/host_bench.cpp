// The resident host against no host, against dtach (which only passes bytes through, as the
// host does now that its model runs in a process of its own), against tmux and against screen,
// side by side in one run, each in a pseudo-terminal of its own whose other side this program
// drains as fast as it can (a terminal that is never the limit): the throughput of cat over
// 100 MB of mixed text at 80x25, 200x50 and 300x100 and the processor time all the processes of
// each way took, the added latency of a key echoed back, the memory of every process of each
// way (tmux's and screen's server and client, the host and its model), the host's
// processor time while idle, and a copy unloaded before the output (it only passes bytes)
// against no host. Figures are medians of five interleaved rounds with the least and
// the most; ratios are taken round by round.
//
// Needs dtach, tmux and screen (apt-get install dtach tmux screen).
// Usage: qx_bench_host [-r rounds] [-t] [megabytes [other qx]]   (qx and the bundled guide are
// found beside this program; another build of qx, say one from before a change, is measured
// beside it as "base"; -t measures only the throughput of qx, dtach and the base, the figures a
// change to the host's output path moves)
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/pty_run.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using qx::bench::Pty;
using qx::bench::Spawn;
using qx::bench::Spread;
using qx::bench::SpreadOf;

// Reads everything until the child has gone, at most at a rate (MB/s, 0 for as fast as it
// can): a terminal of that speed. The seconds it took.
double Drain(Pty& pty, double rate = 0) {
  const auto start = Clock::now();
  std::vector<char> buffer(1 << 16);
  double taken = 0;
  for (;;) {
    const ssize_t got = ::read(pty.master, buffer.data(), buffer.size());
    if (got > 0) {
      taken += static_cast<double>(got);
      if (rate > 0) {
        std::this_thread::sleep_until(start +
                                      std::chrono::duration<double>(taken / (rate * (1 << 20))));
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;  // EIO: the other side is closed
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  int status = 0;
  ::waitpid(pty.child, &status, 0);
  ::close(pty.master);
  return seconds;
}

std::string MixedText(std::size_t megabytes) {
  static const char* words[] = {"alpha", "beta", "gamma",  "delta", "résumé",  "naïve", "über",
                                "λόγος", "数据", "status", "error", "warning", "ok"};
  std::string text;
  const std::size_t target = megabytes << 20;
  text.reserve(target + 256);
  unsigned seed = 12345;
  while (text.size() < target) {
    const int count = 3 + static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 14;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245 + 12345;
      const unsigned pick = (seed >> 16) % 13;
      if (pick % 5 == 0) text += "\x1b[3" + std::to_string(1 + pick % 6) + "m";
      text += words[pick];
      if (pick % 5 == 0) text += "\x1b[0m";
      text += ' ';
    }
    text += "\n";
  }
  return text;
}

struct Setup {
  fs::path directory;
  std::string qx;
  std::string base;  // another build of qx; empty for none
  std::string data;
  std::vector<std::string> environment;
};

std::vector<std::string> Environment(const Setup& setup, const std::string& shell) {
  return {"TERM=xterm-256color",
          "LANG=C.UTF-8",
          "PATH=/usr/bin:/bin",
          "HOME=" + setup.directory.string(),
          "QXINI=" + (setup.directory / "settings").string(),
          "XDG_RUNTIME_DIR=" + (setup.directory / "run").string(),
          "SHELL=" + shell};
}

std::string Script(const Setup& setup, const std::string& name, const std::string& body) {
  const fs::path path = setup.directory / name;
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
  return path.string();
}

// A terminal multiplexer (tmux, screen) running a program, under names of this run's own.
Pty SpawnPeer(const Setup& setup, const std::string& way, const std::string& program, int columns,
              int rows) {
  if (way == "screen") {
    return Spawn({"/usr/bin/screen", "-c", "/dev/null", "-S", "qx-bench-screen", program}, columns,
                 rows, Environment(setup, "/bin/sh"));
  }
  return Spawn({"/usr/bin/tmux", "-L", "qx-bench", "-f", "/dev/null", "new-session", program},
               columns, rows, Environment(setup, "/bin/sh"));
}

struct Run {
  double throughput = 0;  // MB/s
  double processor = 0;   // seconds of all its processes
};

double ChildrenSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Run Throughput(const Setup& setup, const std::string& way, int columns, int rows,
               double terminalRate = 0) {
  const std::string cat = Script(setup, "cat.sh", "exec cat " + setup.data);
  const double before = ChildrenSeconds();
  Pty pty;
  if (way == "direct") {
    pty = Spawn({cat}, columns, rows, Environment(setup, "/bin/sh"));
  } else if (way == "qx" || way == "base") {
    pty = Spawn({way == "qx" ? setup.qx : setup.base}, columns, rows, Environment(setup, cat));
  } else if (way == "unloaded") {
    // The shell unloads its copy first: the bytes then only pass through it.
    const std::string unloaded = Script(
        setup, "unloaded.sh", "\"" + setup.qx + "\" -U >/dev/null 2>&1; exec cat " + setup.data);
    pty = Spawn({setup.qx}, columns, rows, Environment(setup, unloaded));
  } else if (way == "dtach") {
    const std::string socket = (setup.directory / "dtach.socket").string();
    pty = Spawn({"/usr/bin/dtach", "-c", socket, "-E", "-z", "-r", "none", cat}, columns, rows,
                Environment(setup, "/bin/sh"));
  } else {
    pty = SpawnPeer(setup, way, cat, columns, rows);
  }
  Run run;
  const double seconds = Drain(pty, terminalRate);
  run.throughput = static_cast<double>(fs::file_size(setup.data)) / (1 << 20) / seconds;
  // The servers that left their parent (dtach's, tmux's) end with the session and come here.
  while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
  run.processor = ChildrenSeconds() - before;
  return run;
}

// Microseconds from a byte written to its echo read back, the median of many.
double EchoMicroseconds(int master) {
  std::vector<double> samples;
  char byte = 'a';
  for (int i = 0; i < 2000; ++i) {
    const auto start = Clock::now();
    if (::write(master, &byte, 1) != 1) break;
    char back = 0;
    pollfd in{master, POLLIN, 0};
    if (::poll(&in, 1, 1000) <= 0 || ::read(master, &back, 1) != 1) break;
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  if (samples.empty()) return -1;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

void Settle(int master, int milliseconds) {
  std::vector<char> buffer(1 << 16);
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) {
    pollfd in{master, POLLIN, 0};
    if (::poll(&in, 1, 20) > 0 && ::read(master, buffer.data(), buffer.size()) <= 0) return;
  }
}

long Field(pid_t pid, const std::string& file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = stat.rfind(')');
  long utime = 0;
  long stime = 0;
  std::sscanf(stat.c_str() + at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime,
              &stime);
  return utime + stime;
}

// Every process running the program whose command line holds the marker: all of a peer's
// processes, a server and its client.
std::vector<pid_t> ProcessesOf(const std::string& program, const std::string& marker) {
  std::vector<pid_t> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    if (error || exe != program) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string command((std::istreambuf_iterator<char>(in)), {});
    if (command.find(marker) != std::string::npos) found.push_back(std::atoi(name.c_str()));
  }
  return found;
}

// Their resident memory, in kB.
long MemoryOf(const std::vector<pid_t>& processes) {
  long total = 0;
  for (const pid_t pid : processes) {
    const long rss = Field(pid, "status", "VmRSS:");
    if (rss > 0) total += rss;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  bool throughputOnly = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "-t") == 0) throughputOnly = true;
    if (std::strcmp(argv[arg], "-r") == 0 && arg + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++arg]));
    }
  }
  const std::size_t megabytes = arg < argc ? std::strtoul(argv[arg], nullptr, 10) : 100;
  Setup setup;
  setup.directory = fs::temp_directory_path() / ("qx-bench-" + std::to_string(::getpid()));
  fs::create_directories(setup.directory / "settings");
  fs::create_directories(setup.directory / "run");
  fs::permissions(setup.directory / "run", fs::perms::owner_all);
  setup.qx = (fs::canonical("/proc/self/exe").parent_path() / "qx").string();
  setup.data = (setup.directory / "mixed.txt").string();
  std::ofstream(setup.data, std::ios::binary) << MixedText(megabytes);

  // Descendants that leave their parent are reaped here, their processor time counted.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const int Rounds = rounds;
  const char* allWays[] = {"direct", "qx", "dtach", "tmux", "screen"};
  std::vector<const char*> ways(std::begin(allWays), std::end(allWays));
  if (throughputOnly) ways = {"dtach", "qx"};
  const std::size_t Qx = 1;
  setup.base = arg + 1 < argc ? argv[arg + 1] : "";
  if (!setup.base.empty()) ways.push_back("base");
  const std::size_t Ways = ways.size();
  std::printf("cat over %zu MB, medians of %d interleaved rounds [least, most]:\n", megabytes,
              Rounds);
  for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{200, 50}, std::pair{300, 100}}) {
    std::vector<std::vector<double>> rates(Ways);
    std::vector<std::vector<double>> times(Ways);
    for (int round = 0; round < Rounds; ++round) {
      for (std::size_t way = 0; way < Ways; ++way) {
        const Run run = Throughput(setup, ways[way], columns, rows);
        rates[way].push_back(run.throughput);
        times[way].push_back(run.processor);
      }
    }
    for (std::size_t way = 0; way < Ways; ++way) {
      const Spread rate = SpreadOf(rates[way]);
      const Spread time = SpreadOf(times[way]);
      std::printf("  %dx%d %-6s: %7.1f MB/s [%.1f, %.1f], processor %.2f s [%.2f, %.2f]\n", columns,
                  rows, ways[way], rate.median, rate.least, rate.most, time.median, time.least,
                  time.most);
    }
    // qx against each other way, round by round.
    const auto ratios = [&](const char* what, const auto& values) {
      std::printf("  %dx%d %s", columns, rows, what);
      for (std::size_t way = 0; way < Ways; ++way) {
        if (way == Qx) continue;
        std::vector<double> perRound;
        for (int round = 0; round < Rounds; ++round)
          perRound.push_back(values[Qx][static_cast<std::size_t>(round)] /
                             values[way][static_cast<std::size_t>(round)]);
        const Spread ratio = SpreadOf(perRound);
        const bool direct = std::strcmp(ways[way], "direct") == 0;
        std::printf("%s qx/%s %.2f [%.2f, %.2f]", way == 0 ? "" : ",",
                    direct ? "no host" : ways[way], ratio.median, ratio.least, ratio.most);
      }
      std::printf("\n");
    };
    ratios("throughput", rates);
    ratios("processor ", times);
  }

  if (throughputOnly) {
    fs::remove_all(setup.directory);
    return 0;
  }

  // A copy unloaded before the output starts: what it costs to pass the bytes alone.
  {
    std::vector<double> direct;
    std::vector<double> unloaded;
    std::vector<double> directRate;
    std::vector<double> unloadedRate;
    for (int round = 0; round < Rounds; ++round) {
      const Run plain = Throughput(setup, "direct", 80, 25);
      const Run passing = Throughput(setup, "unloaded", 80, 25);
      direct.push_back(plain.processor);
      unloaded.push_back(passing.processor);
      directRate.push_back(plain.throughput);
      unloadedRate.push_back(passing.throughput);
    }
    const Spread time = SpreadOf(unloaded);
    const Spread base = SpreadOf(direct);
    std::printf(
        "  80x25 unloaded copy: processor %.2f s [%.2f, %.2f], unloaded/no host %.2f; "
        "throughput unloaded/no host %.2f\n",
        time.median, time.least, time.most, time.median / base.median,
        SpreadOf(unloadedRate).median / SpreadOf(directRate).median);
  }

  // A terminal that is the limit: it takes 20 MB/s.
  constexpr double SlowTerminal = 20;
  const double slowDirect = Throughput(setup, "direct", 80, 25, SlowTerminal).throughput;
  const double slowHosted = Throughput(setup, "qx", 80, 25, SlowTerminal).throughput;
  std::printf("  80x25 on a terminal of %.0f MB/s: no host %.1f, qx %.1f; qx/no host %.2f\n",
              SlowTerminal, slowDirect, slowHosted, slowHosted / slowDirect);

  // The echo of a key, with a raw cat at the other end.
  const std::string echo = Script(setup, "echo.sh", "stty raw -echo; exec cat");
  Pty direct = Spawn({echo}, 80, 25, Environment(setup, "/bin/sh"));
  Settle(direct.master, 300);
  const double directEcho = EchoMicroseconds(direct.master);
  ::kill(direct.child, SIGKILL);
  Drain(direct);
  Pty hosted = Spawn({setup.qx}, 80, 25, Environment(setup, echo));
  Settle(hosted.master, 600);
  const double hostedEcho = EchoMicroseconds(hosted.master);
  // Idle and memory: the host with its application waiting.
  Settle(hosted.master, 200);
  const long idleBefore = CpuTicks(hosted.child);
  Settle(hosted.master, 10000);
  const long idleTicks = CpuTicks(hosted.child) - idleBefore;
  std::printf("echo of a key (median us): no host %.1f, qx %.1f, added %.1f\n", directEcho,
              hostedEcho, hostedEcho - directEcho);
  std::printf("idle host over 10 s: %ld ticks of processor time\n", idleTicks);

  // Every process of each way, with the same application waiting in it.
  const long hostMemory = MemoryOf(ProcessesOf(setup.qx, setup.qx));
  ::kill(hosted.child, SIGHUP);
  Drain(hosted);
  std::printf("memory (VmRSS kB, all the processes of each): qx %ld", hostMemory);
  for (const std::string way : {"dtach", "tmux", "screen"}) {
    const std::string socket = (setup.directory / "dtach.socket").string();
    Pty peer = way == "dtach"
                   ? Spawn({"/usr/bin/dtach", "-c", socket, "-E", "-z", "-r", "none", echo}, 80, 25,
                           Environment(setup, "/bin/sh"))
                   : SpawnPeer(setup, way, echo, 80, 25);
    Settle(peer.master, 600);
    const std::vector<pid_t> processes = way == "dtach" ? ProcessesOf("/usr/bin/dtach", socket)
                                         : way == "tmux"
                                             ? ProcessesOf("/usr/bin/tmux", "qx-bench")
                                             : ProcessesOf("/usr/bin/screen", "qx-bench-screen");
    const long memory = MemoryOf(processes);
    // A server that left the pty may still hold it open: all of them end.
    for (const pid_t pid : processes)
      ::kill(pid, SIGTERM);
    Drain(peer);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::printf(", %s %ld (qx/%s %.2f)", way.c_str(), memory, way.c_str(),
                static_cast<double>(hostMemory) / static_cast<double>(memory));
  }
  std::printf("\n");
  fs::remove_all(setup.directory);
  return 0;
}
