// Finding a copy of the program that stays resident in this session.
#pragma once

#include <cstdint>

namespace qx {

struct ScreenEngine;

inline constexpr std::uint16_t ResidentVersion = 0x0083;

// The version word of a resident copy, or 0 when there is none. The program cannot stay
// resident yet, so no copy is ever found.
std::uint16_t FindResidentCopy(ScreenEngine& engine);

}  // namespace qx
