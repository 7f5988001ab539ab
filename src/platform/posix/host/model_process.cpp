#include "platform/posix/host/model_process.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/posix/host/plain_scroll.h"

namespace qx {
namespace {

// The frames on the socket: a type, the payload's length (4 bytes, little-endian), the payload.
constexpr std::size_t HeaderSize = 5;
constexpr char OutputFrame = 'o';  // the application's output
constexpr char ResizeFrame = 'r';  // rows and columns
constexpr char ScreenFrame = 's';  // a request for the screen: its serial
constexpr char DropFrame = 'd';    // forget the screen; the payload puts the modes back
constexpr char AnswerFrame = 'a';  // the serial and the snapshot
constexpr std::size_t OutputFrameLimit = std::size_t{64} * 1024;
// A model that ends sooner than this after its start ended quickly.
constexpr std::uint64_t RestartMilliseconds = 1000;
// The processor time the model may spend on one read of its socket.
constexpr int BatchSeconds = 2;
// What the model may use over what it had when it was started.
constexpr rlim_t MemoryBudget = rlim_t{512} << 20;
constexpr rlim_t ProcessorSeconds = 3600;

void AppendNumber(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t NumberAt(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

std::string Frame(char type, std::string_view payload) {
  std::string frame(1, type);
  AppendNumber(frame, static_cast<std::uint32_t>(payload.size()));
  frame += payload;
  return frame;
}

// The modes of the application's terminal follow its output in the host alone; what the model
// needs of them to know whether its screen is exact comes with the frames: a drop carries the
// clears of each screen so far, a request for the screen the screen in use, whether the
// scrolling region is the whole screen, and the clears by then.
struct ScreenRequest {
  std::uint32_t serial = 0;
  bool alternateScreen = false;
  bool wholeRegion = true;
  std::array<std::uint32_t, 2> clears{};
};
constexpr std::size_t ScreenRequestSize = 13;

std::string ScreenRequestPayload(std::uint32_t serial, const ModeTracker& tracker) {
  const ModelModes& modes = tracker.Modes();
  std::string payload;
  AppendNumber(payload, serial);
  const bool whole = modes.scrollTop == 0 && modes.scrollBottom == 0 && !modes.origin;
  payload += static_cast<char>((modes.alternateScreen ? 1 : 0) | (whole ? 2 : 0));
  AppendNumber(payload, tracker.Clears(false));
  AppendNumber(payload, tracker.Clears(true));
  return payload;
}

ScreenRequest ScreenRequestOf(std::string_view payload) {
  const auto flags = static_cast<unsigned char>(payload[4]);
  return {NumberAt(payload, 0),
          (flags & 1U) != 0,
          (flags & 2U) != 0,
          {NumberAt(payload, 5), NumberAt(payload, 9)}};
}

// What puts the application's modes into a model that starts afresh: the screen in use, the
// charsets, the region and the others the emulator reads output through.
std::string Prelude(const ModelModes& modes) {
  std::string prelude = modes.alternateScreen ? "\x1b[?1049h" : "";
  prelude += RestoreSequenceOf(modes, ModelPen{}, TerminalPosition{});
  return prelude;
}

// A drop: the clears so far, then the prelude.
std::string DropPayload(const ModeTracker& tracker) {
  std::string payload;
  AppendNumber(payload, tracker.Clears(false));
  AppendNumber(payload, tracker.Clears(true));
  payload += Prelude(tracker.Modes());
  return payload;
}

// --- The model's side ---

// The system calls the model makes: reading and writing its socket, asking whether more
// waits, memory, its processor-time alarm, and ending. Anything else ends the process.
std::vector<sock_filter> SeccompProgram() {
#if defined(__x86_64__)
  constexpr std::uint32_t Arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t Arch = AUDIT_ARCH_AARCH64;
#else
#error "the model's seccomp filter knows no system calls of this architecture"
#endif
  constexpr std::array<long, 16> Allowed = {
    SYS_read,
    SYS_write,
    SYS_ppoll,
    SYS_brk,
    SYS_munmap,
    SYS_mremap,
    SYS_madvise,
    SYS_setitimer,
    SYS_rt_sigreturn,
    SYS_exit,
    SYS_exit_group,
    SYS_clock_gettime,
    SYS_rt_sigprocmask,
    SYS_getpid,
    SYS_gettid,
#if defined(SYS_poll)
    SYS_poll,
#else
    SYS_ppoll,
#endif
  };
  const auto statement = [](std::uint16_t code, std::uint32_t k) {
    return sock_filter{code, 0, 0, k};
  };
  const auto jump = [](std::uint16_t code, std::uint32_t k, std::uint8_t yes, std::uint8_t no) {
    return sock_filter{code, yes, no, k};
  };
  std::vector<sock_filter> program;
  program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, Arch, 1, 0));
  program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (const long call : Allowed) {
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  // Memory, but never memory that runs.
  for (const long call : {SYS_mmap, SYS_mprotect}) {
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 3));
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])));
    program.push_back(jump(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 0, 1));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  return program;
}

// The address space in use now, in bytes; read before anything is closed.
rlim_t AddressSpace() {
  const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (statm < 0) return 0;
  std::array<char, 64> text{};
  const ssize_t got = ::read(statm, text.data(), text.size() - 1);
  ::close(statm);
  rlim_t pages = 0;
  for (ssize_t i = 0; i < got && text[static_cast<std::size_t>(i)] >= '0' &&
                      text[static_cast<std::size_t>(i)] <= '9';
       ++i) {
    pages = pages * 10 + static_cast<rlim_t>(text[static_cast<std::size_t>(i)] - '0');
  }
  return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Every descriptor of the host (its terminal, the pty, the socket of the resident copy) but
// the model's own socket is closed.
void CloseAllBut(int keep) {
  const auto last = static_cast<unsigned>(keep);
  const bool closed =
      (keep == 0 || ::close_range(0, last - 1, 0) == 0) && ::close_range(last + 1, ~0U, 0) == 0;
  if (closed) return;
  // A kernel without close_range: each one that may be open.
  rlimit open{};
  ::getrlimit(RLIMIT_NOFILE, &open);
  const rlim_t bound = std::min<rlim_t>(open.rlim_cur, rlim_t{1} << 20);
  for (rlim_t fd = 0; fd < bound; ++fd) {
    if (static_cast<int>(fd) != keep) ::close(static_cast<int>(fd));
  }
}

// Everything the model does not need is given up before it reads a byte of output: the
// host's descriptors, signals and session, the right to open, to gain privileges, and all
// but a few system calls. A step that fails ends it: it never runs with more rights.
void Confine(int fd) {
  const rlim_t memory = AddressSpace();
  if (::setsid() < 0) ::_exit(1);  // no signals from the user's terminal
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (int signal = 1; signal < NSIG; ++signal)
    std::signal(signal, SIG_DFL);
  ::sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  CloseAllBut(fd);
  const auto limit = [](int resource, rlim_t value) {
    const rlimit bound{value, value};
    if (::setrlimit(resource, &bound) != 0) ::_exit(1);
  };
  limit(RLIMIT_CORE, 0);
  limit(RLIMIT_NOFILE, 0);
  if (memory > 0) limit(RLIMIT_AS, memory + MemoryBudget);
  const rlimit processor{ProcessorSeconds, ProcessorSeconds + 5};
  if (::setrlimit(RLIMIT_CPU, &processor) != 0) ::_exit(1);
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(1);
  ::prctl(PR_SET_DUMPABLE, 0);
  std::vector<sock_filter> program = SeccompProgram();
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) ::_exit(1);
}

// One read's work, and each slice of output the emulator takes, may take at most BatchSeconds
// of processor time: an emulator that loops ends (SIGPROF) and is replaced, but a long run of
// output taken in at once is not taken for one.
void LimitBatch(bool on) {
  itimerval timer{};
  timer.it_value.tv_sec = on ? BatchSeconds : 0;
  ::setitimer(ITIMER_PROF, &timer, nullptr);
}

void LimitSlice() {
  LimitBatch(true);
}

std::unique_ptr<ScreenModel> LimitedModel(int rows, int columns) {
  auto model = std::make_unique<ScreenModel>(rows, columns);
  model->SetSliceHook(LimitSlice);
  return model;
}

// How long the output must pause before the model takes in what it kept. Each run taken in
// ends with a screen's worth of lines the emulator scrolls one by one (a cost that grows with
// the screen), and a flood on a busy machine pauses for some milliseconds often: taken in at
// each such pause, it would be taken in small runs. What is not taken in by then is taken in
// when the screen is asked for or the backlog is full.
constexpr int QuietMilliseconds = 100;

// Nothing comes for the time given.
bool QuietFor(int fd, int milliseconds) {
  pollfd in{fd, POLLIN, 0};
  return ::poll(&in, 1, milliseconds) == 0;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ::_exit(0);  // the host has gone
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// The model and what it knows of its own exactness: a screen it lost (output dropped, or a
// model started afresh) is known again once the application clears it whole, or once plain
// text has scrolled all of it away (from wherever the cursor was, twice the rows).
struct ModelSide {
  ModelSide(int rows, int columns)
      : model(LimitedModel(rows, columns)), rows_(rows), columns_(columns) {}

  void Handle(char type, std::string_view payload, int fd) {
    switch (type) {
      case OutputFrame:
        // The count matters only while a screen is lost, and starts afresh when one is.
        if (lost[0] || lost[1]) scroll.Feed(payload);
        model->Defer(payload);
        return;
      case ResizeFrame:
        if (payload.size() < 8) return;
        rows_ = static_cast<int>(NumberAt(payload, 0));
        columns_ = static_cast<int>(NumberAt(payload, 4));
        model->Resize(rows_, columns_);
        scroll.Reset();
        return;
      case DropFrame: {
        if (payload.size() < 8) return;
        model = LimitedModel(rows_, columns_);
        model->Feed(payload.substr(8));
        for (const std::size_t screen : {0, 1}) {
          lost[screen] = true;
          marks[screen] = NumberAt(payload, 4 * screen);
        }
        scroll.Reset();
        return;
      }
      case ScreenFrame: {
        if (payload.size() < ScreenRequestSize) return;
        model->CatchUp();
        const ScreenRequest request = ScreenRequestOf(payload);
        const std::size_t active = request.alternateScreen ? 1 : 0;
        const bool scrolledAway =
            request.wholeRegion && scroll.LineFeeds() > 2 * static_cast<std::size_t>(rows_);
        if (request.clears[active] != marks[active] || scrolledAway) lost[active] = false;
        std::string answer;
        AppendNumber(answer, request.serial);
        AppendSnapshot(answer, SnapshotOf(*model, !lost[active]));
        WriteAll(fd, Frame(AnswerFrame, answer));
        return;
      }
      default:
        return;
    }
  }

  std::unique_ptr<ScreenModel> model;
  PlainScroll scroll;
  std::array<bool, 2> lost{};
  std::array<std::uint32_t, 2> marks{};
  int rows_;
  int columns_;
};

}  // namespace

[[noreturn]] void RunModel(int fd, int rows, int columns) {
  Confine(fd);
  ModelSide side(rows, columns);
  std::string in;
  std::vector<char> buffer(OutputFrameLimit + HeaderSize);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) ::_exit(0);  // the host has gone
    LimitBatch(true);
    in.append(buffer.data(), static_cast<std::size_t>(got));
    std::size_t at = 0;
    while (in.size() - at >= HeaderSize) {
      const std::size_t length = NumberAt(in, at + 1);
      if (in.size() - at - HeaderSize < length) break;
      side.Handle(in[at], std::string_view(in).substr(at + HeaderSize, length), fd);
      at += HeaderSize + length;
    }
    in.erase(0, at);
    // The model takes in what it kept once the output pauses, not at each gap of a flood: the
    // longer the run it takes at once, the more of it a later screen covers and is skipped.
    if (side.model->Behind() > 0 && QuietFor(fd, QuietMilliseconds)) side.model->CatchUp();
    LimitBatch(false);
  }
}

// --- The host's side ---

ModelProcess::~ModelProcess() {
  Stop();
}

void ModelProcess::Start(int rows, int columns) {
  // The sizes the model keeps.
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  started_ = clock_.Milliseconds();
  std::array<int, 2> ends{};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) return;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    RunModel(ends[1], rows_, columns_);
  }
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return;
  }
  pid_ = child;
  fd_ = ends[0];
  const int flags = ::fcntl(fd_, F_GETFL);
  ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

void ModelProcess::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (fd_ >= 0) ::close(fd_);
  pid_ = -1;
  fd_ = -1;
  queue_.clear();
  written_ = 0;
  queued_ = 0;
  full_ = false;
}

// The new model has a blank screen in the application's modes, and knows it lost the screen.
void ModelProcess::Replace() {
  Stop();
  // One that cannot live at all is not started again and again: after a few quick ends, a
  // new one waits for output a while later.
  const bool quick = clock_.Milliseconds() < started_ + RestartMilliseconds;
  quickEnds_ = quick ? quickEnds_ + 1 : 0;
  if (quick && quickEnds_ > 3) return;
  Start(rows_, columns_);
  if (fd_ >= 0) Queue(DropFrame, DropPayload(modes_));
}

void ModelProcess::Queue(char type, std::string_view payload) {
  if (queue_.empty()) {
    progress_ = clock_.Milliseconds();
    sendAt_ = progress_ + HoldMilliseconds;
  }
  queued_ += HeaderSize + payload.size();
  // Output joins the output before it that has not begun to go.
  if (type == OutputFrame && !queue_.empty() && (queue_.size() > 1 || written_ == 0) &&
      queue_.back()[0] == OutputFrame &&
      queue_.back().size() + payload.size() <= HeaderSize + OutputFrameLimit) {
    std::string& last = queue_.back();
    last += payload;
    const std::string length = [&] {
      std::string bytes;
      AppendNumber(bytes, static_cast<std::uint32_t>(last.size() - HeaderSize));
      return bytes;
    }();
    last.replace(1, 4, length);
    return;
  }
  queue_.push_back(Frame(type, payload));
}

void ModelProcess::Output(std::string_view bytes) {
  if (fd_ < 0) Replace();
  if (fd_ >= 0 && queued_ + bytes.size() > QueueLimit) {
    // Far behind: what waits is dropped (but the frame begun), and the model starts again
    // from these bytes, knowing the screen again at the application's next full redraw.
    if (written_ > 0) {
      queue_.resize(1);
      queued_ = queue_.front().size() - written_;
    } else {
      queue_.clear();
      queued_ = 0;
    }
    Queue(DropFrame, DropPayload(modes_));
  }
  modes_.Feed(bytes);
  if (fd_ < 0) return;
  for (std::size_t at = 0; at < bytes.size(); at += OutputFrameLimit)
    Queue(OutputFrame, bytes.substr(at, OutputFrameLimit));
  Pump();
}

void ModelProcess::Draw(std::string_view bytes) {
  if (fd_ < 0) return;
  for (std::size_t at = 0; at < bytes.size(); at += OutputFrameLimit)
    Queue(OutputFrame, bytes.substr(at, OutputFrameLimit));
  Flush();
}

void ModelProcess::Resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  if (fd_ < 0) return;
  std::string payload;
  AppendNumber(payload, static_cast<std::uint32_t>(rows_));
  AppendNumber(payload, static_cast<std::uint32_t>(columns_));
  Queue(ResizeFrame, payload);
  Flush();
}

void ModelProcess::Pump() {
  if (full_ || queued_ >= SendBytes || clock_.Milliseconds() >= sendAt_) Flush();
}

void ModelProcess::Flush() {
  while (!queue_.empty() && fd_ >= 0) {
    const std::string& frame = queue_.front();
    const ssize_t put =
        ::send(fd_, frame.data() + written_, frame.size() - written_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0 && errno == EINTR) continue;
    full_ = put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (full_) return;
    if (put <= 0) {
      Replace();  // the model has gone
      return;
    }
    progress_ = clock_.Milliseconds();
    written_ += static_cast<std::size_t>(put);
    queued_ -= static_cast<std::size_t>(put);
    if (written_ == frame.size()) {
      queue_.pop_front();
      written_ = 0;
    }
  }
}

std::optional<std::uint64_t> ModelProcess::Deadline() const {
  if (queue_.empty() || fd_ < 0) return std::nullopt;
  const std::uint64_t stalled = progress_ + StallMilliseconds;
  return full_ ? stalled : std::min(stalled, sendAt_);
}

void ModelProcess::CheckStalled() {
  if (!queue_.empty() && fd_ >= 0 && clock_.Milliseconds() >= progress_ + StallMilliseconds) {
    Replace();
  }
}

void ModelProcess::Reap() {
  if (pid_ <= 0) return;
  pid_t done = 0;
  do {
    done = ::waitpid(pid_, nullptr, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return;
  pid_ = -1;
  Replace();
}

namespace {

// The answer to the request of the serial once it has come whole; stale answers are passed
// over. bad: the bytes are no answer.
std::optional<ScreenSnapshot> TakeAnswer(std::string& bytes, std::uint32_t serial, int rows,
                                         int columns, bool& bad) {
  const std::size_t largest =
      64 + static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * (MaxCellText + 64);
  while (bytes.size() >= HeaderSize) {
    const std::size_t length = NumberAt(bytes, 1);
    if (bytes[0] != AnswerFrame || length < 4 || length > largest) {
      bad = true;
      return std::nullopt;
    }
    if (bytes.size() < HeaderSize + length) return std::nullopt;
    const std::string_view payload = std::string_view(bytes).substr(HeaderSize, length);
    if (NumberAt(payload, 0) == serial) {
      std::optional<ScreenSnapshot> snapshot = ReadSnapshot(payload.substr(4), rows, columns);
      bad = !snapshot;
      return snapshot;
    }
    bytes.erase(0, HeaderSize + length);
  }
  return std::nullopt;
}

}  // namespace

ScreenSnapshot ModelProcess::Screen(SignalSet& signals) {
  Reap();
  if (fd_ < 0) Replace();
  const int fd = fd_;
  if (fd < 0 || !waiter_.AddSource(fd)) return BlankSnapshot(rows_, columns_);
  Queue(ScreenFrame, ScreenRequestPayload(++serial_, modes_));
  Flush();
  const std::uint64_t deadline = clock_.Milliseconds() + AnswerMilliseconds;
  std::string answer;
  std::optional<ScreenSnapshot> got;
  bool bad = false;
  while (!got && !bad && fd_ == fd && clock_.Milliseconds() < deadline) {
    waiter_.SetWriteWatch(WriteWatch());
    const WaitResult result = waiter_.Wait(deadline);
    signals.Merge(result.signals);
    Flush();
    if (fd_ != fd || !result.Ready(fd)) continue;
    std::array<char, 65536> bytes{};
    const ssize_t n = ::recv(fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;  // the model has gone
    answer.append(bytes.data(), static_cast<std::size_t>(n));
    got = TakeAnswer(answer, serial_, rows_, columns_, bad);
  }
  waiter_.RemoveSource(fd);
  waiter_.SetWriteWatch(-1);
  if (!got) {
    // Died, stopped answering or answered nonsense.
    if (fd_ == fd) Replace();
    return BlankSnapshot(rows_, columns_);
  }
  return got->exact ? std::move(*got) : BlankSnapshot(rows_, columns_);
}

}  // namespace qx
