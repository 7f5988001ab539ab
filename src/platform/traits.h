// The conventions of the file system and devices that a platform follows. The engine asks
// for these instead of testing which platform it runs on.
#pragma once

#include <string_view>

namespace qx {

struct PlatformTraits {
  char separator = '\\';
  // DOS folds names to upper case; Linux keeps them as typed.
  bool upperCaseNames = true;
  // Names must fit 8.3; longer ones are given an alias in fixed-size fields.
  bool shortNamesOnly = true;
  // The extension appended to a help-file name given without one.
  std::string_view helpExtension = ".NG";
};

inline constexpr PlatformTraits DosTraits{};
inline constexpr PlatformTraits LinuxTraits{'/', false, false, ".ng"};

}  // namespace qx
