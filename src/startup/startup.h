// The program's entry: environment, settings, command line, then exactly one way out.
#pragma once

#include <string>
#include <string_view>

namespace qx {

struct Engine;

struct StartupState {
  // The command line as DOS hands it over: a leading blank, then the arguments. Parsing
  // upper-cases it in place; originalTail keeps the case as typed.
  std::string commandTail;
  std::string originalTail;
  // The name -F was given, before the extension is added.
  std::string helpFileArgument;
  // The place of --goto, as typed.
  bool gotoGiven = false;
  std::string gotoPlace;
};

// Messages of the ways out.
inline constexpr std::string_view UnloadWithoutScanMessage =
    "-U with -S not allowed. PopUp QX and use ALT U instead.";
inline constexpr std::string_view UnloadedMessage = "Quexa unloaded from memory.";
inline constexpr std::string_view UnableToUnloadMessage = "Unable to unload Quexa from memory.";
inline constexpr std::string_view AlreadyLoadedMessage =
    "Quexa already loaded...Activate by pressing ";
inline constexpr std::string_view AlreadyUnloadedMessage = "Quexa is already unloaded from memory.";
// A copy answered with another version of the signature: it is not this program, so it is
// neither reported as this one nor unloaded by it. The resident copy's version, then ours.
inline constexpr const char* OtherVersionMessage =
    "A different version of Quexa is already loaded (resident version %04X, this is %04X).";
inline constexpr std::string_view PathTooLongMessage =
    "Help file path too long (at most 79 characters): ";
inline constexpr std::string_view VersionText = "Quexa 1.33";
inline constexpr std::string_view HelpFileIsADirectoryMessage =
    "qx: -F names a directory, not a help file: ";
inline constexpr std::string_view NoTerminalMessage =
    "Quexa shows its window in a terminal; run it from one.";
inline constexpr std::string_view QxIniNotADirectoryMessage =
    "Quexa: QXINI must name a directory for Quexa's files; it names something else: ";
inline constexpr std::string_view NoCursorAddressingMessage =
    "Quexa cannot draw on this terminal: it cannot place the cursor (TERM is dumb or unset).";
inline constexpr std::string_view MouseLoadedMessage = "Mouse Loaded.";
inline constexpr std::string_view MouseTooLargeMessage =
    "Mouse detected, but not loaded. Exceeds Buffer Limits.";
inline constexpr std::string_view MouseNotFoundMessage = "Mouse Not Found.";
inline constexpr std::string_view MemoryUsedMessage = "Memory Used: ";
inline constexpr std::string_view ConventionalMessage = "Conventional.";
inline constexpr std::string_view NoExpandedMemoryMessage =
    "Conventional, Expanded Memory not found.";
inline constexpr std::string_view NoShellMessage = "Quexa cannot stay resident: ";

// Runs the start-up sequence on engine.startup.commandTail and returns the exit code.
int RunStartup(Engine& engine);

}  // namespace qx
