// Classifying the display, reading its geometry, the blink switch and the colour sets.
#include <algorithm>

#include "screen/screen_engine.h"
#include "screen/text_screen.h"

namespace qx {
namespace {

constexpr std::uint8_t MonochromeMode = 7;
constexpr int HerculesReads = 8192;
constexpr std::uint32_t HerculesTicks = 3;

// A Hercules card toggles bit 7 of its status port with the vertical retrace; an MDA never.
AdapterClass HerculesOrMda(ScreenEngine& engine) {
  Video& video = *engine.platform.video;
  Clock& clock = engine.platform.clock;
  // The first reading is only the reference level: a later change in either direction is enough to
  // decide for Hercules.
  const std::uint8_t first = video.ReadStatusPort() & 0x80;
  const std::uint32_t start = clock.Ticks();
  // Whichever limit comes first ends the loop, 8192 reads or 3 ticks, so a bit that never changes
  // cannot hold up the start.
  for (int i = 0; i < HerculesReads && clock.Ticks() - start < HerculesTicks; ++i) {
    if ((video.ReadStatusPort() & 0x80) != first) return AdapterClass::Hercules;
  }
  return AdapterClass::Mda;
}

void ClassifyMonochromeMode(ScreenEngine& engine, const VideoProbe& probe) {
  TextScreen& screen = engine.screen;
  screen.insertCursorShape = 0x000C;
  screen.overwriteCursorShape = 0x0B0C;
  screen.colorDisplay = false;
  const std::uint8_t code = probe.activeDisplayCode;
  // The codes are tested from the highest range down, so each branch needs only its lower bound: 9
  // gives Mcga, 8 gives Vga and 6 gives Ega. A code below 5, or no display combination at all,
  // leaves the decision to the status port.
  if (probe.displayCombination && code >= 9) {
    screen.adapterClass = AdapterClass::Mcga;
  } else if (probe.displayCombination && code >= 7) {
    screen.adapterClass = AdapterClass::Vga;
  } else if (probe.displayCombination && code >= 5) {
    screen.adapterClass = AdapterClass::Ega;
  } else {
    screen.adapterClass = HerculesOrMda(engine);
  }
}

void ClassifyEgaOrBetter(TextScreen& screen, const VideoProbe& probe) {
  screen.adapterClass = AdapterClass::Ega;
  screen.colorDisplay = true;
  // Without a display code nothing finer can be told, so the class stays Ega with colour.
  if (!probe.displayCombination) return;
  const std::uint8_t code = probe.activeDisplayCode;
  if (code == 1) {
    // A monochrome adapter is the active one.
    screen.adapterClass = AdapterClass::Mda;
    screen.colorDisplay = false;
    return;
  }
  // Odd codes stand for monochrome displays here: 7 turns colour off, 8 leaves it on.
  if (code % 2 == 1) screen.colorDisplay = false;
  // The class is counted up from Ega, so this depends on the order of the enumerators in
  // AdapterClass. Code 4 stays at Ega, code 8 goes one step up and code 12 goes two.
  int level = static_cast<int>(AdapterClass::Ega);
  if (code >= 5) ++level;
  if (code >= 9) ++level;
  screen.adapterClass = static_cast<AdapterClass>(level);
}

void ClassifyColorMode(TextScreen& screen, const VideoProbe& probe) {
  screen.insertCursorShape = 0x0007;
  screen.overwriteCursorShape = 0x0607;
  // EGA information settles the matter before the ROM and machine model tests, which then apply
  // only to displays without it.
  if (probe.egaInformation) {
    ClassifyEgaOrBetter(screen, probe);
    return;
  }
  screen.adapterClass = AdapterClass::Cga;
  screen.colorDisplay = true;
  if (probe.romSaysCompaqMono) {
    screen.colorDisplay = false;
    return;
  }
  // Only the first three models get the snow guard. 0xFA goes through the display code even
  // without EGA information, which replaces the Cga class set above. Other models keep plain Cga.
  switch (probe.machineModel) {
    case 0xFF:
    case 0xFE:
    case 0xFB:
      screen.adapterClass = AdapterClass::CgaSnow;
      screen.snowGuard = true;
      break;
    case 0xFA:
      ClassifyEgaOrBetter(screen, probe);
      break;
    default:
      break;
  }
}

}  // namespace

void DetectAdapter(ScreenEngine& engine) {
  TextScreen& screen = engine.screen;
  Video& video = *engine.platform.video;
  const VideoProbe probe = video.Probe();
  screen.videoMode = probe.videoMode;
  const bool monochromeMode = probe.videoMode == MonochromeMode;

  // An absent, hidden or odd cursor shape is reset to the mode's standard one.
  const std::uint16_t shape = video.CursorShape();
  // The high byte is the first scan line and the low byte the last, so 0x2000 has start 32 and is
  // reset. 0x0607 is listed for the monochrome mode, where it becomes 0x0B0C; in a colour mode it
  // is just written again.
  const int start = shape >> 8;
  const int end = shape & 0xFF;
  if (shape == 0 || end >= 15 || start >= 15 || shape == 0x0607) {
    video.SetCursorShape(monochromeMode ? 0x0B0C : 0x0607);
  }

  // This gives 0x3BA in the monochrome mode and 0x3DA in the others.
  screen.statusPort = (monochromeMode ? 0x3B4 : 0x3D4) + 6;
  // Cleared before classifying, because the branches below only ever set it; the access routines
  // are chosen from it afterwards.
  screen.snowGuard = false;
  if (monochromeMode) {
    ClassifyMonochromeMode(engine, probe);
  } else {
    ClassifyColorMode(screen, probe);
  }
  screen.access = screen.snowGuard ? &SnowGuardedAccess : &PlainAccess;
  screen.colorless = probe.colorless;

  // The geometry must come first: the pen starts at the cursor position it reads.
  ReadGeometry(engine);
  SetPen(engine, screen.cursorColumn, screen.cursorRow);
}

void ReadGeometry(ScreenEngine& engine) {
  TextScreen& screen = engine.screen;
  const VideoGeometry g = engine.platform.video->Geometry();
  screen.videoMode = g.videoMode;
  screen.activePage = g.activePage;
  screen.pageStart = g.pageStart;
  screen.cursorColumn = g.cursorColumn;
  screen.cursorRow = g.cursorRow;
  // 9 to 70 rows are taken as reported; anything else counts as 25.
  screen.rows = (g.rowsByte >= 8 && g.rowsByte <= 69) ? g.rowsByte + 1 : 25;
  // At least one column keeps the sizes below from becoming zero. layoutColumns is clamped
  // separately, so it can differ from the real width that cell and byte counts use. With 25 rows
  // of 80 columns there are 2000 cells, 4000 page bytes and 160 row bytes.
  screen.columns = std::max(g.columns, 1);
  screen.layoutColumns = std::clamp(screen.columns, NarrowestLayout, WidestLayout);
  screen.cellCount = screen.rows * screen.columns;
  screen.pageBytes = 2 * screen.cellCount;
  screen.rowBytes = 2 * screen.columns;
}

bool SetBlink(ScreenEngine& engine, bool on) {
  Video& video = *engine.platform.video;
  const bool previous = video.Blink();
  video.SetBlink(on);
  return previous;
}

void RestoreBlink(ScreenEngine& engine) {
  if (engine.platform.video != nullptr) SetBlink(engine, engine.screen.savedBlinkState);
}

void ApplyColorSets(ScreenEngine& engine) {
  TextScreen& screen = engine.screen;
  const bool blinkEnabled = engine.settings.blinkEnabled;
  // The old state has to be fetched while switching, as it decides the next step and is what
  // RestoreBlink puts back. Blinking ends up on only if it was on before and the settings want it.
  const bool previous = SetBlink(engine, blinkEnabled);
  // With blinking wanted, an application that chose bright backgrounds keeps them.
  if (!previous && blinkEnabled) SetBlink(engine, false);
  screen.savedBlinkState = previous;
  // A display without colours draws as -BW does, whatever colours the settings file holds.
  if (engine.settings.monochrome || screen.colorless) {
    screen.colorDisplay = false;
    screen.monoColors = MonoDefaults;
  }
  // Chosen last, after a colourless display or the monochrome setting has had its say.
  screen.activeColors = screen.colorDisplay ? screen.colorColors : screen.monoColors;
}

}  // namespace qx
