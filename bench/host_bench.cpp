// The resident host against no host, against dtach (which only passes bytes through, as the
// host does now that its model runs in a process of its own) and against tmux, side by side in
// one run, each in a pseudo-terminal of its own whose other side this program drains as fast
// as it can (a terminal that is never the limit): the throughput of cat over 100 MB of mixed
// text at 80x25 and 200x50 and the processor time all the processes of each way took (medians
// of interleaved rounds, with the least and the most), the added latency of a key echoed back,
// the memory of the host against tmux's server, the host's processor time while idle, and a
// copy unloaded before the output (it only passes bytes) against no host.
//
// Usage: qx_bench_host [megabytes [other qx]]   (qx and the bundled guide are found beside this
// program; another build of qx, say one from before a change, is measured beside it as "base")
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Pty {
  int master = -1;
  pid_t child = -1;
};

// Runs argv with a new pseudo-terminal of the size as its controlling terminal.
Pty Spawn(const std::vector<std::string>& argv, int columns, int rows,
          const std::vector<std::string>& environment) {
  Pty pty;
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ::grantpt(pty.master);
  ::unlockpt(pty.master);
  const std::string slave = ::ptsname(pty.master);
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  ::ioctl(pty.master, TIOCSWINSZ, &size);
  pty.child = ::fork();
  if (pty.child == 0) {
    ::setsid();
    const int fd = ::open(slave.c_str(), O_RDWR);
    ::ioctl(fd, TIOCSCTTY, 0);
    for (int i = 0; i < 3; ++i)
      ::dup2(fd, i);
    ::close(pty.master);
    ::clearenv();
    for (const std::string& variable : environment)
      ::putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pty;
}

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
    pty = Spawn({"/usr/bin/tmux", "-L", "qx-bench", "-f", "/dev/null", "new-session", cat}, columns,
                rows, Environment(setup, "/bin/sh"));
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

struct Spread {
  double median = 0;
  double least = 0;
  double most = 0;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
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

pid_t TmuxServer() {
  FILE* pipe = ::popen("pgrep -f 'tmux -L qx-bench' | head -1", "r");
  int pid = 0;
  if (pipe != nullptr) {
    if (std::fscanf(pipe, "%d", &pid) != 1) pid = 0;
    ::pclose(pipe);
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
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
  constexpr int Rounds = 5;
  const char* ways[] = {"direct", "qx", "dtach", "tmux", "base"};
  setup.base = argc > 2 ? argv[2] : "";
  const std::size_t Ways = setup.base.empty() ? std::size(ways) - 1 : std::size(ways);
  std::printf("cat over %zu MB, medians of %d interleaved rounds [least, most]:\n", megabytes,
              Rounds);
  for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{200, 50}}) {
    std::array<std::vector<double>, std::size(ways)> rates;
    std::array<std::vector<double>, std::size(ways)> times;
    for (int round = 0; round < Rounds; ++round) {
      for (std::size_t way = 0; way < Ways; ++way) {
        const Run run = Throughput(setup, ways[way], columns, rows);
        rates[way].push_back(run.throughput);
        times[way].push_back(run.processor);
      }
    }
    std::array<Spread, std::size(ways)> rate;
    std::array<Spread, std::size(ways)> time;
    for (std::size_t way = 0; way < Ways; ++way) {
      rate[way] = SpreadOf(rates[way]);
      time[way] = SpreadOf(times[way]);
      std::printf("  %dx%d %-6s: %7.1f MB/s [%.1f, %.1f], processor %.2f s [%.2f, %.2f]\n", columns,
                  rows, ways[way], rate[way].median, rate[way].least, rate[way].most,
                  time[way].median, time[way].least, time[way].most);
    }
    // The ratio of medians, and the spread of the ratio from the extremes.
    const auto ratio = [](const Spread& a, const Spread& b) {
      std::printf("%.2f [%.2f, %.2f]", a.median / b.median, a.least / b.most, a.most / b.least);
    };
    std::printf("  %dx%d throughput qx/no host ", columns, rows);
    ratio(rate[1], rate[0]);
    std::printf(", qx/dtach ");
    ratio(rate[1], rate[2]);
    std::printf(", qx/tmux ");
    ratio(rate[1], rate[3]);
    if (Ways > 4) {
      std::printf(", qx/base ");
      ratio(rate[1], rate[4]);
    }
    std::printf("\n  %dx%d processor  qx/no host ", columns, rows);
    ratio(time[1], time[0]);
    std::printf(", qx/dtach ");
    ratio(time[1], time[2]);
    std::printf(", qx/tmux ");
    ratio(time[1], time[3]);
    if (Ways > 4) {
      std::printf(", qx/base ");
      ratio(time[1], time[4]);
    }
    std::printf("\n");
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
  const long hostRss = Field(hosted.child, "status", "VmRSS:");
  ::kill(hosted.child, SIGHUP);
  Drain(hosted);
  std::printf("echo of a key (median us): no host %.1f, qx %.1f, added %.1f\n", directEcho,
              hostedEcho, hostedEcho - directEcho);
  std::printf("idle host over 10 s: %ld ticks of processor time\n", idleTicks);

  Pty tmux = Spawn({"/usr/bin/tmux", "-L", "qx-bench", "-f", "/dev/null", "new-session", echo}, 80,
                   25, Environment(setup, "/bin/sh"));
  Settle(tmux.master, 600);
  const long tmuxRss = Field(TmuxServer(), "status", "VmRSS:");
  std::system("tmux -L qx-bench kill-server 2>/dev/null");
  Drain(tmux);
  std::printf("memory (VmRSS kB): qx host %ld, tmux server %ld; qx/tmux %.2f\n", hostRss, tmuxRss,
              static_cast<double>(hostRss) / static_cast<double>(tmuxRss));
  fs::remove_all(setup.directory);
  return 0;
}
