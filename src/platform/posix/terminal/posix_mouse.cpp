#include "platform/posix/terminal/posix_mouse.h"

#include <algorithm>

namespace qx {
namespace {

constexpr int MickeysPerColumn = 8;
constexpr int MickeysPerRow = 16;
constexpr int MotionLimit = 30000;  // the driver's 16-bit counters

// The report's button (0 left, 1 middle, 2 right) as the driver's bit.
std::uint16_t ButtonBit(int button) {
  switch (button) {
    case 0:
      return 1;
    case 1:
      return 4;
    case 2:
      return 2;
    default:
      return 0;
  }
}

int Limited(int value) {
  return std::clamp(value, -MotionLimit, MotionLimit);
}

}  // namespace

bool TerminalReportsMouse(std::string_view term) {
  if (term.empty() || term == "dumb" || term == "linux" || term.starts_with("linux-")) return false;
  return !term.starts_with("vt") && !term.starts_with("ansi");
}

bool PosixMouse::Present() {
  return terminal_.IsTerminal() && TerminalReportsMouse(TerminalType());
}

void PosixMouse::Reset() {
  placed_ = false;
  motion_ = {};
  states_.clear();
  terminal_.SetMouseReporting(true);
}

void PosixMouse::RestoreState(std::span<const std::uint8_t> /*from*/) {
  terminal_.SetMouseReporting(false);
  placed_ = false;
  motion_ = {};
  states_.clear();
}

MouseMotion PosixMouse::ReadMotion() {
  if (!states_.empty()) {
    buttons_ = states_.front();
    states_.pop_front();
    unpolled_ = !states_.empty();
  }
  return std::exchange(motion_, {});
}

void PosixMouse::Take(const MouseReport& report) {
  if (placed_) {
    motion_.mickeysX = Limited(motion_.mickeysX + (report.column - column_) * MickeysPerColumn);
    motion_.mickeysY = Limited(motion_.mickeysY + (report.row - row_) * MickeysPerRow);
  }
  placed_ = true;
  column_ = report.column;
  row_ = report.row;
  std::uint16_t next = states_.empty() ? buttons_ : states_.back();
  if (report.press) {
    next |= ButtonBit(report.button);
  } else if (!report.motion) {
    // A release names its button in SGR form; the older forms say only that none is down.
    next = report.button == 3 ? 0 : static_cast<std::uint16_t>(next & ~ButtonBit(report.button));
  } else if (report.button == 3) {
    next = 0;  // moved with no button down: a lost release is made good
  }
  const std::uint16_t last = states_.empty() ? buttons_ : states_.back();
  if (next != last && states_.size() < StateLimit) states_.push_back(next);
}

}  // namespace qx
