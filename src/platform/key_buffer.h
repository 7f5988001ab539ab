// The BIOS keyboard buffer: a ring of 16 key codes of which 15 can be used, because a full
// ring would look the same as an empty one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qx {

// Scan code in the high byte, character in the low byte.
using KeyCode = std::uint16_t;

struct KeyBuffer {
  static constexpr int Slots = 16;
  std::array<KeyCode, Slots> keys{};
  std::array<std::uint8_t, Slots> shifts{};  // the shift flags held when each key was typed
  int head = 0;                              // next key to read
  int tail = 0;                              // next free slot

  bool Empty() const { return head == tail; }
  bool Full() const { return (tail + 1) % Slots == head; }
  int Count() const { return (tail - head + Slots) % Slots; }
  // False when the buffer is full; the key is then lost, as on the PC.
  bool Put(KeyCode key, std::uint8_t shiftFlags = 0) {
    if (Full()) return false;
    keys[static_cast<std::size_t>(tail)] = key;
    shifts[static_cast<std::size_t>(tail)] = shiftFlags;
    tail = (tail + 1) % Slots;
    return true;
  }
  std::optional<KeyCode> Peek() const {
    if (Empty()) return std::nullopt;
    return keys[static_cast<std::size_t>(head)];
  }
  // The shift flags of the key at the head; none when the buffer is empty.
  std::uint8_t HeadShifts() const {
    return Empty() ? std::uint8_t{0} : shifts[static_cast<std::size_t>(head)];
  }
  std::optional<KeyCode> Take() {
    auto key = Peek();
    if (key) head = (head + 1) % Slots;
    return key;
  }
  void Clear() { head = tail; }
};

}  // namespace qx
