// The user's terminal while Quexa owns it: raw input, the alternate screen, bracketed paste,
// and the promise to give it back as it was on every way out, signals and crashes included.
#pragma once

#include <cstdint>
#include <string_view>

namespace qx {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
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

  // Takes the terminal over: raw mode, the alternate screen, keypad and paste modes.
  void Enter();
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

  int inputFd_ = -1;
  int outputFd_ = 1;
  TerminalState state_ = TerminalState::Outside;
};

// What the terminal is told when Quexa leaves it; also written from signal handlers.
extern const std::string_view TerminalRestoreSequence;

}  // namespace qx
