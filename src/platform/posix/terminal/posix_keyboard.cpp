#include "platform/posix/terminal/posix_keyboard.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/key_codes.h"

namespace qx {

PosixKeyboard::PosixKeyboard(Terminal& terminal, PosixVideo& video, Clock& clock,
                             EventWaiter& waiter)
    : terminal_(terminal),
      video_(video),
      clock_(clock),
      waiter_(waiter),
      decoder_(KeyDecoder::DefaultEscapeTimeout, KeypadFamilyOf(TerminalType())) {}

void PosixKeyboard::Deliver() {
  for (const InputEvent& event : events_) {
    if (event.kind == InputEvent::Kind::Mouse) {
      if (mouse_ != nullptr) {
        mouse_->Take(event.mouse);
        mouseReported_ = true;
      }
      continue;
    }
    // Ctrl-L paints the whole screen again, wherever a key is read; it is no key of the engine.
    if (event.key.code == key::CtrlL && terminal_.Entered()) {
      video_.Repaint();
      continue;
    }
    lastMakeCode_ = event.key.makeCode;
    if (portHook_ && portHook_(event.key.makeCode, PortShiftFlags(event.key))) {
      keyTaken_ = true;
      continue;
    }
    if (pending_.size() < PendingLimit) pending_.push_back(event.key);
  }
  events_.clear();
  while (!pending_.empty() && !buffer_.Full()) {
    buffer_.Put(pending_.front().code, pending_.front().shifts);
    pending_.pop_front();
  }
}

void PosixKeyboard::ReadInput() {
  if (terminal_.HasEarlyInput()) {
    decoder_.Feed(terminal_.TakeEarlyInput(), clock_.Milliseconds(), events_);
  }
  std::array<char, 512> bytes{};
  for (;;) {
    const ssize_t got = ::read(terminal_.InputFd(), bytes.data(), bytes.size());
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) EndProcess(SIGHUP);  // the end of a terminal's input: it has gone
    if (got < 0) break;
    decoder_.Feed({bytes.data(), static_cast<std::size_t>(got)}, clock_.Milliseconds(), events_);
    if (static_cast<std::size_t>(got) < bytes.size()) break;
  }
}

void PosixKeyboard::EndPopUpOnSignal(SignalSet signals) {
  // Without a host the handler has ended the process already; with one, a wait of the keyboard
  // is a pop-up's.
  const bool terminate = signals.Has(SignalEvent::Terminate);
  if (!terminate && !signals.Has(SignalEvent::HangUp)) return;
  if (terminal_.Hosted() && terminal_.Entered()) {
    video_.ShowUnderlay();
    terminal_.Leave();
  }
  EndProcess(terminate ? SIGTERM : SIGHUP);
}

void PosixKeyboard::OnSignals(SignalSet signals) {
  EndPopUpOnSignal(signals);
  if (signals.Has(SignalEvent::Stop)) {
    // The terminal goes back to the shell while the process is stopped.
    terminal_.Suspend();
    StopProcess();
    // The continue that woke it is this one.
    signals.Merge(TakeSignals());
    signals.Add(SignalEvent::Continue);
    EndPopUpOnSignal(signals);
  }
  if (signals.Has(SignalEvent::Resize)) resized_ = true;
  if (signals.Has(SignalEvent::Continue) && terminal_.State() != TerminalState::Outside) {
    // Whoever had the terminal meanwhile may have changed its modes and its screen.
    terminal_.Resume();
    video_.Repaint();
  }
}

void PosixKeyboard::WaitOnce(std::optional<std::uint64_t> deadline) {
  // Input is read only while the terminal is in raw mode; before, it belongs to the shell.
  waiter_.SetTerminal(terminal_.Entered() ? terminal_.InputFd() : -1);
  // A late answer to the cursor question may still come: it is no key.
  if (terminal_.Entered() && terminal_.TakeUnansweredCursorQuestion()) {
    decoder_.ExpectCursorReport(clock_.Milliseconds());
  }
  if (decoder_.Pending()) {
    const std::uint64_t due = decoder_.Deadline();
    deadline = deadline ? std::min(*deadline, due) : due;
  }
  // Keys that came before the terminal was taken are there already.
  const bool early = terminal_.Entered() && terminal_.HasEarlyInput();
  if (early) deadline = clock_.Milliseconds();
  const WaitResult result = waiter_.Wait(deadline);
  OnSignals(result.signals);
  if (result.terminalGone) {
    // The terminal has gone: end as a hang-up does, with the terminal state restored (a
    // host's application then hangs up with its pty).
    EndProcess(SIGHUP);
  }
  if (result.terminalReadable || early) ReadInput();
  decoder_.Expire(clock_.Milliseconds(), events_);
  Deliver();
}

void PosixKeyboard::DiscardKeys() {
  while (!buffer_.Empty())
    buffer_.Take();
  pending_.clear();
  events_.clear();
}

KeyBuffer& PosixKeyboard::Buffer() {
  // A look without waiting: what has arrived is taken in, signals included.
  WaitOnce(clock_.Milliseconds());
  return buffer_;
}

bool PosixKeyboard::WaitForKey(std::uint32_t milliseconds) {
  const std::uint64_t start = clock_.Milliseconds();
  const std::optional<std::uint64_t> deadline =
      milliseconds == Forever ? std::nullopt : std::optional<std::uint64_t>(start + milliseconds);
  bool presented = false;
  for (;;) {
    if (!buffer_.Empty()) return true;
    // A new size ends the wait: the engine lays its screen out again before it waits on.
    if (std::exchange(resized_, false)) return false;
    if (std::exchange(keyTaken_, false)) return false;
    if (std::exchange(mouseReported_, false)) return false;
    if (mouse_ != nullptr && mouse_->TakeUnpolled()) return false;
    if (deadline && clock_.Milliseconds() >= *deadline) return false;
    if (!deadline && !terminal_.Entered() && !decoder_.Pending()) {
      // Without a terminal no key can come: never wait for ever.
      return false;
    }
    if (!presented) video_.Present();
    presented = true;
    WaitOnce(deadline);
  }
}

}  // namespace qx
