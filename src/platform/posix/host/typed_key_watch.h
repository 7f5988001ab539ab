// Watches the bytes typed to a hosted application for the keys the kernel takes (the hot key).
// Bytes go on at once unless they may still be the start of a key; those are held until the
// rest comes or their time is up. Pasted text is never taken for a key. The terminal's late
// answer to qx's own cursor question is no typing: it is taken out; every other cursor report
// is the application's answer and goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/terminal/key_decoder.h"

namespace qx {

// A key's make code and the shift flags the keyboard port sees with it (PortShiftFlags).
using KeyTest = std::function<bool(std::uint8_t makeCode, std::uint8_t shifts)>;

class TypedKeyWatch {
 public:
  explicit TypedKeyWatch(KeypadFamily family = KeypadFamily::Xterm)
      : decoder_(KeyDecoder::DefaultEscapeTimeout, family) {}

  struct Result {
    std::string forward;  // to the application now
    bool taken = false;   // a key the test took came after forward
    KeyEvent key;         // that key, with the shift flags the keyboard port sees
    std::string rest;     // what was typed after it
  };

  // Bytes typed at now (milliseconds). The watch stops at the first key the test takes.
  Result Feed(std::string_view bytes, std::uint64_t now, const KeyTest& takes);
  // The held bytes, once their time is up: they go on as they are.
  std::string Expire(std::uint64_t now);
  // When held bytes are due; 0 when none are held.
  std::uint64_t Deadline() const;
  // qx asked the terminal for its cursor and had no answer: it may still come, at the start.
  void ExpectCursorReport(std::uint64_t now) { decoder_.ExpectCursorReport(now); }
  // The application's mouse modes (bits of MouseModeNumbers). A report goes on only when it
  // asked for reports, and one in SGR form only when it asked for that form: a report the
  // pop-up's reporting made, still on its way when the pop-up ended, is not the application's.
  void SetApplicationMouse(std::uint16_t modes) { applicationMouse_ = modes; }

 private:
  bool ApplicationTakes(char mouseForm) const;

  KeyDecoder decoder_;
  std::string held_;
  std::uint64_t heldSince_ = 0;
  std::vector<InputEvent> events_;
  std::uint16_t applicationMouse_ = 0;
};

}  // namespace qx
