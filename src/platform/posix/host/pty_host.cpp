#include "platform/posix/host/pty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/cp437.h"
#include "platform/posix/host/copy_socket.h"

namespace qx {
namespace {

constexpr std::size_t OutputChunk = std::size_t{64} * 1024;
// How soon output waiting for the model is offered again while typed bytes hold the one
// watch for room to write.
constexpr std::uint64_t ModelRetryMilliseconds = 20;
// Typed bytes kept for an application that does not read them; beyond it the terminal is not
// read either, and the user's terminal holds back what comes.
constexpr std::size_t TypedLimit = std::size_t{1} << 20;
// How long a peer that connected is given for its request; it sends it at once.
constexpr std::uint64_t RequestMilliseconds = 250;
// Peers answered at one wake; more wait for the next.
constexpr int AnswersPerWake = 8;

std::uint32_t RgbOfIndex(std::uint8_t index) {
  if (index >= 232) {
    const std::uint32_t grey = 8U + 10U * (index - 232U);
    return (grey << 16) | (grey << 8) | grey;
  }
  static constexpr std::array<std::uint32_t, 6> Levels = {0, 95, 135, 175, 215, 255};
  const unsigned cube = index - 16U;
  return (Levels[cube / 36] << 16) | (Levels[(cube / 6) % 6] << 8) | Levels[cube % 6];
}

std::uint8_t NearestPcColor(std::uint32_t rgb) {
  std::uint8_t best = 0;
  long bestDistance = -1;
  for (std::uint8_t pc = 0; pc < 16; ++pc) {
    const std::uint32_t vga = VgaPalette[pc];
    long distance = 0;
    for (const int shift : {16, 8, 0}) {
      const long d =
          static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((vga >> shift) & 0xFF);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = pc;
      bestDistance = distance;
    }
  }
  return best;
}

std::uint8_t PcColor(const ModelColor& color, std::uint8_t fallback) {
  switch (color.kind) {
    case ModelColor::Kind::Default:
      return fallback;
    case ModelColor::Kind::Indexed:
      if (color.index < 16) {
        // The order table is its own inverse: it turns ANSI into PC as well.
        return static_cast<std::uint8_t>(AnsiOfPc[color.index & 7] | (color.index & 8));
      }
      return NearestPcColor(RgbOfIndex(color.index));
    case ModelColor::Kind::Rgb:
      return NearestPcColor(color.rgb);
  }
  return fallback;
}

// The application's cell as the engine sees it: the nearest code page 437 character and the
// nearest PC attribute.
Cell ApproximateCell(const ModelCell& cell) {
  std::uint8_t character = ' ';
  // Hidden text is no word to look up.
  if (!cell.text.empty() && !cell.pen.conceal) {
    std::size_t used = 0;
    const char32_t first = DecodeUtf8(cell.text, used);
    character = first == U' ' ? ' ' : UnicodeToCp437(first).value_or('?');
  }
  std::uint8_t foreground = PcColor(cell.pen.foreground, 7);
  std::uint8_t background = PcColor(cell.pen.background, 0);
  if (cell.pen.bold && foreground < 8) foreground = static_cast<std::uint8_t>(foreground + 8);
  if (cell.pen.reverse) std::swap(foreground, background);
  const auto attribute = static_cast<std::uint8_t>(((background & 7) << 4) | (foreground & 0x0F));
  return static_cast<Cell>((attribute << 8) | character);
}

// Output written while the terminal was in its cooked modes: each line feed also returned the
// cursor to the first column.
std::string AsCookedOutput(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (const char byte : bytes) {
    if (byte == '\n') out += '\r';
    out += byte;
  }
  return out;
}

void SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// In the child: the pty's slave side becomes its controlling terminal and standard files, the
// signals are as a fresh program expects them, and the shell replaces it: $SHELL, else (unset,
// not a full path, or not to be run) /bin/sh. What failed goes to the parent through failed.
[[noreturn]] void RunShell(const char* slavePath, const termios& modes, const winsize& size,
                           const std::string& copyValue, int failed) {
  const auto fail = [failed] {
    const int error = errno;
    [[maybe_unused]] const ssize_t put = ::write(failed, &error, sizeof(error));
    ::_exit(127);
  };
  ::setsid();
  const int slave = ::open(slavePath, O_RDWR);
  if (slave < 0) fail();
  ::ioctl(slave, TIOCSCTTY, 0);
  ::tcsetattr(slave, TCSANOW, &modes);
  ::ioctl(slave, TIOCSWINSZ, &size);
  for (int fd = 0; fd < 3; ++fd)
    ::dup2(slave, fd);
  if (slave > 2) ::close(slave);
  for (int signal = 1; signal < NSIG; ++signal)
    std::signal(signal, SIG_DFL);
  ::sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setenv(std::string(Host::CopyVariable).c_str(), copyValue.c_str(), 1);
  const char* shell = std::getenv("SHELL");
  for (const char* candidate : {shell, "/bin/sh"}) {
    if (candidate == nullptr || candidate[0] != '/') continue;
    const char* slash = std::strrchr(candidate, '/');
    ::execl(candidate, slash + 1, static_cast<char*>(nullptr));
  }
  fail();
  ::_exit(127);
}

}  // namespace

Underlay UnderlayOf(const ScreenModel& model) {
  return UnderlayOf(SnapshotOf(model));
}

Underlay UnderlayOf(const ScreenSnapshot& model) {
  Underlay underlay;
  underlay.columns = model.columns;
  underlay.rows = model.rows;
  const auto count =
      static_cast<std::size_t>(underlay.columns) * static_cast<std::size_t>(underlay.rows);
  underlay.image.reserve(count);
  underlay.cells.reserve(count);
  underlay.texts.reserve(count);
  underlay.clearsToEnd.resize(count);
  underlay.rowsDrawn.reserve(static_cast<std::size_t>(underlay.rows));
  std::vector<ModelCell> row(static_cast<std::size_t>(underlay.columns));
  for (int y = 0; y < underlay.rows; ++y) {
    for (int x = 0; x < underlay.columns; ++x) {
      ModelCell& cell = row[static_cast<std::size_t>(x)];
      cell = model.At(y, x);
      underlay.image.push_back(ApproximateCell(cell));
      std::string drawn;
      AppendCell(drawn, cell);
      underlay.cells.push_back(std::move(drawn));
      // A shadow over hidden text shows its cells blank.
      const bool hidden = cell.pen.conceal && !cell.text.empty();
      underlay.texts.push_back(
          hidden ? std::string(static_cast<std::size_t>(std::max(cell.width, 1)), ' ') : cell.text);
    }
    underlay.rowsDrawn.emplace_back();
    AppendRow(underlay.rowsDrawn.back(), row);
    // The cleared end of the row, from its last written cell.
    for (int x = underlay.columns - 1; x >= 0; --x) {
      const ModelCell& cell = row[static_cast<std::size_t>(x)];
      if (!cell.erased || !(cell.pen == row.back().pen)) break;
      std::string clear;
      ScreenModel::AppendPen(clear, cell.pen);
      clear += "\x1b[K";
      underlay
          .clearsToEnd[static_cast<std::size_t>(y) * static_cast<std::size_t>(underlay.columns) +
                       static_cast<std::size_t>(x)] = std::move(clear);
    }
  }
  return underlay;
}

PtyHost::PtyHost(Terminal& terminal, PosixVideo& video, PosixKeyboard& keyboard, Clock& clock,
                 EventWaiter& waiter, Transcript& transcript)
    : terminal_(terminal),
      video_(video),
      keyboard_(keyboard),
      clock_(clock),
      waiter_(waiter),
      transcript_(transcript),
      watch_(KeypadFamilyOf(TerminalType())),
      model_(waiter, clock) {}

PtyHost::~PtyHost() {
  CloseRendezvous();
  for (const int fd : inner_)
    ::close(fd);
  // The copy this one was started inside has its hooks back.
  if (outer_ >= 0) ::close(outer_);
  if (master_ >= 0) ::close(master_);
}

void PtyHost::CloseRendezvous() {
  RemoveOnEveryEnd({});
  if (!rendezvousPath_.empty()) ::unlink(rendezvousPath_.c_str());
  rendezvousPath_.clear();
  if (rendezvous_ >= 0) ::close(rendezvous_);
  rendezvous_ = -1;
}

bool PtyHost::OpenRendezvous(std::string_view directory) {
  rendezvousPath_ = std::string(directory) + "quexa-" + std::to_string(::getpid()) + ".socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (rendezvousPath_.size() >= sizeof(address.sun_path)) {
    rendezvousPath_.clear();
    return false;
  }
  std::memcpy(address.sun_path, rendezvousPath_.data(), rendezvousPath_.size());
  rendezvous_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (rendezvous_ < 0) {
    rendezvousPath_.clear();
    return false;
  }
  // A name left by a copy of this process number that died; never followed if a link.
  ::unlink(rendezvousPath_.c_str());
  const mode_t mask = ::umask(0177);
  const bool bound =
      ::bind(rendezvous_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::umask(mask);
  if (!bound || ::listen(rendezvous_, 4) != 0) {
    ::close(rendezvous_);
    rendezvous_ = -1;
    rendezvousPath_.clear();
    return false;
  }
  // Removed on every way out, a signal's or a crash's too.
  RemoveOnEveryEnd(rendezvousPath_);
  return true;
}

// A later start asks; only a process of the same user is answered.
void PtyHost::AnswerRendezvous(const HostHooks& hooks) {
  for (int answered = 0; answered < AnswersPerWake && rendezvous_ >= 0; ++answered) {
    const int peer = ::accept4(rendezvous_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) return;
    if (!AnswerPeer(peer, hooks)) ::close(peer);
  }
}

bool PtyHost::AnswerPeer(int peer, const HostHooks& hooks) {
  if (!PeerIsThisUser(peer)) return false;
  // Nothing but the peer wakes this short wait: typed keys and output wait for the loop.
  waiter_.SetTerminal(-1);
  waiter_.SetWriteWatch(-1);
  CopyRecord got{};
  const std::size_t have =
      ReadFromPeer(waiter_, clock_, peer, got, false, clock_.Milliseconds() + RequestMilliseconds,
                   &deferredSignals_);
  const std::optional<CopyRequest> request = ReadRequest(std::span(got).first(have));
  if (!request) return false;
  bool done = true;
  if (*request == CopyRequest::Unload) done = hooks.unloadAsked && hooks.unloadAsked();
  if (*request == CopyRequest::Register) done = inner_.size() < InnerCopyLimit;
  const CopyRecord answer = AnswerRecord(signature_, *request, done);
  // An asker that has gone by now hears nothing, and nothing is done for it.
  const bool heard = ::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL) ==
                     static_cast<ssize_t>(answer.size());
  if (!heard || !done) return false;
  if (*request == CopyRequest::Unload) Unload(false);
  if (*request != CopyRequest::Register) return false;
  inner_.push_back(peer);
  return true;
}

std::array<std::uint8_t, 6> PtyHost::AskResidentCopy() {
  const char* path = std::getenv(std::string(CopyVariable).c_str());
  if (path == nullptr) return {};
  const std::optional<CopyAnswer> answer = AskCopy(waiter_, clock_, path, CopyRequest::Signature);
  return answer ? answer->signature : CopySignature{};
}

UnloadAnswer PtyHost::AskUnload() {
  const char* path = std::getenv(std::string(CopyVariable).c_str());
  if (path == nullptr) return UnloadAnswer::NoCopy;
  const int fd = ConnectToCopy(path);
  if (fd < 0) return UnloadAnswer::NoCopy;
  // A copy that answers no record, or none in time, has not unloaded.
  const std::optional<CopyAnswer> answer = AskOn(waiter_, clock_, fd, CopyRequest::Unload);
  ::close(fd);
  return answer && answer->done ? UnloadAnswer::Unloaded : UnloadAnswer::Refused;
}

bool PtyHost::HooksTakenOver() {
  std::erase_if(inner_, [](int fd) {
    // A registered copy sends nothing more: its connection readable or hung up is its end,
    // whether it ended on its own or was killed.
    pollfd link{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&link, 1, 0) == 0) return false;
    ::close(fd);
    return true;
  });
  return !inner_.empty();
}

void PtyHost::Unload(bool afterPopUp) {
  if (unloaded_) return;
  unloaded_ = true;
  if (rendezvous_ >= 0) waiter_.RemoveSource(rendezvous_);
  CloseRendezvous();
  for (const int fd : inner_)
    ::close(fd);
  inner_.clear();
  if (outer_ >= 0) ::close(outer_);
  outer_ = -1;
  model_.Stop();
  ticksWanted_ = false;
  // Bytes held as the possible start of a key go on as typed.
  typed_ += watch_.Expire(std::numeric_limits<std::uint64_t>::max());
  if (afterPopUp) {
    terminal_.Write("\x1b[" + std::to_string(terminal_.Size().rows) + ";1H");
    typed_ += " \r";
  }
  FlushTyped();
}

bool PtyHost::Start(const std::vector<std::string>& directories,
                    std::array<std::uint8_t, 6> signature, std::string& error) {
  signature_ = signature;
  termios modes{};
  if (!terminal_.IsTerminal() || ::tcgetattr(terminal_.InputFd(), &modes) != 0) {
    error = "standard input and output are not a terminal";
    return false;
  }
  const TerminalSize size = terminal_.Size();
  const winsize window{static_cast<unsigned short>(size.rows),
                       static_cast<unsigned short>(size.columns), 0, 0};
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  const char* slave = ::ptsname(master_);
  if (slave == nullptr) {
    error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  const std::string slavePath = slave;
  slavePath_ = slavePath;
  for (const std::string& directory : directories) {
    if (OpenRendezvous(directory)) break;
  }
  // Started inside another copy: it lets its hot key pass to this one and keeps from
  // unloading while this one's registration (its connection) lasts.
  if (const char* outer = std::getenv(std::string(CopyVariable).c_str())) {
    AskCopy(waiter_, clock_, outer, CopyRequest::Register, &outer_);
  }
  // Closed by a successful exec; a failure's errno comes through it.
  std::array<int, 2> failure{};
  if (::pipe2(failure.data(), O_CLOEXEC) != 0) {
    error = std::string("cannot start the shell: ") + std::strerror(errno);
    return false;
  }
  shell_ = ::fork();
  if (shell_ == 0) RunShell(slavePath.c_str(), modes, window, rendezvousPath_, failure[1]);
  ::close(failure[1]);
  int childError = errno;
  ssize_t got = shell_ < 0 ? 1 : 0;
  if (shell_ > 0) {
    do {
      got = ::read(failure[0], &childError, sizeof(childError));
    } while (got < 0 && errno == EINTR);
  }
  ::close(failure[0]);
  if (got != 0) {
    if (shell_ > 0) ::waitpid(shell_, nullptr, 0);
    shell_ = -1;
    error = std::string("cannot start the shell: ") + std::strerror(childError);
    return false;
  }
  SetNonBlocking(master_);
  applicationSize_ = size;
  model_.Start(size.rows, size.columns);
  // The screen as the program left it; from now on everything on it comes from the application.
  transcript_.recording = false;
  if (transcript_.complete) model_.Output(AsCookedOutput(transcript_.bytes));
  transcript_.bytes.clear();
  ForwardTerminatingSignals(shell_);
  terminal_.Host();
  // The terminal's late answer to the start's cursor question is not the application's.
  if (terminal_.TakeUnansweredCursorQuestion()) watch_.ExpectCursorReport(clock_.Milliseconds());
  return true;
}

bool PtyHost::PassOutput() {
  // Left uninitialised: a read of a few bytes does not clear the whole chunk.
  std::array<char, OutputChunk> bytes;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  const ssize_t got = ::read(master_, bytes.data(), bytes.size());
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  // EIO: every process of the application has closed the pty; the session is over.
  if (got <= 0) return false;
  const std::string_view output(bytes.data(), static_cast<std::size_t>(got));
  // The user's terminal first: the model never is what the user waits for.
  terminal_.Pass(output);
  if (!unloaded_) model_.Output(output);
  return true;
}

void PtyHost::FlushTyped() {
  while (!typed_.empty()) {
    const ssize_t put = ::write(master_, typed_.data(), typed_.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // the application reads slower than the user types: later
    typed_.erase(0, static_cast<std::size_t>(put));
  }
}

void PtyHost::Type(std::string_view bytes, const HostHooks& hooks) {
  std::string input(bytes);
  while (!input.empty()) {
    if (unloaded_) {
      typed_ += input;
      FlushTyped();
      return;
    }
    watch_.SetApplicationMouse(model_.Modes().mouse);
    TypedKeyWatch::Result result = watch_.Feed(input, clock_.Milliseconds(), hooks.takesKey);
    typed_ += result.forward;
    FlushTyped();
    if (!result.taken) return;
    // What was typed after the key belongs to whatever the key starts (a pop-up reads it);
    // what the pop-up did not take goes on to the application.
    terminal_.KeepInput(result.rest);
    hooks.keyPressed(result.key.makeCode, result.key.shifts);
    input = terminal_.TakeEarlyInput();
  }
}

void PtyHost::ReadTyped(const HostHooks& hooks) {
  std::array<char, 4096> bytes{};
  const ssize_t got = ::read(terminal_.InputFd(), bytes.data(), bytes.size());
  if (got == 0) EndProcess(SIGHUP);  // the user's terminal has gone: so has the session
  if (got > 0) Type({bytes.data(), static_cast<std::size_t>(got)}, hooks);
}

void PtyHost::FitApplication() {
  const TerminalSize size = terminal_.Size();
  if (size.rows == applicationSize_.rows && size.columns == applicationSize_.columns) return;
  applicationSize_ = size;
  const winsize window{static_cast<unsigned short>(size.rows),
                       static_cast<unsigned short>(size.columns), 0, 0};
  model_.Resize(size.rows, size.columns);
  // The application hears of it from its terminal, as it would without the host.
  ::ioctl(master_, TIOCSWINSZ, &window);
}

void PtyHost::ReapShell(bool wait) {
  if (shellEnded_ || shell_ <= 0) return;
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(shell_, &status, wait ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != shell_) return;
  shellEnded_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ForwardTerminatingSignals(0);
}

void PtyHost::OnSignals(SignalSet signals) {
  signals.Merge(std::exchange(deferredSignals_, {}));
  if (signals.Has(SignalEvent::Stop)) {
    terminal_.Suspend();
    StopProcess();
    terminal_.Resume();
  }
  if (signals.Has(SignalEvent::Resize)) FitApplication();
  if (signals.Has(SignalEvent::Child)) {
    // Each child is asked for by its own number: the model's end is not the shell's.
    ReapShell(false);
    model_.Reap();
  }
}

std::optional<std::uint64_t> PtyHost::NextDeadline() const {
  std::optional<std::uint64_t> deadline;
  const auto earliest = [&](std::uint64_t due) {
    deadline = deadline ? std::min(*deadline, due) : due;
  };
  // Signals that came to a wait of its own are acted on at once.
  if (!deferredSignals_.Empty()) earliest(clock_.Milliseconds());
  if (watch_.Deadline() != 0) earliest(watch_.Deadline());
  if (ticksWanted_) earliest(nextTick_);
  if (const auto stalled = model_.Deadline()) earliest(*stalled);
  if (!typed_.empty() && model_.WriteWatch() >= 0) {
    earliest(clock_.Milliseconds() + ModelRetryMilliseconds);
  }
  return deadline;
}

int PtyHost::Run(const HostHooks& hooks) {
  waiter_.SetTerminal(terminal_.InputFd());
  waiter_.AddSource(master_);
  if (rendezvous_ >= 0) waiter_.AddSource(rendezvous_);
  for (;;) {
    waiter_.SetTerminal(typed_.size() < TypedLimit ? terminal_.InputFd() : -1);
    // Typed bytes the application has not taken go on when it has room for them, and output
    // waiting for the model when nothing is typed.
    waiter_.SetWriteWatch(typed_.empty() ? model_.WriteWatch() : master_);
    const WaitResult result = waiter_.Wait(NextDeadline());
    model_.Pump();
    model_.CheckStalled();
    OnSignals(result.signals);
    if (result.terminalGone) EndProcess(SIGHUP);
    if (result.Ready(master_) && !PassOutput()) break;
    if (rendezvous_ >= 0 && result.Ready(rendezvous_)) AnswerRendezvous(hooks);
    if (result.terminalReadable) ReadTyped(hooks);
    typed_ += watch_.Expire(clock_.Milliseconds());
    FlushTyped();
    if (ticksWanted_ && clock_.Milliseconds() >= nextTick_) {
      nextTick_ = clock_.Milliseconds() + TickMilliseconds;
      hooks.tick();
    }
    // The shell has ended but something of it still holds the pty: what it wrote is passed
    // on, and the session ends with the shell.
    if (shellEnded_ && !ApplicationBusy()) break;
  }
  waiter_.RemoveSource(master_);
  waiter_.SetWriteWatch(-1);
  if (rendezvous_ >= 0) waiter_.RemoveSource(rendezvous_);
  ReapShell(true);
  return status_;
}

bool PtyHost::ApplicationBusy() {
  pollfd output{master_, POLLIN, 0};
  return ::poll(&output, 1, 0) > 0 && (output.revents & POLLIN) != 0;
}

void PtyHost::RunApplicationOneTick() {
  // The typed keys wait in the terminal; the application's output goes on meanwhile.
  waiter_.SetTerminal(-1);
  waiter_.SetWriteWatch(-1);
  waiter_.AddSource(master_);
  const std::uint64_t until = clock_.Milliseconds() + TickMilliseconds;
  while (clock_.Milliseconds() < until) {
    const WaitResult result = waiter_.Wait(until);
    // The hot key was pressed: this is the pop-up's wait already.
    EndOnTerminatingSignal(result.signals);
    deferredSignals_.Merge(result.signals);
    if (result.Ready(master_) && !PassOutput()) break;
  }
  waiter_.SetTerminal(terminal_.InputFd());
}

bool PtyHost::ShellIsActive() {
  return ::tcgetpgrp(master_) == shell_;
}

void PtyHost::WantTicks(bool wanted) {
  wanted = wanted && !unloaded_;
  if (wanted && !ticksWanted_) nextTick_ = clock_.Milliseconds() + TickMilliseconds;
  ticksWanted_ = wanted;
}

void PtyHost::TakeScreen() {
  // The application's output is not read while the pop-up runs, nor typing given to it: it is
  // frozen.
  waiter_.RemoveSource(master_);
  waiter_.SetWriteWatch(-1);
  if (rendezvous_ >= 0) waiter_.RemoveSource(rendezvous_);
  // Keys typed meanwhile wait in the terminal for the pop-up.
  waiter_.SetTerminal(-1);
  const ScreenSnapshot screen = model_.Screen(deferredSignals_);
  waiter_.SetTerminal(terminal_.InputFd());
  // A model that lost the screen gives a blank one: the pop-up draws over it, and the
  // application draws its screen again afterwards.
  screenLost_ = !screen.exact;
  popUpRestore_ = RestoreSequenceOf(model_.Modes(), screen.pen, screen.cursor);
  terminal_.SetPopUpSequences(std::string(ScreenModel::NeutralSequence()), popUpRestore_);
  video_.BeginOverlay(UnderlayOf(screen), screen.cursor, TallestPopUp);
  keyboard_.DiscardKeys();
  terminal_.Enter();
}

void PtyHost::GiveScreenBack(bool keepImage) {
  video_.Present();
  if (keepImage) {
    // The window stays as if the application had drawn it.
    std::string drawn(ScreenModel::NeutralSequence());
    drawn += video_.OverlayCells();
    drawn += popUpRestore_;
    model_.Draw(drawn);
  }
  terminal_.Leave();
  video_.EndOverlay();
  // Text given to the clipboard in the pop-up goes to the user's terminal, never to the
  // application's.
  if (const std::string clipboard = video_.TakeClipboard(); !clipboard.empty()) {
    terminal_.Write(clipboard);
  }
  if (std::exchange(screenLost_, false)) {
    // The application is asked to draw its screen again, as after a new size.
    const pid_t foreground = ::tcgetpgrp(master_);
    if (foreground > 0) ::killpg(foreground, SIGWINCH);
  }
  waiter_.AddSource(master_);
  if (rendezvous_ >= 0) waiter_.AddSource(rendezvous_);
  // The screen may have a new size by now, and the shell may have ended: the signals that told
  // of it came to the pop-up's waits.
  FitApplication();
  ReapShell(false);
  model_.Reap();
}

namespace {

// Home as the terminal the application was told of sends it: the VT220 form in screen, tmux
// and the Linux console, rxvt's own, else xterm's, which application cursor mode changes.
std::string_view HomeBytes(const ModelModes& modes, std::string_view term) {
  if (term.starts_with("screen") || term.starts_with("tmux") || term.starts_with("linux")) {
    return "\x1b[1~";
  }
  if (term.starts_with("rxvt")) return "\x1b[7~";
  return modes.cursorKeys ? "\x1bOH" : "\x1b[H";
}

}  // namespace

std::string KeyBytes(std::uint16_t key, const ModelModes& modes, std::string_view term,
                     CodePage page) {
  constexpr std::uint8_t HomeScan = 0x47;
  constexpr std::uint8_t F10Scan = 0x44;
  constexpr char CarriageReturn = '\r';
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  const auto scan = static_cast<std::uint8_t>(key >> 8);
  if (character == CarriageReturn) return std::string(1, CarriageReturn);
  if (character == 0) {
    if (scan == HomeScan) return std::string(HomeBytes(modes, term));
    if (scan == F10Scan) return "\x1b[21~";
    return {};
  }
  if (character < 0x20) return " ";
  if (character < 0x7F) return std::string(1, static_cast<char>(character));
  std::string bytes;
  AppendUtf8(bytes, ToUnicode(page, character));
  return bytes;
}

bool PtyHost::InputWaiting() {
  // Typed bytes not yet written to the pty, or held while they may start the hot key.
  if (!typed_.empty() || watch_.Deadline() != 0) return true;
  // What waits in the pty for the application to read: asked on a descriptor of its own side,
  // open only for the question (a descriptor kept open would hide the application's end).
  const int slave = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return false;
  int waiting = 0;
  const bool asked = ::ioctl(slave, FIONREAD, &waiting) == 0;
  ::close(slave);
  return asked && waiting > 0;
}

bool PtyHost::TakesPastedText() {
  return model_.Modes().bracketedPaste;
}

void PtyHost::TypeKeys(std::span<const std::uint16_t> keys, bool asPaste, CodePage page) {
  const ModelModes& modes = model_.Modes();
  std::string bytes;
  if (asPaste) bytes += "\x1b[200~";
  for (const std::uint16_t key : keys)
    bytes += KeyBytes(key, modes, TerminalType(), page);
  if (asPaste) bytes += "\x1b[201~";
  // Behind what the user typed before, through the same way to the application.
  typed_ += bytes;
  FlushTyped();
}

void PtyHost::ShowMessage(std::string_view text) {
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') bytes += "\r\n";
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) bytes += c;
  }
  // As if the application wrote it: the model shows what the terminal shows.
  terminal_.Write(bytes);
  model_.Output(bytes);
}

}  // namespace qx
