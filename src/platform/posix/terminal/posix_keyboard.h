// The keyboard of a terminal: bytes read from it are decoded into keys for the BIOS buffer.
// Its waits are the event waiter's, and what the waiter reports besides keys (a resize, a stop
// and continue) is acted on here, wherever the engine waits for or looks for a key.
#pragma once

#include <deque>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/posix/event_waiter.h"
#include "platform/posix/terminal/key_decoder.h"
#include "platform/posix/terminal/posix_mouse.h"
#include "platform/posix/terminal/posix_video.h"
#include "platform/posix/terminal/terminal.h"

namespace qx {

class PosixKeyboard final : public Keyboard {
 public:
  PosixKeyboard(Terminal& terminal, PosixVideo& video, Clock& clock, EventWaiter& waiter);

  KeyBuffer& Buffer() override;
  std::uint8_t ShiftFlags() override { return buffer_.HeadShifts(); }
  std::uint8_t LastMakeCode() override { return lastMakeCode_; }
  bool WaitForKey(std::uint32_t milliseconds) override;
  void SetPortHook(PortHook hook) override { portHook_ = std::move(hook); }
  // Forgets the keys read and not taken: what a pop-up left behind is no key of the next one.
  void DiscardKeys();
  // Where the terminal's mouse reports go; without one they are dropped.
  void SetMouse(PosixMouse* mouse) { mouse_ = mouse; }

 private:
  // One wait of the waiter up to the deadline, and what came in it taken in.
  void WaitOnce(std::optional<std::uint64_t> deadline);
  void ReadInput();
  void OnSignals(SignalSet signals);
  // A terminating signal that a host passed on ends a pop-up's wait and the process with it,
  // the application's screen and modes given back first.
  void EndPopUpOnSignal(SignalSet signals);
  void Deliver();

  static constexpr std::size_t PendingLimit = 4096;  // keys of a long paste that wait

  Terminal& terminal_;
  PosixVideo& video_;
  Clock& clock_;
  EventWaiter& waiter_;
  KeyDecoder decoder_;
  KeyBuffer buffer_;
  std::deque<KeyEvent> pending_;
  std::vector<InputEvent> events_;
  std::uint8_t lastMakeCode_ = 0;
  bool resized_ = false;  // a new size came that the next wait for a key reports
  PortHook portHook_;
  bool keyTaken_ = false;  // the hook took a key: the wait for a key ends
  PosixMouse* mouse_ = nullptr;
  bool mouseReported_ = false;  // a mouse report came: the wait for a key ends for a poll
};

}  // namespace qx
