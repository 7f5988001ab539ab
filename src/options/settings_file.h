// The settings file, QX.INI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace qx {

struct DialogEngine;

inline constexpr std::size_t SettingsFileSize = 1024;
// The flag and hot-key bytes are stored XOR-ed with this; it differs from every value they
// hold (0 and 1, scan codes below 0x80, modifier codes up to 11), so none is stored as 0.
inline constexpr std::uint8_t SettingsKey = 0xA5;

// Reads QX.INI into the settings and all three colour sets; a missing, foreign, short or
// damaged file is replaced by one that holds the values in force.
void LoadSettings(DialogEngine& engine);
// Writes QX.INI from the current values, the loaded help file's path included; the error that
// kept it from being written (None when it was), for the caller to tell the user.
DosError SaveSettings(DialogEngine& engine);

}  // namespace qx
