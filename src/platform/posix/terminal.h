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

class Terminal {
 public:
  // Uses the controlling terminal on standard input and output when there is one.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool IsTerminal() const { return inputFd_ >= 0; }
  int InputFd() const { return inputFd_; }

  // Takes the terminal over (raw mode, alternate screen, keypad and paste modes); once.
  void Enter();
  // Gives it back as it was. Harmless when it was never taken.
  void Leave();
  bool Entered() const { return entered_; }

  // Writes all of the bytes, retrying after interruptions.
  void Write(std::string_view bytes) const;
  TerminalSize Size() const;
  // True once after the terminal changed its size.
  bool TakeResized();

 private:
  int inputFd_ = -1;
  int outputFd_ = 1;
  bool entered_ = false;
};

// What the terminal is told when Quexa leaves it; also written from signal handlers.
extern const std::string_view TerminalRestoreSequence;

}  // namespace qx
