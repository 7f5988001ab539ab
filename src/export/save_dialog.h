// Mark & Save's " Save Text To " dialog: the destination asked for, an existing file appended
// to, replaced or not, a device written to; the marked lines written as plain text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/dos.h"

namespace qx {

struct DialogEngine;

inline constexpr int DestinationWidth = 61;

enum class SaveStatus : std::uint8_t { Saving, FileExists, Finished, Error, Prompt };

struct SaveDialog {
  std::array<char, DestinationWidth + 1> destination{};  // the field's text, NUL-terminated
  FileHandle handle = NoHandle;
  bool open = false;
  bool created = false;                   // the destination was made by this dialog
  SaveStatus shown = SaveStatus::Prompt;  // the status the dialog shows now
};

// PRN, LPT1 to LPT3 and COM1 to COM3, in any case, as the whole name.
bool IsDeviceName(std::string_view name);
// CLIP, in any case, as the whole name: the terminal's clipboard.
bool IsClipboardName(std::string_view name);
// The destination offered first: the printer port of -LPT.
std::string_view DefaultDestination(const DialogEngine& engine);

void SaveMarkedText(DialogEngine& engine);
// What the lines of the mark become in a file: characters and blanks, styles and colours
// dropped; each line ended by carriage return and line feed, or in UTF-8 (the characters of
// the guide's code page) by a line feed.
void AppendPlainLine(std::span<const std::uint8_t> line, bool utf8, std::string& out,
                     CodePage page = CodePage::Cp437);
// Writes the marked lines to the destination; false when a write failed. Esc stops it (true).
bool WriteMarkedLines(DialogEngine& engine, FileHandle destination);
// Gives the marked lines to the terminal's clipboard as UTF-8, each line ended by a line feed
// but the last; false, with nothing given, when they are more than the clipboard takes or no
// terminal takes them.
bool SendMarkedLinesToClipboard(DialogEngine& engine);

}  // namespace qx
