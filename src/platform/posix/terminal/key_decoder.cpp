#include "platform/posix/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace qx {
namespace {

constexpr std::uint8_t Esc = 0x1B;
constexpr std::size_t LongestSequence = 32;  // longer ones are no key and are dropped

// ---------------------------------------------------------------- the typewriter keys

struct CharacterKey {
  std::uint8_t scan;
  char plain;
  char shifted;
};

// The PC's US layout: which key gives which character, without and with Shift.
constexpr std::array<CharacterKey, 48> CharacterKeys = {{
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
}};

// What Ctrl gives on the keys that have a control character.
struct ControlKey {
  std::uint8_t scan;
  std::uint8_t character;
};
constexpr std::array<ControlKey, 6> ControlPunctuation = {
    {{0x03, 0x00}, {0x07, 0x1E}, {0x0C, 0x1F}, {0x1A, 0x1B}, {0x1B, 0x1D}, {0x2B, 0x1C}}};

KeyCode Code(std::uint8_t scan, std::uint8_t character) {
  return static_cast<KeyCode>((scan << 8) | character);
}

bool IsLetterScan(std::uint8_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32);
}

const CharacterKey* FindCharacterKey(char c, bool& shifted) {
  for (const auto& key : CharacterKeys) {
    if (key.plain == c) {
      shifted = false;
      return &key;
    }
    if (key.shifted == c) {
      shifted = c != ' ';
      return &key;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- the other keys

enum class Special : std::uint8_t {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  KeypadEnter,
  GreyPlus,
  GreyMinus,
  KeypadStar,
  KeypadSlash,
  KeypadCentre,
  Tab,
  Backspace,
  Enter,
  Escape,
};

struct SpecialKey {
  std::uint8_t make;
  KeyCode plain, shift, ctrl, alt;
};

// clang-format off
constexpr std::array<SpecialKey, 32> SpecialKeys = {{
    {0x48, 0x48E0, 0x48E0, 0x8DE0, 0x9800},  // Up
    {0x50, 0x50E0, 0x50E0, 0x91E0, 0xA000},  // Down
    {0x4B, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},  // Left
    {0x4D, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},  // Right
    {0x47, 0x47E0, 0x47E0, 0x77E0, 0x9700},  // Home
    {0x4F, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},  // End
    {0x49, 0x49E0, 0x49E0, 0x84E0, 0x9900},  // PgUp
    {0x51, 0x51E0, 0x51E0, 0x76E0, 0xA100},  // PgDn
    {0x52, 0x52E0, 0x52E0, 0x92E0, 0xA200},  // Ins
    {0x53, 0x53E0, 0x53E0, 0x93E0, 0xA300},  // Del
    {0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x40, 0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x41, 0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x42, 0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x43, 0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x44, 0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x57, 0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x58, 0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x1C, 0xE00D, 0xE00D, 0xE00A, 0xA600},  // keypad Enter
    {0x4E, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // grey +
    {0x4A, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // grey -
    {0x37, 0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0x35, 0xE02F, 0xE02F, 0x9500, 0xA400},  // keypad /
    {0x4C, 0x4C00, 0x4C35, 0x8F00, 0x4C00},  // keypad 5, Num Lock off
    {0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x01, 0x011B, 0x011B, 0x011B, 0x0100},  // Esc
}};
// clang-format on

KeyEvent SpecialEvent(Special which, std::uint8_t shifts) {
  const SpecialKey& key = SpecialKeys[static_cast<std::size_t>(which)];
  KeyCode code = key.plain;
  if ((shifts & shift_flags::Alt) != 0) {
    code = key.alt;
  } else if ((shifts & shift_flags::Ctrl) != 0) {
    code = key.ctrl;
  } else if ((shifts & shift_flags::LeftShift) != 0) {
    code = key.shift;
  }
  return {code, key.make, shifts};
}

// The same key with Alt held as well, its code as the PC gives it then.
KeyEvent WithAlt(const KeyEvent& key) {
  const auto shifts = static_cast<std::uint8_t>(key.shifts | shift_flags::Alt);
  for (std::size_t i = 0; i < SpecialKeys.size(); ++i) {
    const SpecialKey& special = SpecialKeys[i];
    const KeyCode code = key.code;
    if (special.make == key.makeCode && (code == special.plain || code == special.shift ||
                                         code == special.ctrl || code == special.alt)) {
      return SpecialEvent(static_cast<Special>(i), shifts);
    }
  }
  return {key.code, key.makeCode, shifts};
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
std::uint8_t ShiftsFromModifier(int parameter) {
  if (parameter < 2) return 0;
  const int bits = parameter - 1;
  std::uint8_t shifts = 0;
  if ((bits & 1) != 0) shifts |= shift_flags::LeftShift;
  if ((bits & 2) != 0 || (bits & 8) != 0) shifts |= shift_flags::Alt;
  if ((bits & 4) != 0) shifts |= shift_flags::Ctrl;
  return shifts;
}

void PushKey(std::vector<InputEvent>& out, KeyEvent key) {
  InputEvent event;
  event.key = key;
  out.push_back(event);
}

// ---------------------------------------------------------------- sequences

struct Csi {
  char prefix = 0;              // '<', '?', '>' or '=' before the parameters
  std::array<int, 4> params{};  // missing ones are 0
  int paramCount = 0;
  char intermediate = 0;
  char final = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads "ESC [" ... final from the start of bytes. NeedMore while the final byte is missing.
std::optional<std::size_t> ReadCsi(std::string_view bytes, Csi& csi) {
  std::size_t at = 2;
  if (at < bytes.size() &&
      (bytes[at] == '<' || bytes[at] == '?' || bytes[at] == '>' || bytes[at] == '=')) {
    csi.prefix = bytes[at++];
  }
  int value = 0;
  bool any = false;
  for (; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (IsDigit(c)) {
      value = value > 100000 ? value : value * 10 + (c - '0');
      any = true;
      continue;
    }
    if (c == ';' || c == ':') {
      if (csi.paramCount < static_cast<int>(csi.params.size()))
        csi.params[csi.paramCount++] = value;
      value = 0;
      any = false;
      continue;
    }
    if (any || csi.paramCount > 0) {
      if (csi.paramCount < static_cast<int>(csi.params.size()))
        csi.params[csi.paramCount++] = value;
    }
    // rxvt ends a shifted key with '$', which is otherwise an intermediate byte.
    if (c == '$' && (any || csi.paramCount > 0)) {
      csi.final = c;
      return at + 1;
    }
    if (c >= 0x20 && c <= 0x2F) {
      csi.intermediate = c;
      if (at + 1 >= bytes.size()) return std::nullopt;
      csi.final = bytes[at + 1];
      return at + 2;
    }
    csi.final = c;
    return at + 1;
  }
  return std::nullopt;
}

std::optional<Special> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Special::Home;
    case 2:
      return Special::Ins;
    case 3:
      return Special::Del;
    case 4:
    case 8:
      return Special::End;
    case 5:
      return Special::PgUp;
    case 6:
      return Special::PgDn;
    case 11:
      return Special::F1;
    case 12:
      return Special::F2;
    case 13:
      return Special::F3;
    case 14:
      return Special::F4;
    case 15:
      return Special::F5;
    case 17:
      return Special::F6;
    case 18:
      return Special::F7;
    case 19:
      return Special::F8;
    case 20:
      return Special::F9;
    case 21:
      return Special::F10;
    case 23:
      return Special::F11;
    case 24:
      return Special::F12;
    default:
      return std::nullopt;
  }
}

// A function key's number in CSI n ~ and the like, with the shift flags the number itself
// stands for. Shift adds ten to the number of F1 to F10 (rxvt, the Linux console, PuTTY,
// VT220 keyboards): 25 to 34 are Shift+F3 to Shift+F10 with every terminal, and where Shift+F1
// is F11's 23 (the rxvt and Linux families) 23 and 24 are Shift+F1 and Shift+F2, but with rxvt's
// own Shift ('$', '@') F11 and F12.
struct FunctionKey {
  Special key;
  std::uint8_t shifts = 0;
};

std::optional<FunctionKey> NumberedKey(int number, char final, KeypadFamily family) {
  static constexpr std::array<int, 8> ShiftedNumbers = {25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < ShiftedNumbers.size(); ++i) {
    if (ShiftedNumbers[i] == number) {
      return FunctionKey{static_cast<Special>(static_cast<std::size_t>(Special::F3) + i),
                         shift_flags::LeftShift};
    }
  }
  const bool rxvtShift = final == '$' || final == '@';
  if (family != KeypadFamily::Xterm && !rxvtShift && (number == 23 || number == 24)) {
    return FunctionKey{number == 23 ? Special::F1 : Special::F2, shift_flags::LeftShift};
  }
  if (const auto key = TildeKey(number)) return FunctionKey{*key, 0};
  return std::nullopt;
}

// The letter that ends a cursor or function key sequence (CSI or SS3).
std::optional<Special> LetterKey(char final) {
  switch (final) {
    case 'A':
      return Special::Up;
    case 'B':
      return Special::Down;
    case 'C':
      return Special::Right;
    case 'D':
      return Special::Left;
    case 'H':
      return Special::Home;
    case 'F':
      return Special::End;
    case 'P':
      return Special::F1;
    case 'Q':
      return Special::F2;
    case 'R':
      return Special::F3;
    case 'S':
      return Special::F4;
    case 'E':  // xterm's keypad centre
    case 'G':  // the Linux console's
      return Special::KeypadCentre;
    default:
      return std::nullopt;
  }
}

// Keys of the keypad in application mode (SS3 and a letter). The VT220's comma key and the
// Linux console's + both send SS3 l: on a PC keypad that place holds grey +.
std::optional<Special> KeypadKey(char final) {
  switch (final) {
    case 'M':
      return Special::KeypadEnter;
    case 'k':
    case 'l':
      return Special::GreyPlus;
    case 'm':
      return Special::GreyMinus;
    case 'j':
      return Special::KeypadStar;
    case 'o':
      return Special::KeypadSlash;
    default:
      return std::nullopt;
  }
}

// The Linux console's keypad keys where the others send F1 to F4; Num Lock is no key.
std::optional<Special> LinuxKeypadKey(char final) {
  switch (final) {
    case 'Q':
      return Special::KeypadSlash;
    case 'R':
      return Special::KeypadStar;
    case 'S':
      return Special::GreyMinus;
    default:
      return std::nullopt;
  }
}

// The keypad's digit keys in application mode (0 to 9 and the point), as the PC gives them
// with Num Lock off: Ins, End, Down, PgDn, Left, the centre key, Right, Home, Up, PgUp, Del.
bool KeypadNavigation(char final, KeyEvent& key) {
  static constexpr std::array<std::uint8_t, 10> Scans = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                         0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (final >= 'p' && final <= 'y') {
    const std::uint8_t scan = Scans[static_cast<std::size_t>(final - 'p')];
    key = {Code(scan, 0), scan, 0};
    return true;
  }
  if (final == 'n') {
    key = {Code(0x53, 0), 0x53, 0};
    return true;
  }
  return false;
}

// The wheel turns three lines a notch, as a terminal's own scrolling does.
constexpr int WheelLines = 3;

// One mouse report: the button code without the encoding's offset and the 1-based cell. A
// code or cell out of range is a malformed report and is dropped.
void MouseEvent(int code, int column, int row, bool released, std::vector<InputEvent>& out) {
  constexpr int Largest = 0xFFFF;
  if (code < 0 || code > 255 || column < 1 || row < 1 || column > Largest || row > Largest) return;
  std::uint8_t shifts = 0;
  if ((code & 4) != 0) shifts |= shift_flags::LeftShift;
  if ((code & 8) != 0) shifts |= shift_flags::Alt;
  if ((code & 16) != 0) shifts |= shift_flags::Ctrl;
  if ((code & 64) != 0) {
    // The wheel scrolls like the cursor keys; its sideways notches are no key.
    if (!released && (code & 2) == 0) {
      for (int line = 0; line < WheelLines; ++line) {
        PushKey(out, SpecialEvent((code & 1) != 0 ? Special::Down : Special::Up, 0));
      }
    }
    return;
  }
  if ((code & 128) != 0) return;  // the extra buttons: none of the PC's three
  InputEvent event;
  event.kind = InputEvent::Kind::Mouse;
  event.mouse.button = code & 3;
  event.mouse.motion = (code & 32) != 0;
  event.mouse.press = !released && !event.mouse.motion && (code & 3) != 3;
  event.mouse.column = column - 1;
  event.mouse.row = row - 1;
  event.mouse.shifts = shifts;
  out.push_back(event);
}

// SGR (1006): CSI < code ; column ; row M, or m for a release. urxvt's (1015): the same
// without '<', the code 32 higher, releases as button 3.
void MouseReportEvent(const Csi& csi, std::vector<InputEvent>& out) {
  if (csi.paramCount != 3 || csi.intermediate != 0) return;
  if (csi.prefix == '<') {
    MouseEvent(csi.params[0], csi.params[1], csi.params[2], csi.final == 'm', out);
  } else if (csi.final == 'M') {
    MouseEvent(csi.params[0] - 32, csi.params[1], csi.params[2], false, out);
  }
}

// The bytes of a CSI cut short that no key is the start of: CSI < and parameters with a
// separator, up to the first byte that cannot be in one; 0 otherwise.
std::size_t CutSequenceLength(std::string_view bytes) {
  std::size_t at = 2;
  const bool sgr = at < bytes.size() && bytes[at] == '<';
  if (sgr) ++at;
  bool separator = false;
  while (at < bytes.size() && (IsDigit(bytes[at]) || bytes[at] == ';')) {
    separator = separator || bytes[at] == ';';
    ++at;
  }
  return sgr || separator ? at : 0;
}

// X10 and normal tracking (9, 1000): CSI M and three bytes, each 32 higher than its value.
constexpr std::size_t X10ReportLength = 6;

void X10MouseEvent(std::string_view bytes, std::vector<InputEvent>& out) {
  const auto value = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]) - 32; };
  MouseEvent(value(3), value(4), value(5), false, out);
}

// The rule of the header: function keys with modifiers carry a first parameter of 1 and a
// modifier of at least 2; anything else of the form is a report, and so is any awaited one.
bool IsCursorReport(const Csi& csi, bool awaited) {
  if (csi.prefix != 0 || csi.final != 'R' || csi.intermediate != 0 || csi.paramCount != 2) {
    return false;
  }
  const bool keyForm = csi.params[0] == 1 && csi.params[1] >= 2;
  return awaited || !keyForm;
}

void CsiEvent(const Csi& csi, KeypadFamily family, std::vector<InputEvent>& out) {
  if (csi.prefix == '<') {
    if (csi.final == 'M' || csi.final == 'm') MouseReportEvent(csi, out);
    return;
  }
  if (csi.prefix != 0) return;
  if (csi.final == 'M' && csi.paramCount > 0) {
    MouseReportEvent(csi, out);
    return;
  }
  const int first = csi.paramCount > 0 ? csi.params[0] : 0;
  const std::uint8_t modifiers = ShiftsFromModifier(csi.paramCount > 1 ? csi.params[1] : 0);
  switch (csi.final) {
    case '~':
    case '^':
    case '@':
    case '$': {
      std::uint8_t shifts = modifiers;
      if (csi.final == '^' || csi.final == '@') shifts |= shift_flags::Ctrl;
      if (csi.final == '$' || csi.final == '@') shifts |= shift_flags::LeftShift;
      if (first == 27 && csi.paramCount >= 3 && csi.final == '~') {
        // xterm's modifyOtherKeys: 27; modifier; character.
        KeyEvent key;
        if (csi.params[2] >= 0 && csi.params[2] < 0x80 &&
            KeyForCharacter(static_cast<std::uint8_t>(csi.params[2]), modifiers, key)) {
          PushKey(out, key);
        }
        return;
      }
      if (const auto key = NumberedKey(first, csi.final, family)) {
        PushKey(out, SpecialEvent(key->key, static_cast<std::uint8_t>(shifts | key->shifts)));
      }
      return;
    }
    case 'u': {
      // A key as its character with xterm's modifier (xterm's formatOtherKeys, fixterms).
      KeyEvent key;
      if (first >= 0 && first < 0x80 &&
          KeyForCharacter(static_cast<std::uint8_t>(first), modifiers, key)) {
        PushKey(out, key);
      }
      return;
    }
    case 'Z':
      PushKey(out, SpecialEvent(Special::Tab, shift_flags::LeftShift | modifiers));
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd': {
      // rxvt's shifted cursor keys.
      const char letter = static_cast<char>(csi.final - 'a' + 'A');
      PushKey(out, SpecialEvent(*LetterKey(letter), shift_flags::LeftShift));
      return;
    }
    default:
      if (const auto special = LetterKey(csi.final))
        PushKey(out, SpecialEvent(*special, modifiers));
      return;
  }
}

// The number of bytes of a UTF-8 character from its first byte; 0 for a byte that starts none.
std::size_t Utf8Length(std::uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// A character beyond ASCII: its code page 437 byte, or nothing when the PC has no such
// character (it is dropped rather than garbled). used is set in both cases.
KeyDecoder::Parse DecodeNonAscii(std::string_view bytes, std::size_t& used,
                                 std::vector<InputEvent>& out, bool final) {
  const std::size_t length = Utf8Length(static_cast<std::uint8_t>(bytes[0]));
  if (length == 0) {
    used = 1;
    return KeyDecoder::Parse::Done;
  }
  if (bytes.size() < length && !final) return KeyDecoder::Parse::NeedMore;
  std::size_t consumed = 1;
  const char32_t character = DecodeUtf8(bytes, consumed);
  used = consumed;
  if (const auto code = UnicodeToCp437(character); code && *code >= 0x80) {
    PushKey(out, {Code(0, *code), 0, 0});
  }
  return KeyDecoder::Parse::Done;
}

}  // namespace

bool KeyForCharacter(std::uint8_t c, std::uint8_t shifts, KeyEvent& key) {
  const bool alt = (shifts & shift_flags::Alt) != 0;
  const bool ctrl = (shifts & shift_flags::Ctrl) != 0;
  switch (c) {
    case 0x08:
    case 0x7F:
      key = SpecialEvent(Special::Backspace, shifts);
      return true;
    case 0x09:
      key = SpecialEvent(Special::Tab, shifts);
      return true;
    case 0x0D:
      key = SpecialEvent(Special::Enter, shifts);
      return true;
    case Esc:
      key = SpecialEvent(Special::Escape, shifts);
      return true;
    case '+':
      // Help files are read with the grey keys; '+' and '-' stand for them.
      key = SpecialEvent(Special::GreyPlus, shifts);
      return true;
    case '-':
      key = SpecialEvent(Special::GreyMinus, shifts);
      return true;
    default:
      break;
  }
  if (c < 0x20) {
    // A control character: Ctrl with a letter or with one of the punctuation keys.
    for (const auto& punctuation : ControlPunctuation) {
      if (punctuation.character != c) continue;
      const std::uint8_t with = shifts | shift_flags::Ctrl;
      key = {alt ? Code(punctuation.scan, 0) : Code(punctuation.scan, c), punctuation.scan, with};
      return true;
    }
    bool shifted = false;
    const CharacterKey* letter = FindCharacterKey(static_cast<char>('a' + c - 1), shifted);
    if (letter == nullptr) return false;
    key = {alt ? Code(letter->scan, 0) : Code(letter->scan, c), letter->scan,
           static_cast<std::uint8_t>(shifts | shift_flags::Ctrl)};
    return true;
  }
  if (c > 0x7E) return false;
  bool shifted = false;
  const CharacterKey* found = FindCharacterKey(static_cast<char>(c), shifted);
  if (found == nullptr) return false;
  const auto with = static_cast<std::uint8_t>(shifts | (shifted ? shift_flags::LeftShift : 0));
  const std::uint8_t scan = found->scan;
  if (alt && c != ' ') {
    // Alt with the digit row has codes of its own; with other keys the scan code alone.
    const bool digitRow = scan >= 0x02 && scan <= 0x0D;
    key = {digitRow ? Code(static_cast<std::uint8_t>(scan + 0x76), 0) : Code(scan, 0), scan, with};
    return true;
  }
  if (ctrl && IsLetterScan(scan)) {
    const auto lower = static_cast<std::uint8_t>(found->plain);
    key = {Code(scan, static_cast<std::uint8_t>(lower - 'a' + 1)), scan, with};
    return true;
  }
  key = {Code(scan, c), scan, with};
  return true;
}

KeyDecoder::Parse KeyDecoder::ParsePaste(std::string_view bytes, std::size_t& used,
                                         std::vector<InputEvent>& out, bool final) {
  static constexpr std::string_view PasteEnd = "\x1b[201~";
  if (bytes[0] == Esc) {
    const std::size_t common = std::min(bytes.size(), PasteEnd.size());
    if (bytes.substr(0, common) == PasteEnd.substr(0, common)) {
      if (common < PasteEnd.size() && !final) return Parse::NeedMore;
      if (common == PasteEnd.size()) {
        inPaste_ = false;
        used = PasteEnd.size();
        return Parse::Done;
      }
    }
    used = 1;  // an Esc inside pasted text is not a key
    return Parse::Done;
  }
  const auto c = static_cast<std::uint8_t>(bytes[0]);
  if (c >= 0x80) return DecodeNonAscii(bytes, used, out, final);
  used = 1;
  KeyEvent key;
  if (c == '\n' || c == '\r') {
    PushKey(out, SpecialEvent(Special::Enter, 0));
  } else if ((c >= 0x20 || c == '\t') && KeyForCharacter(c, 0, key)) {
    PushKey(out, key);
  }
  return Parse::Done;
}

KeypadFamily KeypadFamilyOf(std::string_view term) {
  if (term == "linux" || term.starts_with("linux-")) return KeypadFamily::Linux;
  if (term.starts_with("rxvt")) return KeypadFamily::Rxvt;
  return KeypadFamily::Xterm;
}

std::uint8_t PortShiftFlags(const KeyEvent& key) {
  return static_cast<std::uint8_t>(key.shifts | (key::IsGreyKey(key.code) ? 0x03 : 0));
}

KeyDecoder::Parse KeyDecoder::ParseOne(std::string_view bytes, std::size_t& used,
                                       std::vector<InputEvent>& out, bool final) {
  if (inPaste_) return ParsePaste(bytes, used, out, final);
  const auto c = static_cast<std::uint8_t>(bytes[0]);
  KeyEvent key;
  if (c != Esc) {
    if (c >= 0x80) return DecodeNonAscii(bytes, used, out, final);
    used = 1;
    if (KeyForCharacter(c, 0, key)) PushKey(out, key);
    return Parse::Done;
  }
  if (bytes.size() == 1) {
    if (!final) return Parse::NeedMore;
    used = 1;
    PushKey(out, SpecialEvent(Special::Escape, 0));
    return Parse::Done;
  }
  const char next = bytes[1];
  if (next == '[') {
    // The Linux console's function keys: ESC [ [ A to E.
    if (bytes.size() >= 3 && bytes[2] == '[') {
      if (bytes.size() < 4) {
        if (!final) return Parse::NeedMore;
      } else {
        used = 4;
        if (bytes[3] >= 'A' && bytes[3] <= 'E') {
          PushKey(out,
                  SpecialEvent(static_cast<Special>(static_cast<int>(Special::F1) + bytes[3] - 'A'),
                               0));
        }
        return Parse::Done;
      }
    } else if (bytes.size() >= 3 && bytes[2] == 'M') {
      // A mouse report of the older form; one cut short is dropped whole, never typed.
      if (bytes.size() < X10ReportLength && !final) return Parse::NeedMore;
      used = std::min(bytes.size(), X10ReportLength);
      mouseForm_ = 'M';
      if (used == X10ReportLength) X10MouseEvent(bytes, out);
      return Parse::Done;
    } else {
      Csi csi;
      if (const auto length = ReadCsi(bytes, csi)) {
        used = *length;
        if (csi.final == '~' && csi.paramCount == 1 && csi.params[0] == 200) {
          inPaste_ = true;
        } else if (IsCursorReport(csi, reportAwaited_)) {
          // Never a key. The awaited one answers the terminal's own question; any other is
          // some other program's.
          answered_ = reportAwaited_;
          reportAwaited_ = false;
        } else {
          if ((csi.final == 'M' || csi.final == 'm') && csi.prefix == '<') mouseForm_ = '<';
          if (csi.final == 'M' && csi.prefix == 0 && csi.paramCount > 0) mouseForm_ = 'u';
          CsiEvent(csi, family_, out);
        }
        return Parse::Done;
      }
      if (!final && bytes.size() < LongestSequence) return Parse::NeedMore;
      if (bytes.size() >= LongestSequence) {
        used = bytes.size();  // no key is this long: drop it
        return Parse::Done;
      }
    }
    // Cut short when its time was up: Esc, then the rest as typed; but a sequence with a
    // mouse report's form (the SGR prefix, or parameters) is dropped whole.
    if (const std::size_t length = CutSequenceLength(bytes); length > 0) {
      used = length;
      // Two separators are urxvt's report; with one it may be a key's start for a watcher.
      const auto cut = bytes.substr(0, length);
      if (cut.size() > 2 && cut[2] == '<') {
        mouseForm_ = '<';
      } else if (std::count(cut.begin(), cut.end(), ';') >= 2) {
        mouseForm_ = 'u';
      }
      return Parse::Done;
    }
    used = 1;
    PushKey(out, SpecialEvent(Special::Escape, 0));
    return Parse::Done;
  }
  if (next == 'O') {
    // SS3, with Konsole's modifier digit in front of the letter.
    std::size_t at = 2;
    int modifier = 0;
    while (at < bytes.size() && IsDigit(bytes[at]) && at < 6)
      modifier = modifier * 10 + (bytes[at++] - '0');
    if (at >= bytes.size()) {
      if (!final) return Parse::NeedMore;
      used = 1;
      PushKey(out, SpecialEvent(Special::Escape, 0));
      return Parse::Done;
    }
    used = at + 1;
    const char letter = bytes[at];
    const std::uint8_t shifts = ShiftsFromModifier(modifier);
    const auto linuxKey = family_ == KeypadFamily::Linux ? LinuxKeypadKey(letter) : std::nullopt;
    if (linuxKey) {
      PushKey(out, SpecialEvent(*linuxKey, shifts));
    } else if (family_ == KeypadFamily::Linux && letter == 'P') {
      // Num Lock: no key of the PC's buffer.
    } else if (const auto special = LetterKey(letter)) {
      PushKey(out, SpecialEvent(*special, shifts));
    } else if (const auto keypad = KeypadKey(letter)) {
      PushKey(out, SpecialEvent(*keypad, shifts));
    } else if (KeypadNavigation(letter, key)) {
      PushKey(out, key);
    } else if (letter >= 'a' && letter <= 'd') {
      // rxvt's Ctrl with the cursor keys.
      PushKey(out,
              SpecialEvent(*LetterKey(static_cast<char>(letter - 'a' + 'A')), shift_flags::Ctrl));
    }
    return Parse::Done;
  }
  if (next == Esc) return ParseAltSequence(bytes, used, out, final);
  // Esc in front of a key: the key with Alt.
  const auto second = static_cast<std::uint8_t>(next);
  used = 2;
  if (second < 0x80 && KeyForCharacter(second, shift_flags::Alt, key)) PushKey(out, key);
  if (second >= 0x80) {
    used = 1;  // Alt with a character beyond ASCII: the character alone
  }
  return Parse::Done;
}

KeyDecoder::Parse KeyDecoder::ParseAltSequence(std::string_view bytes, std::size_t& used,
                                               std::vector<InputEvent>& out, bool final) {
  const auto escape = [&] {
    used = 1;
    PushKey(out, SpecialEvent(Special::Escape, 0));
    return Parse::Done;
  };
  if (bytes.size() < 3) return final ? escape() : Parse::NeedMore;
  if (bytes[2] != '[' && bytes[2] != 'O') return escape();
  const std::size_t before = out.size();
  std::size_t inner = 0;
  if (ParseOne(bytes.substr(1), inner, out, final) == Parse::NeedMore) return Parse::NeedMore;
  if (inner <= 1) {
    // Esc, then a sequence cut short: each Esc is itself.
    out.resize(before);
    return escape();
  }
  used = 1 + inner;
  if (inPaste_) {
    // Esc typed just before a paste.
    InputEvent event;
    event.key = SpecialEvent(Special::Escape, 0);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(before), event);
    return Parse::Done;
  }
  for (std::size_t i = before; i < out.size(); ++i) {
    if (out[i].kind == InputEvent::Kind::Key) out[i].key = WithAlt(out[i].key);
  }
  return Parse::Done;
}

void KeyDecoder::ExpectCursorReport(std::uint64_t now) {
  reportAwaited_ = true;
  reportAwaitedUntil_ = now + CursorReportWait;
}

void KeyDecoder::ForgetLateQuestion(std::uint64_t now) {
  if (reportAwaited_ && now > reportAwaitedUntil_) reportAwaited_ = false;
}

std::size_t KeyDecoder::DecodeOne(std::string_view bytes, std::uint64_t now, bool final,
                                  std::vector<InputEvent>& out, Decoded& what) {
  if (bytes.empty()) return 0;
  ForgetLateQuestion(now);
  const bool wasPasting = inPaste_;
  std::size_t used = 0;
  answered_ = false;
  mouseForm_ = 0;
  if (ParseOne(bytes, used, out, final) == Parse::NeedMore) return 0;
  what.pasted = wasPasting || inPaste_;
  what.answer = answered_;
  what.mouseForm = mouseForm_;
  return std::max<std::size_t>(used, 1);
}

void KeyDecoder::Drain(std::vector<InputEvent>& out, bool final) {
  std::size_t start = 0;
  while (start < pending_.size()) {
    std::size_t used = 0;
    const std::string_view rest = std::string_view(pending_).substr(start);
    if (ParseOne(rest, used, out, final) == Parse::NeedMore) break;
    start += std::max<std::size_t>(used, 1);
  }
  pending_.erase(0, start);
}

void KeyDecoder::Feed(std::string_view bytes, std::uint64_t now, std::vector<InputEvent>& out) {
  if (bytes.empty()) return;
  ForgetLateQuestion(now);
  // A terminal writes Esc and the sequence it prefixes at once: a lone Esc of an earlier read
  // is the Esc key, not Alt for the sequence that comes now.
  if (pending_.size() == 1 && pending_[0] == static_cast<char>(Esc) && bytes[0] == Esc) {
    Drain(out, true);
  }
  if (pending_.empty()) pendingSince_ = now;
  pending_.append(bytes);
  Drain(out, false);
}

void KeyDecoder::Expire(std::uint64_t now, std::vector<InputEvent>& out) {
  if (pending_.empty() || now < pendingSince_ + escapeTimeout_) return;
  ForgetLateQuestion(now);
  Drain(out, true);
}

std::uint64_t KeyDecoder::Deadline() const {
  return pending_.empty() ? 0 : pendingSince_ + escapeTimeout_;
}

}  // namespace qx
