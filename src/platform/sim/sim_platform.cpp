/*
 * Simulates the devices around the kernel for tests: console, environment, clock, speaker, video,
 * keyboard, mouse, host and patterns. A test fills in scripts and queues beforehand, the code
 * under test consumes them through the ordinary calls, and counters and lists record what
 * happened. Time passes only in simulation, when the keyboard or the host puts the shared clock to
 * sleep. SimPlatform joins the parts, so that they work on the same disk, clock and screen.
 */
#include "platform/sim/sim_platform.h"

#include <regex>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qx {

bool SimConsole::MoveToColumn(int column) {
  const std::size_t lineStart = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
  // Cuts or pads the last line to the column. With "ab\ncdef", column 2 leaves "cd" on the last
  // line and column 6 adds two spaces; a negative column counts as 0.
  text.resize(lineStart + static_cast<std::size_t>(std::max(column, 0)), ' ');
  return true;
}

std::optional<std::string> SimEnvironment::Variable(std::string_view name) const {
  auto it = variables.find(name);
  if (it == variables.end()) return std::nullopt;
  return it->second;
}

// A path is private unless it is listed, spelled exactly the same, in sharedDirectories.
bool SimEnvironment::IsPrivateDirectory(std::string_view path) const {
  return std::find(sharedDirectories.begin(), sharedDirectories.end(), path) ==
         sharedDirectories.end();
}

bool SimEnvironment::MakePrivateDirectory(std::string_view path) {
  madeDirectories.emplace_back(path);
  if (dos != nullptr) dos->AddDirectory(path);
  return true;
}

std::uint32_t SimClock::Ticks() {
  // Computed from the total time at each call, so fractions of a tick cut off here do not add up.
  return static_cast<std::uint32_t>(static_cast<double>(milliseconds) * TicksPerSecond / 1000.0);
}

int SimSpeaker::ToneCount() const {
  return static_cast<int>(
      std::count_if(events.begin(), events.end(), [](const Event& e) { return e.on; }));
}

SimVideo::SimVideo() {
  Resize(25, 80);
}

void SimVideo::Resize(int rows, int columns) {
  // The geometry holds the last row's number, not the count: 25 rows give 24. The page is filled
  // anew, so its old contents are lost.
  geometry.rowsByte = rows - 1;
  geometry.columns = columns;
  page.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), Cell{0x0720});
}

void SimVideo::SetCursorPosition(int column, int row) {
  cursorColumn = column;
  cursorRow = row;
  geometry.cursorColumn = column;
  geometry.cursorRow = row;
}

// With herculesRetrace on, bit 7 changes at each read (0x01, 0x81, 0x01), so a loop that waits for
// it to change comes to an end.
std::uint8_t SimVideo::ReadStatusPort() {
  ++statusReads;
  const bool bit7 = herculesRetrace && (statusReads % 2 == 0);
  return static_cast<std::uint8_t>((bit7 ? 0x80 : 0x00) | 0x01);
}

// Keys already in the buffer come first, then a port press set for this place in the script, then
// the script's next key. When nothing is left, a limited wait passes on the clock and returns
// false.
bool SimKeyboard::WaitForKey(std::uint32_t milliseconds) {
  if (!buffer.Empty()) return true;
  if (const auto press = portPresses.find(scriptPosition); press != portPresses.end()) {
    const PortPress pressed = press->second;
    // Copied and erased before the hooks run, so the press is delivered once even if a hook waits
    // for a key itself.
    portPresses.erase(press);
    if (beforePortPress) beforePortPress();
    lastMakeCode = pressed.makeCode;
    // A press that the hook takes ends the wait without a key; otherwise the script goes on below.
    if (portHook && portHook(pressed.makeCode, pressed.shifts)) return false;
  }
  if (scriptPosition < script.size()) {
    // The shift state changes together with the key at this position and holds until a later entry
    // changes it.
    if (const auto held = heldFrom.find(scriptPosition); held != heldFrom.end()) {
      shiftFlags = held->second.shiftFlags;
      leftKeys = held->second.leftKeys;
    }
    buffer.Put(script[scriptPosition++]);
    return true;
  }
  // No key can arrive any more, so the test would hang; it stops with a message instead.
  if (milliseconds == Forever) {
    std::fprintf(stderr, "simulated keyboard: a read waits for a key that no test queued\n");
    std::abort();
  }
  if (clock != nullptr) clock->Sleep(milliseconds);
  return false;
}

void SimMouse::SaveState(std::span<std::uint8_t> into) {
  std::fill(into.begin(), into.end(), std::uint8_t{0x4D});
  ++saves;
}

std::uint16_t SimMouse::Buttons() {
  // Each read uses up one queued state; after the last, that state stays.
  if (!buttonReads.empty()) {
    buttons = buttonReads.front();
    buttonReads.erase(buttonReads.begin());
  }
  return buttons;
}

// Returns the motion gathered since the last call and clears it, so it is not counted twice.
MouseMotion SimMouse::ReadMotion() {
  ++polls;
  const MouseMotion taken = motion;
  motion = {};
  return taken;
}

int SimMouse::TakePresses(int button) {
  if (button < 0 || button >= static_cast<int>(presses.size())) return 0;
  const int count = presses[static_cast<std::size_t>(button)];
  presses[static_cast<std::size_t>(button)] = 0;
  return count;
}

bool SimHost::Start(const std::vector<std::string>& /*directories*/,
                    std::array<std::uint8_t, 6> /*signature*/, std::string& error) {
  if (startFails) error = "no shell";
  started = !startFails;
  return started;
}

int SimHost::Run(const HostHooks& hooks) {
  for (const Event& event : events) {
    // An unloaded copy only passes the application's bytes: the kernel hears of nothing.
    if (unloads > 0) break;
    if (event.kind == Event::Kind::UnloadAsked) {
      // Without a hook to ask, the request counts as refused.
      const bool accepted = hooks.unloadAsked && hooks.unloadAsked();
      unloadAnswers.push_back(accepted);
      if (accepted) Unload(false);
    } else if (event.kind == Event::Kind::Tick) {
      // 55 milliseconds is about one PC timer tick. The clock moves before the hooks run, so they
      // see the new time.
      if (clock != nullptr) clock->Sleep(55);
      ++ticksDelivered;
      if (beforeTick) beforeTick(ticksDelivered);
      hooks.tick();
    } else if (event.kind == Event::Kind::Typed) {
      applicationKeys.Put(event.key);
    } else if (event.kind == Event::Kind::Read) {
      while (const auto key = applicationKeys.Take())
        applicationRead.push_back(*key);
    } else if (hooks.takesKey(event.makeCode, event.shifts) &&
               hooks.keyPressed(event.makeCode, event.shifts)) {
      takenKeys.push_back(event.makeCode);
    }
  }
  return exitStatus;
}

void SimHost::Unload(bool afterPopUp) {
  ++unloads;
  unloadedAfterPopUp = afterPopUp;
  ticksWanted = false;
}

void SimHost::RunApplicationOneTick() {
  ++ticksRun;
  if (clock != nullptr) clock->Sleep(55);
  if (!busyAtTicks.empty()) {
    // The last state in the list stays once the list is used up.
    busy = busyAtTicks.front();
    busyAtTicks.erase(busyAtTicks.begin());
  }
}

void SimHost::TakeScreen() {
  ++screensTaken;
  if (video != nullptr && !applicationScreen.empty()) {
    // The smaller size limits the copy; cells past the application's screen keep what they had.
    std::copy_n(applicationScreen.begin(), std::min(applicationScreen.size(), video->page.size()),
                video->page.begin());
  }
}

void SimHost::GiveScreenBack(bool keepImage) {
  ++screensGiven;
  keptImage = keepImage;
}

void SimHost::TypeKeys(std::span<const std::uint16_t> keys, bool asPaste) {
  // Kept with the number of ticks delivered so far, so a test can tell when each batch was typed.
  // The keys then wait in applicationKeys until a Read event drains them.
  typedBatches.push_back({ticksDelivered, {keys.begin(), keys.end()}, asPaste});
  for (const KeyCode key : keys)
    applicationKeys.Put(key);
}

namespace {

class SimPattern final : public Pattern {
 public:
  explicit SimPattern(std::regex expression) : expression_(std::move(expression)) {}
  bool Matches(std::string_view bytes) const override {
    // A search, not a full match: the expression may match anywhere in the bytes.
    return std::regex_search(bytes.begin(), bytes.end(), expression_);
  }

 private:
  std::regex expression_;
};

}  // namespace

// Compiles a POSIX extended expression that ignores case. A faulty one gives null and the
// library's message in error; on success error is left alone.
std::unique_ptr<Pattern> SimPatterns::Compile(std::string_view expression, std::string& error) {
  try {
    return std::make_unique<SimPattern>(std::regex(
        std::string(expression), std::regex::extended | std::regex::icase | std::regex::nosubs));
  } catch (const std::regex_error& refused) {
    error = refused.what();
    return nullptr;
  }
}

SimPlatform::SimPlatform()
    : platform_{dos,    environment, clock,  speaker, console,  DosTraits,
                &video, &keyboard,   &mouse, &host,   &patterns} {
  // Connected here because the parts reach each other through pointers: directories made by the
  // environment appear on the disk, and waits of the keyboard and the host move the same clock.
  environment.dos = &disk;
  keyboard.clock = &clock;
  host.clock = &clock;
  host.video = &video;
  // The program's directory must exist before files can be opened or created in it.
  disk.AddDirectory(environment.programDirectory);
}

}  // namespace qx
