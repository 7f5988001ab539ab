/*
 * Runs the field editor on scripted keys and checks the text, the position, the key that ended the
 * edit and the picture on the screen. EditLine asks a reader callback for each key and hands it
 * the current position; ReadScripted supplies the keys from a Script and records those positions,
 * so a test can follow every step. The buffer belongs to the test, is changed in place and needs
 * one byte more than the field's width. The pen must be set first, since the field is drawn from
 * it.
 */
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/support/screen_text.h"

namespace qx {
namespace {

using test::RowText;
using test::ScreenMachine;

// Makes a typed character's key code, with the character in the low byte and the same high byte
// for all: Char('X') is 0x1E58. The cast to an unsigned byte keeps a character above 0x7F from
// being sign-extended over the high byte.
KeyCode Char(char c) {
  return static_cast<KeyCode>(0x1E00 | static_cast<std::uint8_t>(c));
}

// The state shared by a test and ReadScripted. It reaches the callback as an untyped pointer, so
// it has to outlive the EditLine call.
struct Script {
  std::vector<KeyCode> keys;
  std::vector<int> positions;  // the position each key was read at
  std::size_t next = 0;
};

// Records the position before it gives out the key, so entry n of the list is the effect of the n
// keys before it. When the keys run out it returns Esc, which ends the edit, so a script without
// an ending key cannot loop forever.
KeyCode ReadScripted(void* context, ScreenEngine& /*engine*/, std::int16_t& position) {
  auto& script = *static_cast<Script*>(context);
  script.positions.push_back(position);
  return script.next < script.keys.size() ? script.keys[script.next++] : key::Esc;
}

struct EditCase {
  const char* name;
  std::string text;  // the buffer's text before the edit (NUL-terminated inside width + 1)
  int width;
  // May lie outside the field: -1 asks for the first letter, and a value past the width means the
  // end of the text.
  int start;
  std::vector<KeyCode> keys;
  std::string expected;  // the text after, up to its NUL
  // The position handed back, which is cut to the end of the text. With "  ab" the last key may be
  // read at cell 9, but 4 is returned.
  int position;
  KeyCode ended;
  // The mode at the start of the edit; the Ins key switches it on the way.
  bool insert = false;
  std::vector<int> positions = {};  // positions seen by the reader, when checked
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class EditLineCases : public testing::TestWithParam<EditCase> {};

TEST_P(EditLineCases, EditsAsTheKeyTableSays) {
  const EditCase& c = GetParam();
  ScreenMachine s;
  s.engine.keyboard.insertMode = c.insert;
  // One NUL more than the width, so a text that fills the field still ends. The copy below does
  // not check the length, so a case's text must not be longer than its width.
  std::vector<char> buffer(static_cast<std::size_t>(c.width) + 1, '\0');
  std::copy(c.text.begin(), c.text.end(), buffer.begin());
  Script script;
  script.keys = c.keys;
  std::int16_t position = static_cast<std::int16_t>(c.start);
  SetPen(s.engine, 10, 5);
  const KeyCode ended = EditLine(s.engine, buffer, c.width, position, {ReadScripted, &script});
  EXPECT_EQ(std::string(buffer.data()), c.expected);
  EXPECT_EQ(position, c.position);
  EXPECT_EQ(ended, c.ended);
  // The byte behind the field must still be the terminator, also after typing or inserting in a
  // full field.
  EXPECT_EQ(buffer[static_cast<std::size_t>(c.width)], '\0');
  if (!c.positions.empty()) {
    EXPECT_EQ(script.positions, c.positions);
  }
}

// Blanks at the end do not count as text, so a field of blanks comes back empty. Typing X in the
// last cell of " bcdefghij" first replaces the j, then the field moves left over its leading
// blank, which gives "bcdefghiX" and position 9. In insert mode a full field loses its last
// character instead: "abcdefghij" becomes "Xabcdefghi". A key that neither edits nor moves, such
// as F2 or Up, ends the edit and is returned.
const EditCase EditCases[] = {
    {"full field unchanged", "abcdefghij", 10, 0, {key::Enter}, "abcdefghij", 0, key::Enter},
    {"minus one starts on the first letter",
     "   abc",
     10,
     -1,
     {key::End, key::End, key::Enter},
     "   abc",
     6,
     key::Enter,
     false,
     {3, 6, 9}},
    {"end cuts after the last letter", "abc", 10, 9, {key::Enter}, "abc", 3, key::Enter},
    {"large position means the end", "abc", 10, 40, {key::Esc}, "abc", 3, key::Esc, false, {3}},
    {"typing overwrites", "abc", 10, 0, {Char('X'), Char('Y'), key::Enter}, "XYc", 2, key::Enter},
    {"typing inserts", "abc", 10, 1, {Char('X'), key::Enter}, "aXbc", 2, key::Enter, true},
    {"insert drops the last cell",
     "abcdefghij",
     10,
     0,
     {Char('X'), key::Enter},
     "Xabcdefghi",
     1,
     key::Enter,
     true},
    {"typing at the last cell shifts left",
     " bcdefghij",
     10,
     9,
     {Char('X'), key::Enter},
     "bcdefghiX",
     9,
     key::Enter},
    {"right stops at the last cell",
     "abcdefghij",
     10,
     9,
     {key::Right, key::Enter},
     "abcdefghij",
     9,
     key::Enter},
    {"right at the end shifts a leading blank",
     " bc",
     10,
     9,
     {key::Right, key::Enter},
     "bc",
     2,
     key::Enter},
    {"left at 0 shifts right into a trailing blank",
     "abc",
     10,
     0,
     {key::Left, key::Enter},
     " abc",
     0,
     key::Enter},
    {"left at 0 of a full field does nothing",
     "abcdefghij",
     10,
     0,
     {key::Left, key::Enter},
     "abcdefghij",
     0,
     key::Enter},
    {"backspace at 0 does nothing",
     "abc",
     10,
     0,
     {key::Backspace, key::Enter},
     "abc",
     0,
     key::Enter},
    {"backspace deletes before", "abc", 10, 2, {key::Backspace, key::Enter}, "ac", 1, key::Enter},
    {"del deletes here", "abc", 10, 0, {key::Del, key::Enter}, "bc", 0, key::Enter},
    {"del on a blank field", "", 10, 0, {key::Del, key::Enter}, "", 0, key::Enter},
    {"home goes to the first letter, then 0",
     "  ab",
     10,
     3,
     {key::Home, key::Home, key::Enter},
     "  ab",
     0,
     key::Enter,
     false,
     {3, 2, 0}},
    {"tab steps first, end, last",
     "  ab",
     10,
     0,
     {key::Tab, key::Tab, key::Tab, key::Enter},
     "  ab",
     4,
     key::Enter,
     false,
     {0, 2, 4, 9}},
    {"shift tab steps end, first, 0",
     "  ab",
     10,
     9,
     {key::ShiftTab, key::ShiftTab, key::ShiftTab, key::Enter},
     "  ab",
     0,
     key::Enter,
     false,
     {9, 4, 2, 0}},
    {"ins toggles insert mode",
     "abc",
     10,
     0,
     {key::Ins, Char('X'), key::Enter},
     "Xabc",
     1,
     key::Enter},
    {"f2 ends and is returned", "abc", 10, 1, {key::F2}, "abc", 1, key::F2},
    {"keypad enter ends", "abc", 10, 1, {key::KeypadEnter}, "abc", 1, key::KeypadEnter},
    {"up ends", "abc", 10, 1, {key::Up}, "abc", 1, key::Up},
    {"ctrl-g enters the bell", "", 10, 0, {key::CtrlG, key::Enter}, "\a", 1, key::Enter},
    {"alt-g ends instead of entering a NUL", "ab", 10, 2, {key::AltG}, "ab", 2, key::AltG},
    {"blank field gives an empty text", "   ", 10, 5, {key::Enter}, "", 0, key::Enter},
};

// GoogleTest accepts only letters, digits and underscores in a parameter's name and requires each
// name to be unique. Two cases whose names differ only in punctuation would therefore collide.
INSTANTIATE_TEST_SUITE_P(Cases, EditLineCases, testing::ValuesIn(EditCases), [](const auto& test) {
  std::string name = test.param.name;
  for (char& ch : name) {
    // The cast is needed because isalnum is undefined for negative values other than EOF.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

TEST(EditLine, DrawsTheFieldAndPlacesTheCursor) {
  ScreenMachine s;
  // Exactly the smallest buffer for a field of 5: five cells and the NUL.
  std::array<char, 6> buffer{"ab"};
  Script script;
  script.keys = {key::Right, key::Enter};
  std::int16_t position = 0;
  SetPen(s.engine, 10, 5);
  s.engine.screen.currentAttribute = 0x4F;
  EditLine(s.engine, buffer, 5, position, {ReadScripted, &script});
  EXPECT_EQ(RowText(s.machine, 5, 10, 5), "ab   ");
  EXPECT_EQ(test::AttributeAt(s.machine, 12, 5), 0x4F);
  // Right moved from position 0 to 1, and the field starts at column 10.
  EXPECT_EQ(s.machine.video.cursorColumn, 11) << "the cursor was last at position 1";
  EXPECT_EQ(s.machine.video.cursorShape, s.engine.screen.overwriteCursorShape);
  // The pen is back at the start of the field, although the drawing went over five cells.
  EXPECT_EQ(s.engine.screen.writeColumn, 10);
}

TEST(EditLine, ARefusedBufferIsLeftAlone) {
  ScreenMachine s;
  std::array<char, 4> buffer{"abc"};
  Script script;
  std::int16_t position = 0;
  // A width of 10 needs 11 bytes and there are 4. The refusal comes before the first key is asked
  // for, which the empty position list shows.
  EXPECT_EQ(EditLine(s.engine, buffer, 10, position, {ReadScripted, &script}), 0)
      << "a buffer smaller than the field is not edited";
  EXPECT_TRUE(script.positions.empty());
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// A field shown in fewer cells than its width (a narrow screen) scrolls so that the position is
// in them, and draws nothing past them; the text keeps its whole width.
TEST(EditLine, AFieldShownInFewerCellsScrollsWithThePosition) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;  // before the Esc that ends the edit
    std::string shown;          // the six cells at the read of the Esc
    int cursor;                 // the cursor's column then
  };
  for (const Case& c : {
           Case{"at the start", {}, "abcdef", 10},
           Case{"at the end of the text", {key::End}, "fghij ", 15},
           Case{"at the last cell", {key::End, key::End}, "     ", 15},
       }) {
    ScreenMachine s;
    // Fills the page with dots, so that a cell the editor did not draw can be told from a blank it
    // did draw.
    std::fill(s.machine.video.page.begin(), s.machine.video.page.end(), Cell{0x072E});
    std::vector<char> buffer(21, '\0');
    const std::string text = "abcdefghij";
    std::copy(text.begin(), text.end(), buffer.begin());
    Script script;
    script.keys = c.keys;
    // The final Esc changes neither text nor position, so the screen stays as it was when that key
    // was read.
    script.keys.push_back(key::Esc);
    std::int16_t position = 0;
    SetPen(s.engine, 10, 5);
    // The width is 20 but only 6 cells are shown. After End the position is 10, so the cells show
    // positions 5 to 10: "fghij" and a blank, with the cursor in the sixth cell at column 15. A
    // second End goes to position 19, where the cells shown are 14 to 19.
    EditLine(s.engine, buffer, 20, position, {ReadScripted, &script}, 6);
    EXPECT_EQ(RowText(s.machine, 5, 10, 6).substr(0, c.shown.size()), c.shown) << c.name;
    EXPECT_EQ(RowText(s.machine, 5, 16, 1), ".") << c.name << ": nothing past the six cells";
    EXPECT_EQ(s.machine.video.cursorColumn, c.cursor) << c.name;
    EXPECT_EQ(std::string(buffer.data()), text) << c.name;
  }
}

TEST(DrawFieldText, ShowsAsManyCellsAsAsked) {
  ScreenMachine s;
  std::fill(s.machine.video.page.begin(), s.machine.video.page.end(), Cell{0x072E});
  const std::string text = "abcdefghij";
  SetPen(s.engine, 10, 5);
  // The span takes in the string's NUL, which ends the text before the field's width of 20 is
  // reached.
  DrawFieldText(s.engine, std::span<const char>(text.data(), text.size() + 1), 20, 4);
  EXPECT_EQ(RowText(s.machine, 5, 10, 5), "abcd.");
}

}  // namespace
}  // namespace qx
