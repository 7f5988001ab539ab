/*
 * Builds and recognises the six-byte answer that reveals a resident copy: four mark bytes, then
 * the version word. No host, or an answer without the mark, counts as no copy.
 */
#include "resident/resident_copy.h"

#include <algorithm>

#include "screen/screen_engine.h"

namespace qx {

std::array<std::uint8_t, 6> ResidentSignature() {
  return {'Q',
          'X',
          'H',
          'S',
          static_cast<std::uint8_t>(ResidentVersion & 0xFF),
          static_cast<std::uint8_t>(ResidentVersion >> 8)};
}

std::uint16_t FindResidentCopy(ScreenEngine& engine) {
  if (engine.platform.host == nullptr) return 0;
  const std::array<std::uint8_t, 6> answer = engine.platform.host->AskResidentCopy();
  const std::array<std::uint8_t, 4> mark = {'Q', 'X', 'H', 'S'};
  if (!std::equal(mark.begin(), mark.end(), answer.begin())) return 0;
  // For example, bytes 0x83 and 0x00 give 0x0083.
  return static_cast<std::uint16_t>(answer[4] | (answer[5] << 8));
}

}  // namespace qx
