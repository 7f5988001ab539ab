// The user's terminal while Quexa owns it: raw input, the alternate screen, bracketed paste,
// and the promise to give it back as it was on every way out, signals and crashes included.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qx {

class EventWaiter;
class OutputRelay;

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

// What the program wrote to the terminal itself before a host starts (the sign-on, messages):
// the screen the host's model of the application's screen starts from.
struct Transcript {
  static constexpr std::size_t Limit = 256 * 1024;
  std::string bytes;
  bool recording = true;
  bool complete = true;  // false when more was written than it keeps
  void Add(std::string_view written) {
    if (!recording) return;
    if (bytes.size() + written.size() > Limit) {
      complete = false;
      recording = false;
      bytes.clear();
      return;
    }
    bytes.append(written);
  }
};

class Terminal {
 public:
  // Uses the controlling terminal on standard input and output when there is one. A write
  // that does not fit waits for the terminal in the waiter.
  explicit Terminal(EventWaiter& waiter);
  // The terminal on the given descriptors (-1 for no input).
  Terminal(EventWaiter& waiter, int inputFd, int outputFd);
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
  // True once after the terminal was asked and did not answer in time: its answer may still
  // come, and whoever reads the input next must not take it for a key.
  bool TakeUnansweredCursorQuestion() { return std::exchange(cursorQuestionOpen_, false); }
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

  // A resident copy's host keeps the terminal raw for its whole life and passes the bytes of
  // the application through. A pop-up then takes the terminal (Enter) with the neutral
  // sequence instead of a screen of its own, and gives it back (Leave) with the sequence that
  // puts the application's modes back.
  void Host();
  bool Hosted() const { return hosted_; }
  void SetPopUpSequences(std::string enter, std::string leave);
  // Input read by the host that belongs to the pop-up: the keyboard takes it first.
  void KeepInput(std::string_view bytes) { earlyInput_.append(bytes); }

  // Writes all of the bytes. A terminal that another program left non-blocking is waited for
  // when it is full, however slowly it drains; nothing is dropped unless it has gone.
  void Write(std::string_view bytes) const;
  // The hosted application's output: written in order with everything else, by a thread of
  // its own while hosting, so that the host reads on meanwhile.
  void Pass(std::string_view bytes);
  void SetTranscript(Transcript* transcript) { transcript_ = transcript; }
  TerminalSize Size() const;

  // The mouse reported with every motion, in SGR form where the terminal has it, while the
  // viewer runs; off again when it gives the terminal back, in any way.
  void SetMouseReporting(bool on);

 private:
  bool TakeRaw();
  void TakeModes();
  void AskForCursor();
  void WriteRestore() const;
  // Everything passed is on the terminal before whatever comes next.
  void Settle() const;

  EventWaiter& waiter_;
  int inputFd_ = -1;
  int outputFd_ = 1;
  TerminalState state_ = TerminalState::Outside;
  std::optional<TerminalPosition> cursorAtEnter_;
  bool cursorQuestionOpen_ = false;
  std::string earlyInput_;
  bool hosted_ = false;
  bool suspendedOwned_ = false;
  Transcript* transcript_ = nullptr;
  std::string popUpEnter_;
  std::string popUpLeave_;
  bool mouseReporting_ = false;
  std::unique_ptr<OutputRelay> relay_;  // while hosting
};

// Finds a cursor position report (CSI row ; column R) in terminal input; the bytes around it
// stay in input, the report is taken out.
std::optional<TerminalPosition> TakeCursorReport(std::string& input);

// The terminal's type, as TERM names it; empty when unset.
std::string_view TerminalType();

// What the terminal is told when Quexa leaves it; also written from signal handlers.
extern const std::string_view TerminalRestoreSequence;

}  // namespace qx
