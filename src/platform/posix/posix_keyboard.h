// The keyboard of a terminal: bytes read from it are decoded into keys for the BIOS buffer.
#pragma once

#include <deque>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/terminal.h"
#include "platform/video.h"

namespace qx {

class PosixKeyboard final : public Keyboard {
 public:
  PosixKeyboard(Terminal& terminal, Video& video, Clock& clock);

  KeyBuffer& Buffer() override;
  std::uint8_t ShiftFlags() override { return buffer_.HeadShifts(); }
  std::uint8_t LastMakeCode() override { return lastMakeCode_; }
  bool WaitForKey(std::uint32_t milliseconds) override;

  // Mouse reports decoded with the keys, oldest first, for the mouse driver to take.
  std::deque<MouseReport>& MouseReports() { return mouse_; }

 private:
  // Reads what has arrived without waiting, decodes it and fills the buffer.
  void Pump();
  void Deliver();

  static constexpr std::size_t PendingLimit = 4096;  // keys of a long paste that wait
  static constexpr std::size_t MouseLimit = 256;

  Terminal& terminal_;
  Video& video_;
  Clock& clock_;
  KeyDecoder decoder_;
  KeyBuffer buffer_;
  std::deque<KeyEvent> pending_;
  std::deque<MouseReport> mouse_;
  std::vector<InputEvent> events_;
  std::uint8_t lastMakeCode_ = 0;
};

}  // namespace qx
