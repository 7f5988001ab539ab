// A deterministic simulated PC for tests: every service of the platform, in memory, with the
// PC's conventions. Nothing blocks: a wait for a key with none queued is a test error.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_dos.h"

namespace qx {

class SimEnvironment final : public Environment {
 public:
  std::map<std::string, std::string, std::less<>> variables;
  std::string programDirectory = "C:\\QX\\";
  std::string configHome;
  std::string dataHome;
  std::string runtimeDirectory;
  std::string systemDataDirectory;
  std::vector<std::string> madeDirectories;
  std::vector<std::string> sharedDirectories;  // ones that others may write to

  std::optional<std::string> Variable(std::string_view name) const override;
  std::string ProgramDirectory() const override { return programDirectory; }
  std::string ConfigHome() const override { return configHome; }
  std::string DataHome() const override { return dataHome; }
  std::string RuntimeDirectory() const override { return runtimeDirectory; }
  std::string SystemDataDirectory() const override { return systemDataDirectory; }
  bool MakePrivateDirectory(std::string_view path) override;
  bool IsPrivateDirectory(std::string_view path) const override;
  std::vector<std::string> directories;  // what IsDirectory answers true for
  // "~" and "~user" as ExpandHome replaces them: the name after the tilde, and its home.
  std::map<std::string, std::string, std::less<>> homes;
  std::string ExpandHome(std::string_view path) const override {
    if (!path.starts_with('~')) return std::string(path);
    const std::size_t end = std::min(path.find_first_of("/\\"), path.size());
    const auto home = homes.find(path.substr(1, end - 1));
    if (home == homes.end()) return std::string(path);
    return home->second + std::string(path.substr(end));
  }
  bool IsDirectory(std::string_view path) const override {
    for (const std::string& directory : directories) {
      if (directory == path) return true;
    }
    return false;
  }

  SimDos* dos = nullptr;  // where made directories appear
};

// Time moves only when a test or a wait moves it.
class SimClock final : public Clock {
 public:
  std::uint64_t milliseconds = 0;
  std::uint64_t stepPerRead = 0;  // time that passes at each read of it, for work that looks
  std::uint32_t Ticks() override;
  std::uint64_t Milliseconds() override { return milliseconds += stepPerRead; }
  void Sleep(std::uint32_t ms) override { milliseconds += ms; }
};

class SimSpeaker final : public Speaker {
 public:
  struct Event {
    std::uint16_t divisor;  // 0 with on false: the speaker was switched off
    bool on;
  };
  std::vector<Event> events;
  void Tone(std::uint16_t divisor) override { events.push_back({divisor, true}); }
  void Off() override { events.push_back({0, false}); }
  int ToneCount() const;
};

// Records console output as text; every Clear starts a new screen.
class SimConsole final : public Console {
 public:
  std::string text;  // what was written since the last Clear
  int clears = 0;
  void Clear() override {
    ++clears;
    text.clear();
  }
  void Write(std::string_view t) override { text.append(t); }
  std::string errors;  // every line written to standard error, each ended by "\n"
  void WriteError(std::string_view line) override {
    errors.append(line);
    errors.push_back('\n');
  }
  // The current line is cut back to the column (or filled with blanks up to it).
  bool MoveToColumn(int column) override;
  std::string output;  // what shell commands printed
  void WriteOutput(std::string_view utf8) override { output.append(utf8); }
  bool errorIsTerminal = false;
  std::vector<std::string> progress;  // every progress line shown
  bool ShowProgress(std::string_view utf8) override {
    if (errorIsTerminal) progress.emplace_back(utf8);
    return errorIsTerminal;
  }
};

class SimVideo final : public Video {
 public:
  SimVideo();
  VideoProbe probe;
  VideoGeometry geometry;
  std::vector<Cell> page;
  std::uint16_t cursorShape = 0x0607;
  int cursorColumn = 0;
  int cursorRow = 0;
  bool blink = true;
  int presents = 0;
  int acquires = 0;
  bool herculesRetrace = false;  // bit 7 of the status port changes, as on a Hercules card
  int statusReads = 0;
  int retraceWaits = 0;

  // Makes the page match the geometry (rows from the BIOS byte, as the engine reads it).
  void Resize(int rows, int columns);

  VideoProbe Probe() override { return probe; }
  VideoGeometry Geometry() override { return geometry; }
  std::span<Cell> Page() override { return page; }
  void SetCursorPosition(int column, int row) override;
  std::uint16_t CursorShape() override { return cursorShape; }
  void SetCursorShape(std::uint16_t shape) override { cursorShape = shape; }
  bool Blink() override { return blink; }
  void SetBlink(bool on) override { blink = on; }
  std::uint8_t ReadStatusPort() override;
  void WaitForRetrace() override { ++retraceWaits; }
  void Acquire() override { ++acquires; }
  void Present() override { ++presents; }
  bool available = true;  // false: output to a file or a pipe
  bool cursorAddressing = true;
  bool resized = false;  // set by a test that resizes the screen under a running viewer
  bool Available() override { return available; }
  bool CursorAddressing() override { return cursorAddressing; }
  bool TakeResized() override { return std::exchange(resized, false); }
  void Release(bool keepImage) override {
    released = true;
    keptImage = keepImage;
  }
  bool released = false;
  bool keptImage = false;
};

class SimKeyboard final : public Keyboard {
 public:
  KeyBuffer buffer;
  std::uint8_t shiftFlags = 0;
  std::uint8_t lastMakeCode = 0;
  // Keys that arrive while the engine waits, one per wait, as if typed then. A wait without
  // end when the script is used up is a test error: the run aborts.
  std::vector<KeyCode> script;
  std::size_t scriptPosition = 0;
  SimClock* clock = nullptr;

  KeyBuffer& Buffer() override { return buffer; }
  // What a test holds down, and what was held with the key at the head.
  std::uint8_t ShiftFlags() override { return shiftFlags | buffer.HeadShifts(); }
  // The left Ctrl and left Alt bits a test holds down; without them, Ctrl and Alt are left.
  std::optional<std::uint8_t> leftKeys;
  std::uint8_t LeftKeyFlags() override { return leftKeys ? *leftKeys : Keyboard::LeftKeyFlags(); }
  std::uint8_t LastMakeCode() override { return lastMakeCode; }
  bool WaitForKey(std::uint32_t milliseconds) override;
  void SetPortHook(PortHook hook) override { portHook = std::move(hook); }

  // What is held down from the script's key at that position on.
  struct Held {
    std::uint8_t shiftFlags = 0;
    std::optional<std::uint8_t> leftKeys;
  };
  std::map<std::size_t, Held> heldFrom;
  // A key pressed at the port just before the script's key at that position is typed.
  struct PortPress {
    std::uint8_t makeCode = 0;
    std::uint8_t shifts = 0;
  };
  std::map<std::size_t, PortPress> portPresses;
  // Called just before a port press, while the engine waits for the key after it.
  std::function<void()> beforePortPress;
  PortHook portHook;
};

// No mouse driver unless a test installs one by setting present.
class SimMouse final : public Mouse {
 public:
  bool present = false;
  std::uint16_t stateSize = 0;
  MouseMotion motion;
  std::uint16_t buttons = 0;
  std::array<int, 3> presses{};
  // Button states that the next reads of the buttons give in turn, before buttons.
  std::vector<std::uint16_t> buttonReads;
  int saves = 0;
  int restores = 0;
  int silenced = 0;
  int resets = 0;
  int polls = 0;

  bool Present() override { return present; }
  std::uint16_t StateSize() override { return present ? stateSize : 0; }
  void SaveState(std::span<std::uint8_t> into) override;
  void RestoreState(std::span<const std::uint8_t> /*from*/) override { ++restores; }
  void SilenceHandlers() override { ++silenced; }
  void Reset() override { ++resets; }
  MouseMotion ReadMotion() override;
  std::uint16_t Buttons() override;
  int TakePresses(int button) override;
};

// The application under a resident copy, as a script of what happens: keys at the port and
// ticks, and whether DOS is busy at each tick.
class SimHost final : public Host {
 public:
  struct Event {
    // Key: at the port. Typed: a key the user typed that reaches the application's buffer.
    // Read: the application reads every key waiting for it. UnloadAsked: a later start asks
    // the copy to unload.
    enum class Kind : std::uint8_t { Key, Tick, Typed, Read, UnloadAsked } kind = Kind::Tick;
    std::uint8_t makeCode = 0;
    std::uint8_t shifts = 0;
    KeyCode key = 0;
  };
  std::vector<Event> events;  // what Run replays
  int exitStatus = 0;
  // DOS busy now, and at each later tick that the application is let run, one entry a tick;
  // when used up it stays as the last entry says.
  bool busy = false;
  std::vector<bool> busyAtTicks;
  bool shellActive = true;
  bool ticksWanted = false;
  int ticksRun = 0;
  int screensTaken = 0;
  int screensGiven = 0;
  bool keptImage = false;
  std::vector<std::uint8_t> takenKeys;  // make codes the hook took
  SimClock* clock = nullptr;
  SimVideo* video = nullptr;
  std::vector<Cell> applicationScreen;  // what TakeScreen puts into the page, when not empty

  // Where the application reads its keys (the BIOS buffer), and what it read, in order.
  KeyBuffer applicationKeys;
  std::vector<KeyCode> applicationRead;
  bool pastedText = false;  // the application takes pasted text as such
  struct TypedBatch {
    int tick = 0;  // the ticks delivered before it
    std::vector<KeyCode> keys;
    bool asPaste = false;
  };
  std::vector<TypedBatch> typedBatches;
  std::vector<std::string> messages;
  int ticksDelivered = 0;
  // Called at each tick before the kernel hears of it, with the tick's number from 1.
  std::function<void(int)> beforeTick;

  bool startFails = false;
  bool started = false;
  std::array<std::uint8_t, 6> residentCopy{};        // what a copy this runs under answers
  UnloadAnswer unloadAnswer = UnloadAnswer::NoCopy;  // and to a request to unload
  int innerCopies = 0;                               // copies started inside this one that live
  std::vector<bool> unloadAnswers;                   // what the hook said to each UnloadAsked
  int unloads = 0;                                   // times the host stopped being resident
  bool unloadedAfterPopUp = false;

  bool Start(const std::vector<std::string>& directories, std::array<std::uint8_t, 6> signature,
             std::string& error) override;
  int Run(const HostHooks& hooks) override;
  std::array<std::uint8_t, 6> AskResidentCopy() override { return residentCopy; }
  UnloadAnswer AskUnload() override { return unloadAnswer; }
  bool HooksTakenOver() override { return innerCopies > 0; }
  void Unload(bool afterPopUp) override;
  bool ApplicationBusy() override { return busy; }
  void RunApplicationOneTick() override;
  bool ShellIsActive() override { return shellActive; }
  void WantTicks(bool wanted) override { ticksWanted = wanted; }
  void TakeScreen() override;
  void GiveScreenBack(bool keepImage) override;
  bool InputWaiting() override { return !applicationKeys.Empty(); }
  bool TakesPastedText() override { return pastedText; }
  void TypeKeys(std::span<const std::uint16_t> keys, bool asPaste) override;
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
};

// Regular expressions by the standard library's matcher in its extended syntax: the same
// language as the machine's, slower, for tests.
class SimPatterns final : public Patterns {
 public:
  std::unique_ptr<Pattern> Compile(std::string_view expression, std::string& error) override;
};

// One simulated PC. platform() is the view the engine is given.
class SimPlatform {
 public:
  SimPlatform();
  SimPlatform(const SimPlatform&) = delete;
  SimPlatform& operator=(const SimPlatform&) = delete;

  SimDos disk;
  Dos dos{disk};
  SimEnvironment environment;
  SimClock clock;
  SimSpeaker speaker;
  SimConsole console;
  SimVideo video;
  SimKeyboard keyboard;
  SimMouse mouse;
  SimHost host;
  SimPatterns patterns;

  Platform& platform() { return platform_; }

 private:
  Platform platform_;
};

}  // namespace qx
