// The terminal's mouse reporting as the mouse driver: reports of cells become motion counters
// (8 mickeys a column, 16 a row) and a button state, and the driver's reset turns reporting
// on while its state given back turns it off again.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <utility>

#include "platform/mouse.h"
#include "platform/posix/terminal/key_decoder.h"
#include "platform/posix/terminal/terminal.h"

namespace qx {

// Whether a terminal of this type reports the mouse: the xterm-compatible ones do; a dumb
// terminal, the Linux console (whose mouse belongs to gpm) and the plain VT types do not.
bool TerminalReportsMouse(std::string_view term);

class PosixMouse final : public Mouse {
 public:
  explicit PosixMouse(Terminal& terminal) : terminal_(terminal) {}

  bool Present() override;
  // The engine's use is undone by turning reporting off: nothing to keep but a token size.
  std::uint16_t StateSize() override { return 16; }
  void SaveState(std::span<std::uint8_t> /*into*/) override {}
  void RestoreState(std::span<const std::uint8_t> from) override;
  void Reset() override;
  MouseMotion ReadMotion() override;
  std::uint16_t Buttons() override { return buttons_; }
  int TakePresses(int /*button*/) override { return 0; }

  // A report from the terminal's input.
  void Take(const MouseReport& report);
  // True once after a poll that left button states for later polls: the wait for a key ends
  // so that the viewer polls again before it waits.
  bool TakeUnpolled() { return std::exchange(unpolled_, false); }

 private:
  static constexpr std::size_t StateLimit = 64;  // changes kept for the polls to come

  Terminal& terminal_;
  bool placed_ = false;  // a report gave the cell the next motion counts from
  int column_ = 0;
  int row_ = 0;
  MouseMotion motion_;
  std::uint16_t buttons_ = 0;
  std::deque<std::uint16_t> states_;
  bool unpolled_ = false;  // each seen by one poll, so no short click is lost
};

}  // namespace qx
