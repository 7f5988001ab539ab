// The file selection dialog: the help files of the list by title, the one chosen last
// marked, letter jumps, a rescan of the directories, and loading the chosen file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/document_model.h"
#include "platform/key_buffer.h"

namespace qx {

struct DialogEngine;

enum class FrameMode : std::uint8_t { List, Loading };

struct FileSelection {
  // The view the dialog covers, given back by Esc.
  ViewMode savedViewMode = ViewMode::ShortMode;
  std::int16_t savedLine = 0;
  std::int16_t savedBarRow = 0;
  int jumpPosition = 0;
  bool jumpActive = false;
  // The guides remembered with a code page other than 437, by path: read as the dialog opens.
  std::vector<std::pair<std::string, std::uint16_t>> codePages;
};

inline constexpr std::uint8_t CheckMark = 0xFB;
inline constexpr std::string_view ListUnavailableText = "The help file list cannot be opened.";
inline constexpr std::string_view NoHelpFilesText = "No help files found. Quexa looks in:";

void OpenFileSelection(DialogEngine& engine);
void DrawFileSelectionFrame(DialogEngine& engine, FrameMode mode);
void DrawFileRows(DialogEngine& engine, int first);
int LetterJump(DialogEngine& engine, KeyCode key);
void ResetLetterJump(DialogEngine& engine);
void RescanFileList(DialogEngine& engine);
void ChooseFile(DialogEngine& engine);
void CancelFileSelection(DialogEngine& engine);
// Sets the hooks through which the viewer and the document layer reach the dialog.
void InstallFileSelectionHooks(DialogEngine& engine);

}  // namespace qx
