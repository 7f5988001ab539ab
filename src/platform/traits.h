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
  // The system's text is UTF-8: file names are shown through code page 437, and text saved for
  // the user (files, the spooler) is the characters the screen shows in UTF-8 with LF line
  // ends. Else both are the code page's own bytes, with CR LF.
  bool utf8 = false;
};

inline constexpr PlatformTraits DosTraits{};
inline constexpr PlatformTraits LinuxTraits{'/', false, false, ".ng", true};

}  // namespace qx
