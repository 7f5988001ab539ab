// What the model's process counts of plain scrolling text, to know when a screen it lost has
// been scrolled away whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qx {

// Plain text that scrolls the whole screen leaves on it only what its last lines say: counts
// the line feeds of such text after a carriage return (which fixes the column), until
// anything else (a control, a sequence other than the pen's) comes.
class PlainScroll {
 public:
  void Feed(std::string_view bytes) {
    for (const char byte : bytes) {
      // Text changes nothing here.
      if (state_ == State::Ground && static_cast<unsigned char>(byte) >= 0x20) continue;
      Step(byte);
    }
  }
  void Reset() { *this = PlainScroll{}; }
  std::size_t LineFeeds() const { return lineFeeds_; }

 private:
  void Step(char byte) {
    const auto u = static_cast<unsigned char>(byte);
    if (state_ == State::Escape) {
      state_ = byte == '[' ? State::Pen : State::Ground;
      if (state_ == State::Ground) Reset();
      return;
    }
    if (state_ == State::Pen) {
      if (byte == 'm') {
        state_ = State::Ground;
      } else if ((u < '0' || u > '9') && byte != ';' && byte != ':') {
        Reset();
      }
      return;
    }
    if (byte == '\x1b') {
      state_ = State::Escape;
    } else if (byte == '\r') {
      afterReturn_ = true;
    } else if (byte == '\n') {
      if (afterReturn_) ++lineFeeds_;
    } else if (u < 0x20 && byte != '\t' && byte != '\b' && byte != '\a') {
      Reset();
    }
  }

  enum class State : std::uint8_t { Ground, Escape, Pen };
  State state_ = State::Ground;
  bool afterReturn_ = false;
  std::size_t lineFeeds_ = 0;
};

}  // namespace qx
