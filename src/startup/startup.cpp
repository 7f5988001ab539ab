#include "startup/startup.h"

#include <cstring>
#include <string>

#include "document/reader.h"
#include "engine.h"
#include "library/code_page_choice.h"
#include "library/help_library.h"
#include "options/settings_file.h"
#include "platform/cp437.h"
#include "resident/going_resident.h"
#include "resident/resident_copy.h"
#include "resident/session.h"
#include "resident/unload.h"
#include "screen/format.h"
#include "screen/sound.h"
#include "screen/text_screen.h"
#include "startup/command_line.h"
#include "startup/help_text.h"
#include "startup/usage_screen.h"
#include "tools/commands.h"
#include "tools/export_site.h"
#include "tools/goto.h"
#include "tools/history.h"
#include "viewer/mouse.h"

namespace qx {
namespace {

// A report that ends the run: the screen cleared, a beep, the text on a line of its own.
void Report(Engine& engine, std::string_view text) {
  engine.platform.console.Clear();
  StandardBeep(engine);
  engine.platform.console.Write("\n" + std::string(text) + "\n\n");
}

void ReadEnvironment(Engine& engine) {
  const Environment& environment = engine.platform.environment;
  engine.directories.qxIniValue = environment.Variable("QXINI").value_or("");
  engine.directories.qxFilesValue = environment.Variable("QXFILES").value_or("");
  engine.directories.programDirectory = environment.ProgramDirectory();
  ReadSearchDirectories(engine);
}

// The file is opened once for its time stamp and its menus; a file that does not open leaves
// the viewer to offer another.
void ReadStartingHelpFile(Engine& engine) {
  if (!OpenHelpFile(engine, true)) return;
  LoadMenus(engine);
  LayoutMenuBar(engine);
  CloseHelpFile(engine);
  ChooseCodePage(engine);
}

bool CopyHelpPath(Engine& engine) {
  const std::string& name = engine.settings.helpFileName;
  auto& path = engine.helpFile.path;
  if (name.size() >= path.size()) return false;
  path.fill('\0');
  std::memcpy(path.data(), name.data(), name.size());
  return true;
}

// The display and keyboard initialisers of start-up.
void PrepareScreen(Engine& engine) {
  if (engine.platform.video == nullptr) return;
  DetectAdapter(engine);
  ReadGeometry(engine);
  ApplyColorSets(engine);
}

// A terminal to draw in, or the message why there is none and the exit code.
std::optional<int> RefuseWithoutTerminal(Engine& engine) {
  Video* video = engine.platform.video;
  if (video != nullptr && !video->CursorAddressing()) {
    engine.platform.console.WriteError(NoCursorAddressingMessage);
    return 1;
  }
  if (video == nullptr || engine.platform.keyboard == nullptr || !video->Available()) {
    engine.platform.console.WriteError(NoTerminalMessage);
    return 1;
  }
  return std::nullopt;
}

// The copy this start runs under is asked to go; a copy that went between the two questions
// is reported as gone.
int UnloadCopy(Engine& engine) {
  engine.screen.currentAttribute = 0x07;
  const UnloadAnswer answer = UnloadResidentCopy(engine);
  if (answer == UnloadAnswer::NoCopy) {
    Report(engine, AlreadyUnloadedMessage);
    return 0;
  }
  const bool unloaded = answer == UnloadAnswer::Unloaded;
  if (!unloaded) StandardBeep(engine);
  RestoreBlink(engine);
  engine.platform.console.Clear();
  engine.platform.console.Write(
      "\n" + std::string(unloaded ? UnloadedMessage : UnableToUnloadMessage) + "\n\n");
  return 0;
}

int RunWithoutResidentCopy(Engine& engine) {
  if (const auto refused = RefuseWithoutTerminal(engine)) return *refused;
  Video* video = engine.platform.video;
  // The terminal is taken before anything is drawn or searched, so Esc reaches a lookup.
  video->Acquire();
  LoadMouse(engine, MouseStateSizeOf(engine.platform.mouse));
  PrepareSessions(engine);
  // Auto-Lookup runs only for a text given with -N, whatever the settings said.
  engine.settings.autoLookup = engine.settings.lookupPending;
  RunSession(engine);
  video->Release(engine.viewer.leaveImage);
  return 0;
}

// The mouse line of the resident start; a mouse whose state does not fit is not used.
void ReportMouse(Engine& engine) {
  Mouse* mouse = engine.platform.mouse;
  const int size = MouseStateSizeOf(mouse);
  Console& console = engine.platform.console;
  if (LoadMouse(engine, size)) {
    mouse->SaveState(engine.mouse.stateBuffer);
    console.Write("\n" + std::string(MouseLoadedMessage));
  } else if (size > MouseStateLimit) {
    console.Write("\n" + std::string(MouseTooLargeMessage) + " (" + std::to_string(size) + "/" +
                  std::to_string(MouseStateLimit) + ")");
  } else {
    console.Write("\n" + std::string(MouseNotFoundMessage));
  }
}

int RunResident(Engine& engine) {
  if (const auto refused = RefuseWithoutTerminal(engine)) return *refused;
  ShowSignOn(engine);
  engine.screen.currentAttribute = 0x07;
  // The box stays in the user's terminal, above the shell that starts under it.
  engine.platform.video->Release(true);
  engine.platform.console.Write("\n");
  ReportMouse(engine);
  engine.kernel.stackBase = 0;
  engine.kernel.stackTop = EventStackSize;
  PrepareSessions(engine);
  InstallEvents(engine);
  // No expanded memory exists on this machine.
  engine.platform.console.Write("\n" + std::string(MemoryUsedMessage) +
                                std::string(engine.settings.conventionalOnly
                                                ? ConventionalMessage
                                                : NoExpandedMemoryMessage) +
                                "\n");
  std::string error;
  if (!StartApplication(engine, error)) {
    engine.platform.console.Write(std::string(NoShellMessage) + error + "\n");
    return 1;
  }
  return GoResident(engine);
}

// --export: the pages, or the reason there are none.
int RunExport(Engine& engine, const ExportRequest& request) {
  // The guide's text in its code page, as the viewer and the other shell commands read it.
  engine.settings.codePage = GuideCodePage(engine, request.guide, true);
  const ExportResult result = ExportGuide(engine, request);
  Console& console = engine.platform.console;
  if (!result.ok()) {
    console.WriteError("qx: " + result.error);
    return UsageErrorStatus;
  }
  if (result.leftOut > 0) {
    console.WriteError("qx: only the first " + std::to_string(MaxExportPages) +
                       " entries were written; links to the other " +
                       std::to_string(result.leftOut) + " are plain text");
  }
  return 0;
}

}  // namespace

int RunStartup(Engine& engine) {
  Settings& settings = engine.settings;
  ReadEnvironment(engine);
  if (!ReadSettingsEnvironment(engine)) {
    engine.platform.console.WriteError(std::string(QxIniNotADirectoryMessage) +
                                       engine.directories.qxIniValue);
    return 1;
  }
  PrepareScreen(engine);
  LoadSettings(engine);
  ParseCommandLine(engine);
  // The shell commands print what they were asked for and nothing else: no screen, no beep.
  if (engine.startup.tool.command != ToolCommand::None) return RunTool(engine, engine.startup.tool);
  if (engine.startup.exportRequest) return RunExport(engine, *engine.startup.exportRequest);
  if (settings.helpFileGiven &&
      engine.platform.environment.IsDirectory(engine.startup.helpFileArgument)) {
    engine.platform.console.WriteError(std::string(HelpFileIsADirectoryMessage) +
                                       engine.startup.helpFileArgument);
    engine.platform.console.WriteError(TryHelpMessage);
    return UsageErrorStatus;
  }
  // The version needs nothing else, not even the list of help files.
  if (settings.showHelp) {
    RestoreBlink(engine);
    engine.platform.console.Write(HelpText);
    return 0;
  }
  if (settings.showVersion) {
    RestoreBlink(engine);
    engine.platform.console.Write(std::string(VersionText) + "\n");
    return 0;
  }
  if (settings.showHistory) {
    PrintHistory(engine);
    return 0;
  }
  // A viewer without a terminal is refused before the guides are looked for.
  if (!settings.residentMode && !settings.showUsage) {
    if (const auto refused = RefuseWithoutTerminal(engine)) return *refused;
  }
  if (!settings.unloadRequested && !settings.helpFileGiven) LoadHelpFileList(engine);
  if (settings.residentMode) RestoreBlink(engine);

  if (settings.showUsage) {
    ShowUsage(engine);
    // The screen stays in the terminal after the program.
    if (engine.platform.video != nullptr) engine.platform.video->Release(true);
    return 0;
  }
  if (settings.unloadRequested && settings.noMemoryScan) {
    Report(engine, UnloadWithoutScanMessage);
    return 0;
  }
  if (settings.residentMode && !settings.noMemoryScan) {
    const std::uint16_t version = FindResidentCopy(engine);
    const bool found = version != 0;
    if (found && version != ResidentVersion) {
      Report(engine, Format(OtherVersionMessage, version, ResidentVersion));
      return 0;
    }
    if (found && settings.unloadRequested) return UnloadCopy(engine);
    if (found && !settings.unloadRequested) {
      Report(engine, std::string(AlreadyLoadedMessage) + settings.hotKeyName.data());
      return 0;
    }
    if (!found && settings.unloadRequested) {
      Report(engine, AlreadyUnloadedMessage);
      return 0;
    }
  }
  std::string place;
  if (engine.startup.gotoGiven) {
    place = ChooseGotoGuide(engine, engine.startup.gotoPlace, settings.helpFileGiven,
                            engine.startup.helpFileArgument);
  }
  if (!CopyHelpPath(engine)) {
    engine.platform.console.Write("\n" + std::string(PathTooLongMessage) + settings.helpFileName +
                                  "\n\n");
    return 0;
  }
  // A place that is not there is refused before anything is drawn.
  if (engine.startup.gotoGiven) {
    if (const auto refusal = PrepareGoto(engine, place)) {
      engine.platform.console.WriteError(Utf8ToCp437(*refusal));
      return UsageErrorStatus;
    }
  }
  ReadStartingHelpFile(engine);
  if (!settings.residentMode) return RunWithoutResidentCopy(engine);
  return RunResident(engine);
}

}  // namespace qx
