// The settings directory, where the engine keeps its own files, and the settings file.
#pragma once

#include <string>
#include <string_view>

namespace qx {

struct Engine;

// settingsDirectory: QXINI when set, else the platform's per-user settings directory for the
// program (created private to the user), else the program's directory. Ends in the separator.
void ReadSettingsEnvironment(Engine& engine);
// The settings directory followed by a file name ("QX.INI", "QX.HF", "QX.SCR").
std::string SettingsPath(const Engine& engine, std::string_view name);

// Reads the settings file into the settings. It is not kept yet: the built-in defaults stand.
void LoadSettings(Engine& engine);

}  // namespace qx
