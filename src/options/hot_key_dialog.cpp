/*
 * Runs a small modal dialog that turns the next key presses into a proposed hot key. SelectHotKey
 * owns the loop: ReadDialogInput delivers a key or click, TakeCandidate turns a key into a code
 * and name through CandidateFor and shows them, and Accept hands the pending code to the kernel
 * hook and the settings. What is shown is kept in engine.hotKeyDialog, so DrawDialog can rebuild
 * the whole dialog at any time. The readEveryKey hook is switched on before the loop and off after
 * it, and the two calls must stay paired.
 */
#include "options/hot_key_dialog.h"

#include <algorithm>
#include <string>

#include "dialog_engine.h"
#include "document/overlays.h"
#include "options/options_screen.h"
#include "platform/key_codes.h"
#include "screen/format.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "viewer/mouse.h"
#include "viewer/relayout.h"

namespace qx {

// clang-format off
const std::array<std::string_view, LastNamedScanCode + 1> KeyNames = {
    "",          "Esc",       "1",         "2",          "3",         "4",          "5",
    "6",         "7",         "8",         "9",          "0",         "Minus",      "=",
    "BkSpace",   "Tab",       "Q",         "W",          "E",         "R",          "T",
    "Y",         "U",         "I",         "O",          "P",         "[",          "]",
    "Enter",     "",          "A",         "S",          "D",         "F",          "G",
    "H",         "J",         "K",         "L",          "Semicolon", "Quote",      "`",
    "",          "\\",        "Z",         "X",          "C",         "V",          "B",
    "N",         "M",         "Comma",     "Period",     "/",         "",           "*(Pad)",
    "",          "Space",     "",          "F1",         "F2",        "F3",         "F4",
    "F5",        "F6",        "F7",        "F8",         "F9",        "F10",        "",
    "",          "Home",      "UpArrow",   "PgUp",       "Minus(Pad)", "LtArrow",   "5(Pad)",
    "RtArrow",   "Plus(Pad)", "End",       "DnArrow",    "PgDn",      "Ins",        "Del",
    "",          "",          "",          "F11",        "F12",
};
// clang-format on

namespace {

constexpr int FrameLeft = 34;
constexpr int FrameWidth = 40;
constexpr int FrameRows = 12;
constexpr int TextColumn = 36;
constexpr int FieldColumn = 49;
constexpr int FieldWidth = 23;
// The name starts one cell inside the highlighted field, and both end in the same column: 49 + 23
// - 1 = 50 + 22 - 1 = 71.
constexpr int NameColumn = 50;
constexpr int NameWidth = 22;
constexpr int PortLineWidth = 36;
constexpr std::uint8_t ModifierBits = 0x0F;  // Shift, Ctrl, Alt

// The modifiers in the order they are looked at; the first one held is the hot key's.
struct Modifier {
  // Low byte the BIOS shift flags, high byte the left Ctrl and left Alt bits, as CandidateFor
  // receives them.
  std::uint16_t held;  // bits of the shift state
  std::uint16_t left;  // those of them that must be clear (Ctrl without left Ctrl is right)
  // Goes into the code's high byte by OR. The right Ctrl and right Alt patterns are the left ones
  // with the grey bits added: 0x0400 | 0x0300 = 0x0700.
  std::uint16_t pattern;
  std::string_view prefix;
};
constexpr std::array<Modifier, 6> Modifiers = {{
    {0x0001, 0x0000, 0x0100, "Rt-Shift-"},
    {0x0002, 0x0000, 0x0200, "Lt-Shift-"},
    {0x0100, 0x0000, 0x0400, "Lt-Ctrl-"},
    {0x0004, 0x0100, 0x0700, "Rt-Ctrl-"},
    {0x0200, 0x0000, 0x0800, "Lt-Alt-"},
    {0x0008, 0x0200, 0x0B00, "Rt-Alt-"},
}};
constexpr std::uint16_t GreyPattern = 0x0300;

void CopyName(std::array<char, HotKeyNameSize>& into, std::string_view name) {
  // Filling with zeros and copying at most size - 1 characters keeps the name terminated, which
  // the drawing code needs since it passes data() as a C string. A longer name is cut.
  into.fill('\0');
  std::copy_n(name.begin(), std::min(name.size(), into.size() - 1), into.begin());
}

// How far a narrow screen moves the dialog left, as it moves the Options / Help screen.
int Shift(const DialogEngine& engine) {
  return FitFrame(engine.screen, {FrameLeft, 0, FrameWidth, FrameRows}).left - FrameLeft;
}

void DrawPendingName(DialogEngine& engine) {
  const int row = FirstOptionRow(engine) + 5;
  const int shift = Shift(engine);
  engine.screen.currentAttribute = engine.screen.activeColors.highlight;
  // The whole field is cleared first, or the end of a longer earlier name would stay behind a
  // shorter one.
  ClearRect(engine, {NameColumn + shift, row, NameWidth, 1});
  PutStringAt(engine, NameColumn + shift, row, engine.screen.activeColors.highlight,
              engine.hotKeyDialog.pendingName.data());
}

void DrawPortLine(DialogEngine& engine) {
  const HotKeyDialog& dialog = engine.hotKeyDialog;
  const int row = FirstOptionRow(engine) + 7;
  const int shift = Shift(engine);
  const std::uint8_t bold = engine.screen.activeColors.bold;
  engine.screen.currentAttribute = bold;
  // The hexadecimal numbers vary in length, so the old line is cleared before the new one is
  // written.
  ClearRect(engine, {TextColumn + shift, row, PortLineWidth, 1});
  PutStringAt(engine, TextColumn + shift, row, bold,
              Format("Kbd Port: %X  Scan/Ascii: %X", dialog.portByte, dialog.key));
}

void DrawDialog(DialogEngine& engine) {
  const ColorSet& colors = engine.screen.activeColors;
  const Settings& settings = engine.settings;
  const int top = FirstOptionRow(engine);
  const int shift = Shift(engine);
  const int text = TextColumn + shift;
  DrawFrame(engine, {FrameLeft + shift, top, FrameWidth, FrameRows}, DoubleLine, colors.normal,
            false);
  PutStringAt(engine, text, top, colors.bold, " Select New Hot Key ");
  PutStringAt(engine, text, top + 3, colors.normal, "Old Hot Key: ");
  PutStringAt(engine, text + 13, top + 3, colors.bold,
              Format("%s  [%X]", settings.hotKeyName.data(), settings.hotKeyList[0]));
  PutStringAt(engine, text, top + 5, colors.normal, "New Hot Key:");
  engine.screen.currentAttribute = colors.highlight;
  ClearRect(engine, {FieldColumn + shift, top + 5, FieldWidth, 1});
  DrawPendingName(engine);
  // Before the first key there is nothing to report, so the line is left out; a redraw after a key
  // brings it back.
  if (engine.hotKeyDialog.keyShown) DrawPortLine(engine);
  PutStringAt(engine, 39 + shift, top + 10, colors.normal, "[ENTER = OK]      [ESC = Cancel]");
}

// What the dialog reads: a key as the BIOS gives it, or a click of the mouse.
struct DialogInput {
  KeyCode key = 0;
  bool clicked = false;  // the left button as Enter, the right as Esc, with nothing held
};

// The next key or click, the screen laid out again meanwhile when its size changes. The mouse's
// motion picks nothing here: it would make a cursor key the new hot key.
DialogInput ReadDialogInput(DialogEngine& engine) {
  for (;;) {
    if (engine.platform.video != nullptr && engine.platform.video->TakeResized()) {
      LayOutAnew(engine);
    }
    // Only the two click results are passed on. Any other result makes the loop poll again without
    // waiting, unless a key is ready; the wait is reached only when the mouse gave nothing.
    const KeyCode polled = PollMouse(engine);
    if (polled == key::Enter || polled == key::Esc) return {polled, true};
    if (KeyAvailable(engine) != 0) return {ReadKey(engine), false};
    if (polled == 0) engine.platform.keyboard->WaitForKey(Keyboard::Forever);
  }
}

// Enter: the pending key becomes the hot key, in the kernel at once.
void Accept(DialogEngine& engine) {
  HotKeyDialog& dialog = engine.hotKeyDialog;
  // No usable key has been pressed yet, or the last one had no name: the old hot key stays, though
  // the dialog still closes.
  if (dialog.pendingCode == 0) return;
  Settings& settings = engine.settings;
  // The hook needs the old code as well, so it is called before hotKeyList[0] is overwritten.
  dialog.hooks.changeHotKey(engine, settings.hotKeyList[0], dialog.pendingCode);
  settings.hotKeyList[0] = dialog.pendingCode;
  settings.hotKeyName = dialog.pendingName;
}

void TakeCandidate(DialogEngine& engine, KeyCode key) {
  HotKeyDialog& dialog = engine.hotKeyDialog;
  // The hook clears the byte as it reads it, so it is called once for each key and the result kept
  // for later redraws.
  dialog.portByte = dialog.hooks.takeLastPortByte(engine);
  dialog.key = key;
  dialog.keyShown = true;
  const HotKeyCandidate candidate = CandidateFor(dialog.portByte, key, engine.keyboard.shiftState);
  // A key without a name replaces an earlier good candidate with code 0, so Enter then changes
  // nothing.
  dialog.pendingCode = candidate.code;
  dialog.pendingName = candidate.name;
  DrawPortLine(engine);
  DrawPendingName(engine);
}

}  // namespace

// For a key that is not grey, port byte 0x23 with shift state 0x0008 passes over left Alt, since
// 0x0200 is clear, and matches right Alt: the code is 0x0B00 | 0x23 = 0x0B23 and the name
// "Rt-Alt-H".
HotKeyCandidate CandidateFor(std::uint8_t portByte, KeyCode key, std::uint16_t shiftState) {
  HotKeyCandidate candidate;
  std::uint16_t code = portByte;
  if (key::IsGreyKey(key)) code |= GreyPattern;
  std::string name;
  for (const Modifier& modifier : Modifiers) {
    if ((shiftState & modifier.held) == 0 || (shiftState & modifier.left) != 0) continue;
    name = modifier.prefix;
    code |= modifier.pattern;
    // Patterns of two modifiers are never mixed; with both Shift keys held the right one wins,
    // being first in the table.
    break;
  }
  // Must come before KeyNames is indexed, as the table ends at 0x58. The candidate's code is still
  // 0 here.
  if (portByte == 0 || portByte > LastNamedScanCode) {
    CopyName(candidate.name, InvalidKeyName);
    return candidate;
  }
  name += KeyNames[portByte];
  candidate.code = code;
  CopyName(candidate.name, name);
  return candidate;
}

void SelectHotKey(DialogEngine& engine) {
  HotKeyDialog& dialog = engine.hotKeyDialog;
  dialog.keyShown = false;
  dialog.pendingCode = 0;
  dialog.pendingName.fill('\0');
  DrawDialog(engine);
  dialog.hooks.readEveryKey(engine, true);
  {
    // Registers the dialog for redrawing while the loop runs. The inner block ends this before
    // DrawKeyHelp takes the area back.
    const OverlayScope shown(engine, [](DocumentEngine& e) { DrawDialog(DialogPart(e)); });
    for (;;) {
      const auto [key, clicked] = ReadDialogInput(engine);
      // The mask leaves out the lock flags, so Caps Lock or Num Lock does not count as a modifier.
      // With one held, Enter and Esc are candidates like other keys; a click ignores what is held.
      const bool modified = !clicked && (engine.keyboard.shiftState & ModifierBits) != 0;
      if (IsEnterKey(key) && !modified) {
        Accept(engine);
        break;
      }
      if (key == key::Esc && !modified) break;
      TakeCandidate(engine, key);
    }
  }
  DrawKeyHelp(engine);
  dialog.hooks.readEveryKey(engine, false);
}

}  // namespace qx
