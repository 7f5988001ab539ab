// The PC speaker: a tone that sounds until it is switched off.
#pragma once

#include <cstdint>

namespace qx {

class Speaker {
 public:
  Speaker() = default;
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;
  virtual ~Speaker() = default;

  // Starts a tone; divisor is the timer-2 divisor (1193181 / frequency, 0 for the lowest).
  virtual void Tone(std::uint16_t divisor) = 0;
  virtual void Off() = 0;
};

}  // namespace qx
