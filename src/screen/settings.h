// Every switch and value the user can set, with its default, and the directories the engine
// keeps its files in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace qx {

inline constexpr std::uint16_t DefaultHotKey = 0x023B;  // left Shift + F1
inline constexpr std::size_t HotKeySlots = 8;
inline constexpr std::size_t HotKeyNameSize = 20;  // 19 characters and the NUL

struct Settings {
  bool residentMode = true;
  bool unloadRequested = false;
  bool showUsage = false;
  bool showVersion = false;  // --version
  bool showHelp = false;     // --help
  // --resume: each guide opens where it was left, and its place is kept; --history lists them.
  bool resume = false;
  bool showHistory = false;
  bool conventionalOnly = false;
  bool emsCodeOnly = false;
  bool noMemoryScan = false;
  bool vectorSwapping = false;
  bool reentryLock = false;
  bool fullScreen = false;
  bool exitPrompt = true;
  std::uint8_t printerPort = 0;  // 0 PRN, 1..3 LPT1..LPT3
  bool helpFileGiven = false;
  std::string helpFileName;
  bool autoLookup = false;
  bool lookupPending = false;
  bool blinkEnabled = true;
  bool briefIndent = false;
  bool monochrome = false;
  bool outdent = true;
  bool sortFileList = true;
  std::uint8_t mouseSensitivity = 12;  // 1..99
  std::uint8_t pasteSpeed = 1;         // 1..9
  // The code page of the guide's text: given with -CP, else the one remembered for the guide.
  CodePage codePage = CodePage::Cp437;
  bool codePageGiven = false;
  // Ended by the first code whose low byte is 0 or at least 0x80.
  std::array<std::uint16_t, HotKeySlots> hotKeyList{DefaultHotKey};
  std::array<char, HotKeyNameSize> hotKeyName{"Lt-Shift-F1"};
};

// Where the engine finds its files, read from the environment at start-up.
struct Directories {
  // The program's directory, ending in the separator; empty when unknown.
  std::string programDirectory;
  // Where the engine keeps its own files, ending in the separator.
  std::string settingsDirectory;
  // The raw values of the two environment variables the engine reads.
  std::string qxIniValue;
  std::string qxFilesValue;
};

struct ScreenEngine;

// settingsDirectory: QXINI when set, else the platform's per-user settings directory for the
// program, else the program's directory; QXINI's and the per-user one are created private to
// the user when missing. Ends in the separator. False when QXINI names something that is not
// a directory and cannot become one (a file).
bool ReadSettingsEnvironment(ScreenEngine& engine);
// The settings directory followed by a file name ("QX.INI", "QX.HF", "QX.SCR").
std::string SettingsPath(const ScreenEngine& engine, std::string_view name);

}  // namespace qx
