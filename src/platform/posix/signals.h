// Signals as events. A handler only notes which signal came and wakes the event waiter through
// a pipe, so each signal is acted on where the program waits, never inside the handler. Only
// the signals that end the process (SIGTERM, SIGHUP, SIGINT, the crashes and every other one
// whose default is to end it) act at once: the terminal is given back, the file named for it
// removed, and the process ends as the signal means. SIGPIPE and SIGXFSZ are ignored: they
// are the errors of the writes that met them.
#pragma once

#include <cstdint>
#include <string_view>

namespace qx {

enum class SignalEvent : std::uint8_t {
  Resize,
  Child,
  Stop,
  Continue,
  Terminate,
  HangUp,
  Interrupt
};

// The signals that came since they were last taken.
class SignalSet {
 public:
  constexpr SignalSet() = default;
  constexpr explicit SignalSet(std::uint8_t bits) : bits_(bits) {}
  constexpr void Add(SignalEvent event) { bits_ |= Bit(event); }
  constexpr bool Has(SignalEvent event) const { return (bits_ & Bit(event)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Merge(SignalSet other) { bits_ |= other.bits_; }

 private:
  static constexpr std::uint8_t Bit(SignalEvent event) {
    return static_cast<std::uint8_t>(1U << static_cast<unsigned>(event));
  }
  std::uint8_t bits_ = 0;
};

// Installs the handlers (once) and returns the pipe's reading end, which becomes readable
// whenever a signal has come.
int SignalWakeFd();
// Empties the pipe and returns the signals noted since the last call.
SignalSet TakeSignals();

// What gives the terminal back from inside a handler: only async-signal-safe calls.
void SetSignalRestore(void (*restore)());
// A file (a resident copy's socket) removed whenever a signal ends the process, crashes
// included; empty for none. False when the name is too long to keep.
bool RemoveOnEveryEnd(std::string_view path);

// A host passes SIGTERM, SIGHUP and SIGINT on to its application's process and takes them as
// events instead of ending; 0 ends the passing on.
void ForwardTerminatingSignals(int pid);
// Ends the process as the signal does, with the terminal given back.
[[noreturn]] void EndProcess(int signal);
// A terminating signal that a host passed on and took as an event, when it comes while the host
// is in a pop-up: the process ends with it (SIGTERM, SIGHUP), as a viewer without a host does.
void EndOnTerminatingSignal(SignalSet signals);

// Stops the process as SIGTSTP's default action does; returns once it is continued.
void StopProcess();

}  // namespace qx
