// Terminal input decoded into PC keys, per terminal family.
#include "platform/posix/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace qx {
namespace {

// The bytes do not tell which Shift key was held, so the tables expect the left one's flag. Flags
// are combined with |, as in S | C.
constexpr std::uint8_t S = shift_flags::LeftShift;
constexpr std::uint8_t C = shift_flags::Ctrl;
constexpr std::uint8_t A = shift_flags::Alt;

// Decodes bytes as one read, then lets any waiting Esc expire.
std::vector<KeyEvent> Keys(std::string_view bytes, KeypadFamily family = KeypadFamily::Xterm) {
  // A new decoder for each call, so no row inherits a pending Esc or an open paste from the row
  // before.
  KeyDecoder decoder(KeyDecoder::DefaultEscapeTimeout, family);
  std::vector<InputEvent> events;
  decoder.Feed(bytes, 1000, events);
  // Exactly the timeout after the read, which is already late enough: the deadline itself counts
  // as expired.
  decoder.Expire(1000 + KeyDecoder::DefaultEscapeTimeout, events);
  std::vector<KeyEvent> keys;
  for (const auto& e : events) {
    // Mouse events are left out, which is why a row with clicks can expect an empty list.
    if (e.kind == InputEvent::Kind::Key) keys.push_back(e.key);
  }
  return keys;
}

// Keys are compared as text so that a failing row prints them in a readable form: {0x1E61, 0x1E,
// 0} becomes "1E61/1E/0 ". The three fields are code, make code and shifts, all in hexadecimal.
std::string Show(const std::vector<KeyEvent>& keys) {
  std::string out;
  char buffer[32];
  for (const auto& k : keys) {
    std::snprintf(buffer, sizeof buffer, "%04X/%02X/%X ", k.code, k.makeCode, k.shifts);
    out += buffer;
  }
  return out;
}

struct DecodeCase {
  const char* name;
  // A std::string rather than a pointer, because the Ctrl+Space row holds a zero byte, at which a
  // C string would end.
  std::string bytes;
  std::vector<KeyEvent> expected;
  // Last and with a default, so that only rows which depend on the family need to name one.
  KeypadFamily family = KeypadFamily::Xterm;
};

// GoogleTest finds this by the type's namespace and prints the row's name on failure instead of
// the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTheKeysOfThePc) {
  // The one body behind all the tables below; a row passes only if the number, order, codes and
  // shifts of its keys all agree.
  EXPECT_EQ(Show(Keys(GetParam().bytes, GetParam().family)), Show(GetParam().expected));
}

const DecodeCase TypewriterCases[] = {
    {"letter", "a", {{0x1E61, 0x1E, 0}}},
    {"capital", "A", {{0x1E41, 0x1E, S}}},
    {"digit", "7", {{0x0837, 0x08, 0}}},
    {"shifted digit", "&", {{0x0826, 0x08, S}}},
    {"space", " ", {{key::Space, 0x39, 0}}},
    {"punctuation", ";'", {{0x273B, 0x27, 0}, {0x2827, 0x28, 0}}},
    {"plus is grey plus", "+", {{key::GreyPlus, 0x4E, 0}}},
    {"minus is grey minus", "-", {{key::GreyMinus, 0x4A, 0}}},
    {"enter", "\r", {{key::Enter, 0x1C, 0}}},
    {"tab", "\t", {{key::Tab, 0x0F, 0}}},
    {"backspace as DEL", "\x7f", {{key::Backspace, 0x0E, 0}}},
    {"backspace as BS", "\x08", {{key::Backspace, 0x0E, 0}}},
    {"ctrl letters are keys",
     "\x03\x05\x18\x1a",
     {{key::CtrlC, 0x2E, C}, {key::CtrlE, 0x12, C}, {key::CtrlX, 0x2D, C}, {key::CtrlZ, 0x2C, C}}},
    {"ctrl g", "\x07", {{key::CtrlG, 0x22, C}}},
    {"ctrl space", std::string(1, '\0'), {{0x0300, 0x03, C}}},
    {"ctrl backslash", "\x1c", {{0x2B1C, 0x2B, C}}},
};

// Some literals are split after "\x1b" because a hex escape takes every hex digit that follows:
// "\x1bd" would be one escape, not Esc and 'd'. Alt+D with and without Shift has the same code and
// differs only in the shifts. In the last row the sequence never gets its final byte, so when the
// time is up its bytes count as typed: Esc, then '[' as 0x1A5B.
const DecodeCase EscapeCases[] = {
    {"lone esc after the timeout", "\x1b", {{key::Esc, 0x01, 0}}},
    {"esc esc", "\x1b\x1b", {{key::Esc, 0x01, 0}, {key::Esc, 0x01, 0}}},
    {"alt letter",
     "\x1b"
     "d",
     {{key::AltD, 0x20, A}}},
    {"alt capital",
     "\x1b"
     "D",
     {{key::AltD, 0x20, A | S}}},
    {"alt digit",
     "\x1b"
     "1",
     {{0x7800, 0x02, A}}},
    {"alt equals", "\x1b=", {{0x8300, 0x0D, A}}},
    {"alt enter", "\x1b\r", {{0x1C00, 0x1C, A}}},
    {"alt backspace", "\x1b\x7f", {{0x0E00, 0x0E, A}}},
    {"alt ctrl letter", "\x1b\x01", {{key::AltA, 0x1E, A | C}}},
    {"cut sequence after the timeout", "\x1b[", {{key::Esc, 0x01, 0}, {0x1A5B, 0x1A, 0}}},
};

// The modifier parameter is one more than a sum of Shift 1, Alt 2 and Ctrl 4: in CSI 1;5C, 5 - 1 =
// 4 is Ctrl. A modifier can change the code but not the make code, so Ctrl+Right is 0x74E0 with
// 0x4D still. The numbers of F5 to F12 are not consecutive, 16 and 22 being left out. In the
// modify-other-keys row 5 is again Ctrl and 97 is 'a'. A dropped sequence is swallowed up to its
// final byte, so only the 'x' after the last one remains.
const DecodeCase XtermCases[] = {
    {"arrows",
     "\x1b[A\x1b[B\x1b[C\x1b[D",
     {{0x48E0, 0x48, 0}, {0x50E0, 0x50, 0}, {0x4DE0, 0x4D, 0}, {0x4BE0, 0x4B, 0}}},
    {"home end", "\x1b[H\x1b[F", {{0x47E0, 0x47, 0}, {0x4FE0, 0x4F, 0}}},
    {"application cursor", "\x1bOA\x1bOH", {{0x48E0, 0x48, 0}, {0x47E0, 0x47, 0}}},
    {"shift up", "\x1b[1;2A", {{0x48E0, 0x48, S}}},
    {"ctrl right", "\x1b[1;5C", {{0x74E0, 0x4D, C}}},
    {"alt down", "\x1b[1;3B", {{0xA000, 0x50, A}}},
    {"f1 to f4",
     "\x1bOP\x1bOQ\x1bOR\x1bOS",
     {{key::F1, 0x3B, 0}, {key::F2, 0x3C, 0}, {key::F3, 0x3D, 0}, {key::F4, 0x3E, 0}}},
    {"shift f1, the default hot key", "\x1b[1;2P", {{0x5400, 0x3B, S}}},
    {"ctrl f1 alt f1", "\x1b[1;5P\x1b[1;3P", {{0x5E00, 0x3B, C}, {0x6800, 0x3B, A}}},
    {"f5 to f12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {{key::F5, 0x3F, 0},
      {key::F6, 0x40, 0},
      {key::F7, 0x41, 0},
      {key::F8, 0x42, 0},
      {key::F9, 0x43, 0},
      {key::F10, 0x44, 0},
      {0x8500, 0x57, 0},
      {0x8600, 0x58, 0}}},
    {"shift f10", "\x1b[21;2~", {{0x5D00, 0x44, S}}},
    {"editing keys",
     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {{0x52E0, 0x52, 0}, {0x53E0, 0x53, 0}, {0x49E0, 0x49, 0}, {0x51E0, 0x51, 0}}},
    {"shift tab", "\x1b[Z", {{key::ShiftTab, 0x0F, S}}},
    {"keypad enter", "\x1bOM", {{key::KeypadEnter, 0x1C, 0}}},
    {"keypad plus minus", "\x1bOk\x1bOm", {{key::GreyPlus, 0x4E, 0}, {key::GreyMinus, 0x4A, 0}}},
    {"modify other keys", "\x1b[27;5;97~", {{0x1E01, 0x1E, C}}},
    {"focus reports are no keys", "\x1b[I\x1b[O", {}},
    {"unknown sequences are dropped", "\x1b[99~\x1b[?1;2cx", {{0x2D78, 0x2D, 0}}},
};

// These rows run with the default family, so the forms must be understood whatever family was
// chosen. Several break the usual CSI grammar: in "\x1b[3$" the '$' would normally be an
// intermediate byte but here ends the sequence, and in "\x1b[[A" the second '[' would normally be
// the end but one more letter belongs to it. In "\x1bO2P" the 2 is a modifier, 2 - 1 = 1, so
// Shift.
const DecodeCase OtherTerminalCases[] = {
    {"vt220 home end", "\x1b[1~\x1b[4~", {{0x47E0, 0x47, 0}, {0x4FE0, 0x4F, 0}}},
    {"putty f1 to f4",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
     {{key::F1, 0x3B, 0}, {key::F2, 0x3C, 0}, {key::F3, 0x3D, 0}, {key::F4, 0x3E, 0}}},
    {"rxvt home end", "\x1b[7~\x1b[8~", {{0x47E0, 0x47, 0}, {0x4FE0, 0x4F, 0}}},
    {"rxvt shift up", "\x1b[a", {{0x48E0, 0x48, S}}},
    {"rxvt ctrl up", "\x1bOa", {{0x8DE0, 0x48, C}}},
    {"rxvt ctrl del", "\x1b[3^", {{0x93E0, 0x53, C}}},
    {"rxvt shift del", "\x1b[3$", {{0x53E0, 0x53, S}}},
    {"linux console f1 f5", "\x1b[[A\x1b[[E", {{key::F1, 0x3B, 0}, {key::F5, 0x3F, 0}}},
    {"konsole shift f1", "\x1bO2P", {{0x5400, 0x3B, S}}},
};

// The application keypad of each family, read as the PC keypad with Num Lock off.
constexpr KeypadFamily Linux = KeypadFamily::Linux;
// The family decides what the same bytes mean: "\x1bOS" is F4 for xterm but grey minus for the
// Linux console, and "\x1bOP" is F1 for xterm but no key for Linux. The letters p to y stand for
// the digits 0 to 9, so 'w' is 7 and gives Home, and 'u' is 5, the centre key 0x4C00. A character
// without a key of its own, such as the one at 0x84 in code page 437, has make code 0.
const DecodeCase KeypadCases[] = {
    {"xterm keypad digits are its moves",
     "\x1bOw\x1bOx\x1bOy\x1bOt\x1bOu\x1bOv\x1bOq\x1bOr\x1bOs\x1bOp\x1bOn",
     {{key::Home, 0x47, 0},
      {key::Up, 0x48, 0},
      {key::PgUp, 0x49, 0},
      {key::Left, 0x4B, 0},
      {0x4C00, 0x4C, 0},
      {key::Right, 0x4D, 0},
      {key::End, 0x4F, 0},
      {key::Down, 0x50, 0},
      {key::PgDn, 0x51, 0},
      {key::Ins, 0x52, 0},
      {key::Del, 0x53, 0}}},
    {"xterm grey keys",
     "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOM",
     {{key::GreyPlus, 0x4E, 0},
      {key::GreyMinus, 0x4A, 0},
      {0x372A, 0x37, 0},
      {0xE02F, 0x35, 0},
      {key::KeypadEnter, 0x1C, 0}}},
    {"xterm pf keys are f1 to f4", "\x1bOP\x1bOS", {{key::F1, 0x3B, 0}, {key::F4, 0x3E, 0}}},
    {"rxvt keypad end and up", "\x1bOq\x1bOx", {{key::End, 0x4F, 0}, {key::Up, 0x48, 0}}},
    {"vt220 keypad comma is grey plus",
     "\x1bOl\x1bOm",
     {{key::GreyPlus, 0x4E, 0}, {key::GreyMinus, 0x4A, 0}}},
    {"linux keypad grey keys",
     "\x1bOl\x1bOS\x1bOR\x1bOQ\x1bOM",
     {{key::GreyPlus, 0x4E, 0},
      {key::GreyMinus, 0x4A, 0},
      {0x372A, 0x37, 0},
      {0xE02F, 0x35, 0},
      {key::KeypadEnter, 0x1C, 0}},
     Linux},
    {"linux num lock is no key", "\x1bOP", {}, Linux},
    {"linux keypad moves", "\x1bOw\x1bOr", {{key::Home, 0x47, 0}, {key::Down, 0x50, 0}}, Linux},
    {"linux f1 is its own sequence", "\x1b[[A", {{key::F1, 0x3B, 0}}, Linux},
    // Meta: xterm's 8-bit form is the character itself; with Esc-prefixed Meta it is Alt.
    {"meta as an 8-bit character", "\xc3\xa4", {{0x0084, 0, 0}}},
    {"meta as an esc prefix",
     "\x1b"
     "d",
     {{key::AltD, 0x20, A}}},
};

// In the malformed row 0xFF can never start a character and 0xC3 lacks its second byte; the 'b'
// that cuts it short must survive as a key. Inside a paste an Esc is dropped and does not make the
// next letter an Alt key, and a newline becomes Enter. The 'd' after the closing sequence is typed
// as usual.
const DecodeCase TextCases[] = {
    {"utf-8 in code page 437", "\xc3\xa9\xc3\x86", {{0x0082, 0, 0}, {0x0092, 0, 0}}},
    {"utf-8 outside it is dropped",
     "\xe2\x82\xac"
     "a",
     {{0x1E61, 0x1E, 0}}},
    {"malformed utf-8 is dropped",
     "\xff\xc3"
     "b",
     {{0x3062, 0x30, 0}}},
    {"bracketed paste",
     "\x1b[200~a\x1b"
     "b\nc\x1b[201~d",
     {{0x1E61, 0x1E, 0},
      {0x3062, 0x30, 0},
      {key::Enter, 0x1C, 0},
      {0x2E63, 0x2E, 0},
      {0x2064, 0x20, 0}}},
    {"clicks are no keys", "\x1b[<0;10;5M\x1b[<0;10;5m", {}},
};

// Cursor position reports share their form with F3 and its modifiers; none is ever a key.
const DecodeCase CursorReportCases[] = {
    {"a late report at the first column, as kitty answers",
     "\x1b[1;1Rab",
     {{0x1E61, 0x1E, 0}, {0x3062, 0x30, 0}}},
    {"a report of another row", "\x1b[24;1R\x1b[5;10R\x1b[1;0R", {}},
    {"shift f3", "\x1b[1;2R", {{0x5600, 0x3D, S}}},
    {"ctrl f3 alt f3", "\x1b[1;5R\x1b[1;3R", {{0x6000, 0x3D, C}, {0x6A00, 0x3D, A}}},
    {"a report among keys", "\x1b[A\x1b[12;40R\x1bOR", {{0x48E0, 0x48, 0}, {key::F3, 0x3D, 0}}},
    {"f3 without parameters", "\x1b[R", {{key::F3, 0x3D, 0}}},
    {"xterm's report with the page is no key either", "\x1b[?1;2;1R", {}},
};

// The function keys with their modifiers as each family sends them: where Shift+F1 is F11's
// CSI 23 ~ (rxvt, the Linux console) that is Shift+F1; Shift adds ten to F1 to F10 in every
// family that sends CSI 25 ~ to CSI 34 ~.
constexpr KeypadFamily Rxvt = KeypadFamily::Rxvt;
// The default family, named in rows whose result would differ in another one.
constexpr KeypadFamily Xterm = KeypadFamily::Xterm;
// CSI 23 ~ is 0x8500, F11, for xterm and 0x5400, Shift+F1, for rxvt. Numbers 25 to 34 leave out 27
// and 30, which gives the eight keys F3 to F10. In rxvt's endings '$' is Shift, '^' Ctrl and '@'
// both. It sends CSI 24 ^ for Ctrl+F12 and Ctrl+Shift+F2 alike, so one reading has to be chosen,
// the latter. With several modifiers the code follows Alt before Ctrl before Shift: Alt+Shift+F1
// is 0x6800, as for Alt alone, and only the shifts show the rest.
const DecodeCase FunctionKeyCases[] = {
    {"rxvt shift f1 and f2", "\x1b[23~\x1b[24~", {{0x5400, 0x3B, S}, {0x5500, 0x3C, S}}, Rxvt},
    {"linux shift f1 and f2", "\x1b[23~\x1b[24~", {{0x5400, 0x3B, S}, {0x5500, 0x3C, S}}, Linux},
    {"xterm f11 and f12", "\x1b[23~\x1b[24~", {{0x8500, 0x57, 0}, {0x8600, 0x58, 0}}, Xterm},
    {"shift f3 to f10",
     "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
     {{0x5600, 0x3D, S},
      {0x5700, 0x3E, S},
      {0x5800, 0x3F, S},
      {0x5900, 0x40, S},
      {0x5A00, 0x41, S},
      {0x5B00, 0x42, S},
      {0x5C00, 0x43, S},
      {0x5D00, 0x44, S}},
     Rxvt},
    {"linux shift f10", "\x1b[34~", {{0x5D00, 0x44, S}}, Linux},
    {"shift adds ten with xterm's family too",
     "\x1b[25~\x1b[34~",
     {{0x5600, 0x3D, S}, {0x5D00, 0x44, S}},
     Xterm},
    {"rxvt f1 to f4", "\x1b[11~\x1b[14~", {{key::F1, 0x3B, 0}, {key::F4, 0x3E, 0}}, Rxvt},
    {"rxvt shift f11 and f12", "\x1b[23$\x1b[24$", {{0x8700, 0x57, S}, {0x8800, 0x58, S}}, Rxvt},
    {"rxvt ctrl f1, and ctrl f12 as ctrl shift f2",
     "\x1b[11^\x1b[24^",
     {{0x5E00, 0x3B, C}, {0x5F00, 0x3C, S | C}},
     Rxvt},
    {"rxvt ctrl shift f3", "\x1b[25^", {{0x6000, 0x3D, S | C}}, Rxvt},
    {"rxvt ctrl shift f11", "\x1b[23@", {{0x8900, 0x57, S | C}}, Rxvt},
    {"rxvt alt f1, esc in front", "\x1b\x1b[11~", {{0x6800, 0x3B, A}}, Rxvt},
    {"rxvt alt shift f1", "\x1b\x1b[23~", {{0x6800, 0x3B, S | A}}, Rxvt},
    {"rxvt alt up", "\x1b\x1b[A", {{0x9800, 0x48, A}}, Rxvt},
    {"rxvt alt home", "\x1b\x1b[7~", {{0x9700, 0x47, A}}, Rxvt},
    {"rxvt shift home end ins",
     "\x1b[7$\x1b[8$\x1b[2$",
     {{0x47E0, 0x47, S}, {0x4FE0, 0x4F, S}, {0x52E0, 0x52, S}},
     Rxvt},
    {"rxvt ctrl shift pgup", "\x1b[5@", {{0x84E0, 0x49, S | C}}, Rxvt},
    {"rxvt shift cursor keys",
     "\x1b[b\x1b[c\x1b[d",
     {{0x50E0, 0x50, S}, {0x4DE0, 0x4D, S}, {0x4BE0, 0x4B, S}},
     Rxvt},
    {"rxvt ctrl cursor keys", "\x1bOb\x1bOd", {{0x91E0, 0x50, C}, {0x73E0, 0x4B, C}}, Rxvt},
    {"xterm shift f11 stays f11", "\x1b[23;2~", {{0x8700, 0x57, S}}, Xterm},
    {"xterm alt f12", "\x1b[24;3~", {{0x8C00, 0x58, A}}, Xterm},
    {"keypad centre of xterm and the linux console",
     "\x1b[E\x1b[G\x1b[1;5E",
     {{0x4C00, 0x4C, 0}, {0x4C00, 0x4C, 0}, {0x8F00, 0x4C, C}},
     Linux},
    {"csi u: shift enter, ctrl esc, alt a",
     "\x1b[13;2u\x1b[27;5u\x1b[97;3u",
     {{key::Enter, 0x1C, S}, {key::Esc, 0x01, C}, {key::AltA, 0x1E, A}}},
    {"esc before a cut sequence is esc",
     "\x1b\x1b[",
     {{key::Esc, 0x01, 0}, {key::Esc, 0x01, 0}, {0x1A5B, 0x1A, 0}}},
    {"esc before a paste is esc",
     "\x1b\x1b[200~a\x1b[201~",
     {{key::Esc, 0x01, 0}, {0x1E61, 0x1E, 0}}},
};

// GoogleTest accepts only letters, digits and underscores in a test name, so "f1 to f4" becomes
// "f1_to_f4". Two rows of one table must not end up with the same name, as duplicates are refused
// when the tests are registered.
auto Name = [](const auto& test) {
  std::string name = test.param.name;
  for (char& ch : name) {
    // isalnum is undefined for negative values, which a plain char may have.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
};

// A new table needs a line like these, or none of its rows run. The first argument becomes part of
// the test's name, so rows of different tables may share a name.
INSTANTIATE_TEST_SUITE_P(Typewriter, Decode, testing::ValuesIn(TypewriterCases), Name);
INSTANTIATE_TEST_SUITE_P(Escape, Decode, testing::ValuesIn(EscapeCases), Name);
INSTANTIATE_TEST_SUITE_P(Xterm, Decode, testing::ValuesIn(XtermCases), Name);
INSTANTIATE_TEST_SUITE_P(OtherTerminals, Decode, testing::ValuesIn(OtherTerminalCases), Name);
INSTANTIATE_TEST_SUITE_P(Keypads, Decode, testing::ValuesIn(KeypadCases), Name);
// With no report awaited, the numbers tell the two apart: row 1 with a modifier such as 2, 3 or 5
// is F3, while 1;1 and 1;0 are no modifiers and 24;1 and 5;10 are not in row 1. Those are reports
// and vanish.
INSTANTIATE_TEST_SUITE_P(CursorReports, Decode, testing::ValuesIn(CursorReportCases), Name);
INSTANTIATE_TEST_SUITE_P(FunctionKeys, Decode, testing::ValuesIn(FunctionKeyCases), Name);

// The answer to the terminal's own question, awaited from time 1000: whatever its numbers it
// is no key, only one report is the answer, and after the wait the form is a key again.
TEST(KeyDecoder, TheAwaitedCursorReportIsNoKey) {
  struct Case {
    const char* name;
    std::string bytes;
    // The time of the read; the wait for the answer starts at 1000 in every case.
    std::uint64_t at;
    std::vector<KeyEvent> expected;
  };
  // CSI 1;2R is also Shift+F3, so only the wait can tell them apart. In the second case the first
  // copy uses up the wait and the second is a key. The last case reads one millisecond after the
  // wait has ended.
  const Case cases[] = {
      {"the answer at row 1, column 2", "\x1b[1;2R", 1100, {}},
      {"the answer, then shift f3", "\x1b[1;2R\x1b[1;2R", 1100, {{0x5600, 0x3D, S}}},
      {"keys before the answer stay", "x\x1b[1;5R", 1200, {{0x2D78, 0x2D, 0}}},
      {"the answer after the wait is over",
       "\x1b[1;2R",
       1000 + KeyDecoder::CursorReportWait + 1,
       {{0x5600, 0x3D, S}}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    // Must come before the bytes are fed; without it the first case would give Shift+F3.
    decoder.ExpectCursorReport(1000);
    std::vector<InputEvent> events;
    decoder.Feed(c.bytes, c.at, events);
    decoder.Expire(c.at + KeyDecoder::DefaultEscapeTimeout, events);
    // Events are not filtered by kind here, since none of the cases contains a mouse report.
    std::vector<KeyEvent> keys;
    for (const auto& e : events)
      keys.push_back(e.key);
    EXPECT_EQ(Show(keys), Show(c.expected)) << c.name;
  }
}

TEST(KeypadFamily, FollowsTerm) {
  for (const auto& [term, family] :
       {std::pair{"linux", KeypadFamily::Linux}, std::pair{"linux-16color", KeypadFamily::Linux},
        std::pair{"xterm-256color", KeypadFamily::Xterm},
        std::pair{"rxvt-unicode", KeypadFamily::Rxvt}, std::pair{"rxvt", KeypadFamily::Rxvt},
        std::pair{"rxvt-unicode-256color", KeypadFamily::Rxvt},
        std::pair{"vt220", KeypadFamily::Xterm}, std::pair{"screen", KeypadFamily::Xterm},
        std::pair{"", KeypadFamily::Xterm}}) {
    // A name counts by its beginning, so "linux-16color" is Linux and "rxvt-unicode-256color" is
    // Rxvt. Names of neither kind, such as "vt220" and "screen", fall back to Xterm.
    EXPECT_EQ(KeypadFamilyOf(term), family) << term;
  }
}
INSTANTIATE_TEST_SUITE_P(Text, Decode, testing::ValuesIn(TextCases), Name);

TEST(KeyDecoder, AnEscWaitsForItsTimeout) {
  // A timeout of 25 keeps the times easy to follow: a lone Esc read at 100 is held until 125.
  KeyDecoder decoder(25);
  std::vector<InputEvent> events;
  decoder.Feed("\x1b", 100, events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(decoder.Deadline(), 125U);
  decoder.Expire(124, events);
  EXPECT_TRUE(events.empty()) << "too early";
  // The Esc is still held after the early Expire, so these bytes complete it to CSI A, one Up key
  // and no separate Esc.
  decoder.Feed("[A", 110, events);
  ASSERT_EQ(events.size(), 1U) << "a sequence split over two reads";
  EXPECT_EQ(events[0].key.code, 0x48E0);
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed("\x1b", 200, events);
  // 200 + 25 is 225, and an Expire at exactly that time releases the Esc.
  decoder.Expire(225, events);
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[1].key.code, key::Esc);
}

// Esc pressed and then F10 at once: two reads, two keys, not Alt+F10 (Esc in front of a
// sequence within one read is Alt).
TEST(KeyDecoder, AnEscOfAnEarlierReadIsNoAltForTheNextSequence) {
  KeyDecoder decoder(25, KeypadFamily::Rxvt);
  std::vector<InputEvent> events;
  decoder.Feed("\x1b", 100, events);
  // Only one millisecond later, so the timeout has not settled the first Esc; the new read that
  // begins with another Esc does.
  decoder.Feed("\x1b[21~", 101, events);
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].key.code, key::Esc);
  EXPECT_EQ(events[1].key.code, key::F10);
  // The same bytes in one read are Alt and the sequence: one event more, not two.
  decoder.Feed("\x1b\x1b[21~", 200, events);
  ASSERT_EQ(events.size(), 3U);
  EXPECT_EQ(events[2].key.code, 0x7100) << "Alt+F10, as rxvt sends it";
}

// Mouse reports in every form the terminals send; each becomes a report, the wheel's notches
// three cursor keys, and a malformed or cut report nothing at all (never a typed key).
struct MouseCase {
  const char* name;
  std::string bytes;
  std::string expected;  // "p" press, "r" release, "m" motion; button, column, row; "U"/"D" keys
};

void PrintTo(const MouseCase& c, std::ostream* os) {
  *os << c.name;
}

// Turns the events into a line of short words: a press of button 0 at column 9, row 4 is "p0,9,4
// ". The expected strings therefore end in a space.
std::string Reports(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed(bytes, 1000, events);
  decoder.Expire(1000 + KeyDecoder::DefaultEscapeTimeout, events);
  std::string out;
  for (const auto& e : events) {
    if (e.kind == InputEvent::Kind::Key) {
      // Only Up and Down, the keys the wheel produces, have letters of their own; a byte that
      // leaks out of a report shows up as "key ".
      out += e.key.code == 0x48E0 ? "U " : e.key.code == 0x50E0 ? "D " : "key ";
      continue;
    }
    const MouseReport& m = e.mouse;
    // Motion is looked at first, since a report of motion is neither a press nor a release here.
    out += m.motion ? 'm' : m.press ? 'p' : 'r';
    out += std::to_string(m.button) + ',' + std::to_string(m.column) + ',' + std::to_string(m.row) +
           ' ';
  }
  return out;
}

class MouseDecode : public testing::TestWithParam<MouseCase> {};

TEST_P(MouseDecode, GivesReportsAndNoStrayKeys) {
  EXPECT_EQ(Reports(GetParam().bytes), GetParam().expected);
}

// SGR cells count from 1, so 10;5 is column 9, row 4. X10 sends raw bytes, the button plus 32 and
// the cell plus 33: '"' is 34 - 32 = 2 and 0xFF is 255 - 33 = 222. The urxvt form writes the
// button plus 32 in decimal. Within the button code 32 marks motion, 64 and 65 are the wheel up
// and down, and 3 means no button: 'C' is 67 - 32 = 35, so motion without one. SGR names the
// button on release; X10 and urxvt give only 3.
const MouseCase MouseCases[] = {
    {"sgr press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", "p0,9,4 r0,9,4 "},
    {"sgr right and middle", "\x1b[<2;1;1M\x1b[<1;80;25M", "p2,0,0 p1,79,24 "},
    {"sgr motion without a button", "\x1b[<35;12;7M", "m3,11,6 "},
    {"sgr motion with left held", "\x1b[<32;12;7M", "m0,11,6 "},
    {"sgr wheel, three lines a notch", "\x1b[<64;10;5M\x1b[<65;10;5M", "U U U D D D "},
    {"sgr sideways wheel", "\x1b[<66;10;5M\x1b[<67;10;5M", ""},
    {"x10 press and release", "\x1b[M !!\x1b[M#!!", "p0,0,0 r3,0,0 "},
    {"x10 far cells", "\x1b[M\"\xff\x80", "p2,222,95 "},
    {"x10 motion", "\x1b[MC+&", "m3,10,5 "},
    {"x10 wheel", "\x1b[Ma!!", "D D D "},
    {"x10 with a cell of zero",
     "\x1b[M  \x1f"
     "a",
     "key "},
    {"urxvt press and release", "\x1b[32;10;5M\x1b[35;10;5M", "p0,9,4 r3,9,4 "},
    {"urxvt motion", "\x1b[67;3;4M", "m3,2,3 "},
    {"sgr cut short", "\x1b[<0;10", ""},
    {"sgr cut after its prefix", "\x1b[<", ""},
    {"urxvt cut short", "\x1b[32;10;", ""},
    {"x10 cut short", "\x1b[M !", ""},
    {"x10 with only its introducer", "\x1b[M", ""},
    {"sgr without a row", "\x1b[<0;10M", ""},
    {"sgr with a fourth number", "\x1b[<0;10;5;1M", ""},
    {"sgr at column 0", "\x1b[<0;0;5M", ""},
    {"sgr with a huge code", "\x1b[<99999;1;1M", ""},
    {"sgr with a huge cell", "\x1b[<0;99999999;1M", ""},
    {"urxvt with a code below the offset", "\x1b[5;10;5M", ""},
    {"sgr with an intermediate", "\x1b[<0;10;5 M", ""},
};

// Rows that expect an empty string also check that the rest of a bad report is swallowed. In the
// X10 row with a cell of zero the three bytes after 'M' are used up, and only the 'a' after them
// is a key.
INSTANTIATE_TEST_SUITE_P(Forms, MouseDecode, testing::ValuesIn(MouseCases), Name);

TEST(KeyDecoder, HoldsAMouseReportSentInPieces) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  // By the CSI grammar this is already complete, but an X10 report has three more raw bytes after
  // the 'M', so the decoder must go on waiting.
  decoder.Feed("\x1b[M", 0, events);
  decoder.Feed(" ", 1, events);
  EXPECT_TRUE(events.empty());
  // Column and row; with the button sent before them the report is whole, and a single event comes
  // out.
  decoder.Feed("!!", 2, events);
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::Mouse);
  EXPECT_TRUE(events[0].mouse.press);
}

TEST(KeyDecoder, ReportsMouseClicks) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  // The second code is 18 = 2 + 16: the same button with Ctrl held. The small 'm' at the end makes
  // it a release.
  decoder.Feed("\x1b[<2;30;7M\x1b[<18;30;7m", 0, events);
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::Mouse);
  EXPECT_EQ(events[0].mouse.button, 2);
  EXPECT_EQ(events[0].mouse.column, 29);
  EXPECT_EQ(events[0].mouse.row, 6);
  EXPECT_TRUE(events[0].mouse.press);
  EXPECT_FALSE(events[1].mouse.press);
  EXPECT_EQ(events[1].mouse.shifts, C);
}

TEST(KeyDecoder, ArbitraryBytesNeverHangOrGrow) {
  // A fixed seed gives the same bytes on every run, so a failing round can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    std::string bytes;
    // Lengths run from 0 to 63, so an empty read is among them.
    const int length = static_cast<int>(random() % 64);
    for (int i = 0; i < length; ++i) {
      // Mostly the bytes sequences are made of, so the parser's paths are taken.
      static constexpr std::string_view Alphabet =
          "\x1b[O;0123456789~<Mm$^@ABCDHPZabk\x80\xc3\xe2\xff";
      // One byte in four is arbitrary and the others come from the alphabet, so whole sequences
      // form often and are also broken at odd places.
      bytes.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                        : Alphabet[random() % Alphabet.size()]);
    }
    decoder.Feed(bytes, 0, events);
    decoder.Expire(1000, events);
    EXPECT_FALSE(decoder.Pending()) << "everything settles once the time is up";
    // No input yields more events than it has bytes. The tightest case is the wheel: one notch is
    // three keys, but its shortest report, the X10 form, takes six bytes.
    EXPECT_LE(events.size(), bytes.size());
  }
}

}  // namespace
}  // namespace qx
