// BIOS key codes by name: scan code in the high byte, character in the low byte, as INT 16h
// function 10h returns them.
#pragma once

#include "platform/key_buffer.h"

namespace qx::key {

inline constexpr KeyCode Esc = 0x011B;
inline constexpr KeyCode AltEsc = 0x0100;
inline constexpr KeyCode Enter = 0x1C0D;
inline constexpr KeyCode CtrlEnter = 0x1C0A;
inline constexpr KeyCode KeypadEnter = 0xE00D;
inline constexpr KeyCode Backspace = 0x0E08;
inline constexpr KeyCode Tab = 0x0F09;
inline constexpr KeyCode ShiftTab = 0x0F00;
inline constexpr KeyCode Space = 0x3920;

inline constexpr KeyCode F1 = 0x3B00;
inline constexpr KeyCode F2 = 0x3C00;
inline constexpr KeyCode F3 = 0x3D00;
inline constexpr KeyCode F4 = 0x3E00;
inline constexpr KeyCode F5 = 0x3F00;
inline constexpr KeyCode F6 = 0x4000;
inline constexpr KeyCode F7 = 0x4100;
inline constexpr KeyCode F8 = 0x4200;
inline constexpr KeyCode F9 = 0x4300;
inline constexpr KeyCode F10 = 0x4400;

inline constexpr KeyCode Home = 0x4700;
inline constexpr KeyCode Up = 0x4800;
inline constexpr KeyCode PgUp = 0x4900;
inline constexpr KeyCode Left = 0x4B00;
inline constexpr KeyCode Right = 0x4D00;
inline constexpr KeyCode End = 0x4F00;
inline constexpr KeyCode Down = 0x5000;
inline constexpr KeyCode PgDn = 0x5100;
inline constexpr KeyCode Ins = 0x5200;
inline constexpr KeyCode Del = 0x5300;
// Up and Down of the keypad with Shift held: the digits 8 and 2.
inline constexpr KeyCode ShiftUp = 0x4838;
inline constexpr KeyCode ShiftDown = 0x5032;
inline constexpr KeyCode GreyMinus = 0x4A2D;
inline constexpr KeyCode GreyPlus = 0x4E2B;

inline constexpr KeyCode AltA = 0x1E00;
inline constexpr KeyCode AltC = 0x2E00;
inline constexpr KeyCode AltD = 0x2000;
inline constexpr KeyCode AltG = 0x2200;
inline constexpr KeyCode AltI = 0x1700;
inline constexpr KeyCode AltL = 0x2600;
inline constexpr KeyCode AltN = 0x3100;
inline constexpr KeyCode AltP = 0x1900;
inline constexpr KeyCode AltR = 0x1300;
inline constexpr KeyCode AltS = 0x1F00;
inline constexpr KeyCode AltU = 0x1600;
inline constexpr KeyCode AltZ = 0x2C00;

// The WordStar cursor keys and the line editor's Ctrl-G.
inline constexpr KeyCode CtrlC = 0x2E03;
inline constexpr KeyCode CtrlD = 0x2004;
inline constexpr KeyCode CtrlE = 0x1205;
inline constexpr KeyCode CtrlG = 0x2207;
inline constexpr KeyCode CtrlL = 0x260C;  // a terminal's "paint the screen again"
inline constexpr KeyCode CtrlR = 0x1312;
inline constexpr KeyCode CtrlS = 0x1F13;
inline constexpr KeyCode CtrlW = 0x1117;
inline constexpr KeyCode CtrlX = 0x2D18;
inline constexpr KeyCode CtrlZ = 0x2C1A;

// The character in the low byte, the scan code in the high byte.
constexpr std::uint8_t Character(KeyCode code) {
  return static_cast<std::uint8_t>(code & 0xFF);
}
constexpr std::uint8_t Scan(KeyCode code) {
  return static_cast<std::uint8_t>(code >> 8);
}

// A key of the enhanced keyboard's grey block, which the keyboard sends with the 0xE0 prefix,
// as its BIOS code shows it: the character 0xE0, or the grey "/" alone, with Ctrl, with Alt.
constexpr bool IsGreyKey(KeyCode code) {
  return Character(code) == 0xE0 || code == 0x9500 || code == 0xA400 || code == 0xE02F;
}

}  // namespace qx::key
