// The user's terminal while Quexa owns it: raw input, the alternate screen, bracketed paste,
// and the promise to give it back as it was on every way out, signals and crashes included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qx {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

// A place on the terminal, 0-based.
struct TerminalPosition {
  int column = 0;
  int row = 0;
};

// Outside: the terminal is the user's. Owned: Quexa draws in it and reads its keys.
// Suspended: given back for a while (the process stopped), to be owned again on Resume.
enum class TerminalState : std::uint8_t { Outside, Owned, Suspended };

class Terminal {
 public:
  // Uses the controlling terminal on standard input and output when there is one.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool IsTerminal() const { return inputFd_ >= 0; }
  int InputFd() const { return inputFd_; }

  // Takes the terminal over: raw mode, the alternate screen, keypad and paste modes. Before
  // the alternate screen, the terminal is asked where its cursor is.
  void Enter();
  // Where the cursor was when the terminal was taken; nothing when it did not say in time.
  std::optional<TerminalPosition> CursorAtEnter() const { return cursorAtEnter_; }
  // Input that came with the cursor's report, for the keyboard to take first.
  std::string TakeEarlyInput() { return std::exchange(earlyInput_, {}); }
  bool HasEarlyInput() const { return !earlyInput_.empty(); }
  // Gives it back as it was, to be taken again by Resume.
  void Suspend();
  // Takes it again after Suspend, or after someone else changed its modes meanwhile.
  void Resume();
  // Gives it back for good. Harmless when it was never taken.
  void Leave();
  TerminalState State() const { return state_; }
  bool Entered() const { return state_ == TerminalState::Owned; }

  // Writes all of the bytes, retrying after interruptions.
  void Write(std::string_view bytes) const;
  TerminalSize Size() const;

 private:
  void TakeModes();
  void AskForCursor();

  int inputFd_ = -1;
  int outputFd_ = 1;
  TerminalState state_ = TerminalState::Outside;
  std::optional<TerminalPosition> cursorAtEnter_;
  std::string earlyInput_;
};

// Finds a cursor position report (CSI row ; column R) in terminal input; the bytes around it
// stay in input, the report is taken out.
std::optional<TerminalPosition> TakeCursorReport(std::string& input);

// The terminal's type, as TERM names it; empty when unset.
std::string_view TerminalType();

// What the terminal is told when Quexa leaves it; also written from signal handlers.
extern const std::string_view TerminalRestoreSequence;

}  // namespace qx
