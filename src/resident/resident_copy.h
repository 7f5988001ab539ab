// Finding a copy of the program that stays resident in this session.
#pragma once

#include <array>
#include <cstdint>

namespace qx {

struct ScreenEngine;

inline constexpr std::uint16_t ResidentVersion = 0x0083;

// What a resident copy answers a later start with: "QXHS" and its version, low byte first.
std::array<std::uint8_t, 6> ResidentSignature();

// The version word of the resident copy this process runs under, or 0 when there is none.
std::uint16_t FindResidentCopy(ScreenEngine& engine);

}  // namespace qx
