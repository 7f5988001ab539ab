// What the model's process counts of plain scrolling text, to know when a screen it lost has
// been scrolled away whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/posix/host/byte_scan.h"

namespace qx {

// Plain text that scrolls the whole screen leaves on it only what its last lines say: counts
// the line feeds of such text after a carriage return (which fixes the column), until
// anything else (a control, a sequence other than the pen's) comes.
class PlainScroll {
 public:
  void Feed(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      if (state_ == State::Ground) {
        // Text changes nothing here: it is passed over a word at a time, and a whole pen
        // sequence at once.
        if ((at = FindControl(bytes, at)) == bytes.size()) return;
        if (const std::size_t end = PenEnd(bytes, at); end != at) {
          at = end;
          continue;
        }
        // A line's end, most often CR LF, at once.
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
          afterReturn_ = true;
          ++lineFeeds_;
          ++at;
          continue;
        }
      }
      Step(bytes[at]);
    }
  }
  void Reset() { *this = PlainScroll{}; }
  std::size_t LineFeeds() const { return lineFeeds_; }

 private:
  // Where the 'm' of a whole ESC [ digits ; : m at `at` is; at itself when there is none.
  static std::size_t PenEnd(std::string_view bytes, std::size_t at) {
    if (bytes[at] != '\x1b' || at + 1 == bytes.size() || bytes[at + 1] != '[') return at;
    const std::size_t end = FindParametersEnd(bytes, at + 2);
    return end < bytes.size() && bytes[end] == 'm' ? end : at;
  }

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
