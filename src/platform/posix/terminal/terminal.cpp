#include "platform/posix/terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/posix/event_waiter.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal/output_relay.h"

namespace qx {

// xterm's Meta-sends-Escape (1036) is saved on the way in and put back as it was on the way
// out (XTSAVE, XTRESTORE); terminals without it ignore both.
const std::string_view TerminalRestoreSequence =
    "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1000l\x1b[?2004l\x1b>"
    "\x1b[?1036r"
    "\x1b[?1049l";
// A host never took the other screen nor saved a mode: leaving a screen it is not on would put
// the cursor back where some program of the application saved it when it took that screen.
constexpr std::string_view HostRestoreSequence =
    "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1000l\x1b[?2004l\x1b>";

namespace {

// Button and any-motion tracking; of the encodings the last one a terminal knows wins, so SGR
// where there is SGR, else urxvt's, else the plain bytes.
constexpr std::string_view MouseOnSequence = "\x1b[?1000h\x1b[?1003h\x1b[?1015h\x1b[?1006h";
constexpr std::string_view MouseOffSequence = "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1000l";

// Alt keys as Esc and the key (xterm would send them as 8-bit characters).
constexpr std::string_view EnterSequence =
    "\x1b[?1049h\x1b[?1036s\x1b[?1036h\x1b=\x1b[?2004h\x1b[?25l\x1b[0m\x1b[2J";

// The state the signal handlers need; set while the terminal is taken over.
struct SavedTerminal {
  termios modes{};
  bool hosted = false;
  int inputFd = -1;
  int outputFd = 1;
};
SavedTerminal saved;
std::atomic<bool> taken{false};

// How long a way out waits for a full terminal to take the restore sequence: it cannot wait
// in the event waiter from a signal handler, and must not hang there.
constexpr int RestoreRoomMilliseconds = 500;

// The way out of the session the terminal was taken for.
std::string_view RestoreSequence() {
  return saved.hosted ? HostRestoreSequence : TerminalRestoreSequence;
}

// Only async-signal-safe calls: write, poll and tcsetattr.
void WriteRestoreSequence() {
  const std::string_view sequence = RestoreSequence();
  std::size_t done = 0;
  while (done < sequence.size()) {
    const ssize_t put = ::write(saved.outputFd, sequence.data() + done, sequence.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Left non-blocking by another program, and full.
      pollfd room{saved.outputFd, POLLOUT, 0};
      if (::poll(&room, 1, RestoreRoomMilliseconds) > 0 && (room.revents & POLLOUT) != 0) continue;
      break;
    }
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
}

void RestoreModes() {
  ::tcsetattr(saved.inputFd, TCSAFLUSH, &saved.modes);
}

void RestoreNow() {
  if (!taken.exchange(false)) return;
  WriteRestoreSequence();
  RestoreModes();
}

void RestoreAtExit() {
  RestoreNow();
}

// Raw mode from the user's own modes: every byte at once, reads that never wait.
termios RawModes() {
  termios modes = saved.modes;
  ::cfmakeraw(&modes);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return modes;
}

void InstallRestore() {
  static const bool installed = [] {
    SetSignalRestore(RestoreNow);
    std::atexit(RestoreAtExit);
    return true;
  }();
  (void)installed;
}

}  // namespace

Terminal::Terminal(EventWaiter& waiter) : waiter_(waiter) {
  if (::isatty(0) != 0 && ::isatty(1) != 0) {
    inputFd_ = 0;
    outputFd_ = 1;
  }
}

Terminal::Terminal(EventWaiter& waiter, int inputFd, int outputFd)
    : waiter_(waiter), inputFd_(inputFd), outputFd_(outputFd) {}

// The way out of a running program: the sequence waits for the terminal in the waiter like any
// other write (a signal that ends the process meanwhile gives the terminal back from its
// handler), then the user's modes.
void Terminal::WriteRestore() const {
  Settle();
  if (!taken.load()) return;
  WriteAll(waiter_, outputFd_, RestoreSequence());
  if (taken.exchange(false)) RestoreModes();
}

Terminal::~Terminal() {
  Leave();
}

// Raw mode and the screen modes Quexa draws with.
void Terminal::TakeModes() {
  const termios modes = RawModes();
  // A host must not throw away what the user typed for the application.
  ::tcsetattr(inputFd_, hosted_ ? TCSANOW : TCSAFLUSH, &modes);
  taken.store(true);
  state_ = TerminalState::Owned;
  Write(hosted_ ? std::string_view(popUpEnter_) : EnterSequence);
  if (mouseReporting_) Write(MouseOnSequence);
}

void Terminal::SetMouseReporting(bool on) {
  if (on == mouseReporting_) return;
  mouseReporting_ = on;
  if (Entered()) Write(on ? MouseOnSequence : MouseOffSequence);
}

// The user's modes kept for every way out, then raw mode; false when there is no terminal.
bool Terminal::TakeRaw() {
  termios modes{};
  if (::tcgetattr(inputFd_, &modes) != 0) return false;
  saved.modes = modes;
  saved.inputFd = inputFd_;
  saved.outputFd = outputFd_;
  saved.hosted = false;
  InstallRestore();
  const termios raw = RawModes();
  ::tcsetattr(inputFd_, TCSANOW, &raw);
  taken.store(true);
  return true;
}

void Terminal::Host() {
  if (inputFd_ < 0 || hosted_) return;
  hosted_ = TakeRaw();
  saved.hosted = hosted_;
  if (hosted_) {
    relay_ = std::make_unique<OutputRelay>(waiter_, outputFd_);
    if (!relay_->Works()) relay_.reset();
  }
}

void Terminal::SetPopUpSequences(std::string enter, std::string leave) {
  popUpEnter_ = std::move(enter);
  popUpLeave_ = std::move(leave);
}

std::string_view TerminalType() {
  const char* term = std::getenv("TERM");
  return term == nullptr ? std::string_view{} : std::string_view(term);
}

std::optional<TerminalPosition> TakeCursorReport(std::string& input) {
  for (std::size_t start = input.find("\x1b["); start != std::string::npos;
       start = input.find("\x1b[", start + 1)) {
    std::size_t at = start + 2;
    std::array<int, 2> numbers{};
    std::size_t count = 0;
    bool digits = false;
    for (; at < input.size() && count < 2; ++at) {
      const char c = input[at];
      if (c >= '0' && c <= '9') {
        numbers[count] = std::min(numbers[count] * 10 + (c - '0'), 9999);
        digits = true;
      } else if (c == ';' && count == 0 && digits) {
        ++count;
        digits = false;
      } else if (c == 'R' && count == 1 && digits) {
        input.erase(start, at + 1 - start);
        return TerminalPosition{std::max(numbers[1] - 1, 0), std::max(numbers[0] - 1, 0)};
      } else {
        break;
      }
    }
  }
  return std::nullopt;
}

// The question costs one round trip; a terminal that does not answer costs the wait.
void Terminal::AskForCursor() {
  constexpr int AnswerMilliseconds = 100;
  Write("\x1b[6n");
  std::array<char, 256> bytes{};
  for (int waited = 0; waited < AnswerMilliseconds && earlyInput_.size() < 4096;) {
    pollfd input{inputFd_, POLLIN, 0};
    constexpr int Step = 10;
    const int ready = ::poll(&input, 1, Step);
    // Quiet or interrupted: the wait stays bounded either way.
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
      waited += Step;
      continue;
    }
    const ssize_t got = ready > 0 ? ::read(inputFd_, bytes.data(), bytes.size()) : -1;
    if (got <= 0) return;
    earlyInput_.append(bytes.data(), static_cast<std::size_t>(got));
    cursorAtEnter_ = TakeCursorReport(earlyInput_);
    if (cursorAtEnter_) return;
  }
  cursorQuestionOpen_ = true;
}

void Terminal::Enter() {
  if (state_ != TerminalState::Outside || inputFd_ < 0) return;
  if (hosted_) {
    state_ = TerminalState::Owned;
    Write(popUpEnter_);
    if (mouseReporting_) Write(MouseOnSequence);
    return;
  }
  // Raw already for the cursor's answer, which must not be echoed.
  if (!TakeRaw()) return;
  AskForCursor();
  TakeModes();
}

void Terminal::Suspend() {
  if (hosted_ && state_ != TerminalState::Suspended) {
    // The application's modes go back with the user's own terminal modes.
    if (state_ == TerminalState::Owned) {
      if (mouseReporting_) Write(MouseOffSequence);
      Write(popUpLeave_);
    }
    suspendedOwned_ = state_ == TerminalState::Owned;
    Settle();
    ::tcsetattr(inputFd_, TCSANOW, &saved.modes);
    state_ = TerminalState::Suspended;
    return;
  }
  if (state_ != TerminalState::Owned) return;
  WriteRestore();
  state_ = TerminalState::Suspended;
}

void Terminal::Resume() {
  if (hosted_ && state_ == TerminalState::Suspended && !suspendedOwned_) {
    const termios raw = RawModes();
    ::tcsetattr(inputFd_, TCSANOW, &raw);
    state_ = TerminalState::Outside;
    return;
  }
  if (state_ == TerminalState::Outside) return;
  TakeModes();
}

void Terminal::Leave() {
  // A pop-up ends: the application's modes go back, and the host keeps the terminal raw.
  if (hosted_ && state_ == TerminalState::Owned) {
    state_ = TerminalState::Outside;
    // The viewer's reporting first, so that only the application's own modes come back.
    if (std::exchange(mouseReporting_, false)) Write(MouseOffSequence);
    Write(popUpLeave_);
    return;
  }
  mouseReporting_ = false;
  if (state_ == TerminalState::Outside && !hosted_) return;
  state_ = TerminalState::Outside;
  hosted_ = false;
  WriteRestore();
  relay_.reset();
}

void Terminal::Write(std::string_view bytes) const {
  Settle();
  if (transcript_ != nullptr) transcript_->Add(bytes);
  // A terminal that has gone takes nothing more; its hang-up ends the program where it waits.
  WriteAll(waiter_, outputFd_, bytes);
}

void Terminal::Pass(std::string_view bytes) {
  if (relay_ == nullptr) {
    Write(bytes);
    return;
  }
  relay_->Put(bytes);
}

void Terminal::Settle() const {
  if (relay_ != nullptr) relay_->Drain();
}

TerminalSize Terminal::Size() const {
  winsize size{};
  if (inputFd_ >= 0 && ::ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    return {size.ws_col, size.ws_row};
  }
  return {};
}

}  // namespace qx
