// The Options / Help screen: the engine's commands with their keys, help on the viewer's keys
// and the credits of the help file, in one box; the colour dialog opens inside it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/dos.h"
#include "viewer/viewer_hooks.h"

namespace qx {

struct DialogEngine;

inline constexpr int OptionCount = 12;
inline constexpr int OptionsBoxRows = 20;
inline constexpr std::string_view EngineTitle = " Quexa ";
inline constexpr std::string_view EngineVersion = "v1.33";

inline constexpr std::string_view SaveErrorTitle = "Options Not Saved";

struct OptionsScreen {
  int selectedOption = 0;
  int top = 0;                          // the box's top row; its first option row is top + 1
  bool savedBottom = false;             // the rows from top down were saved, not the text area
  DosError saveError = DosError::None;  // what the box of a failed Save Options tells
};

struct OptionEntry {
  std::string_view name;
  std::string_view keys;
};

extern const std::array<OptionEntry, OptionCount> Options;

void OpenOptionsScreen(DialogEngine& engine);
void CloseOptionsScreen(DialogEngine& engine);
void DrawKeyHelp(DialogEngine& engine);
void HighlightOption(DialogEngine& engine);
void UnhighlightOption(DialogEngine& engine);
void RunOption(DialogEngine& engine);
// The first option row, to which the dialogs inside the screen are placed.
int FirstOptionRow(const DialogEngine& engine);
// The viewer's commands for the screen and its colour dialog.
void OptionsHook(DialogEngine& engine, OptionsCommand command);
void InstallOptionsHooks(DialogEngine& engine);

}  // namespace qx
