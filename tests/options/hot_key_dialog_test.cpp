// The hot-key dialog on the simulated PC, run where a user runs it: in a pop-up over the
// application, from the Options / Help screen. The key pressed is read at the keyboard port (its
// make code) and from the BIOS (its key code), with the shift state held.
#include "options/hot_key_dialog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "options/options_screen.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "resident/going_resident.h"
#include "resident/session.h"
#include "tests/support/document_fixture.h"
#include "tools/guide_builder.h"
#include "viewer/menu_bar.h"
#include "viewer/mouse.h"

namespace qx {
namespace {

using test::AttributeAt;
using test::RowText;

constexpr std::uint8_t F1 = 0x3B;
constexpr std::uint8_t F2 = 0x3C;
constexpr std::uint8_t RightShift = shift_flags::RightShift;
constexpr std::uint8_t LeftShift = shift_flags::LeftShift;
constexpr std::uint8_t Ctrl = shift_flags::Ctrl;
constexpr std::uint8_t Alt = shift_flags::Alt;
constexpr std::uint8_t LeftCtrlKey = 0x01;  // bits of the second shift byte
constexpr std::uint8_t LeftAltKey = 0x02;
constexpr int SetHotKeyOption = 9;

build::GuideBuilder Guide() {
  build::GuideBuilder guide;
  guide.Title("Hot Key").Short("entries").Item("first", "a");
  guide.Long("a").Text("one");
  return guide;
}

// A key as the user presses it: the make code at the port, the BIOS code, what is held.
struct Press {
  Press(std::uint8_t port, KeyCode code, std::uint8_t shifts = 0,
        std::optional<std::uint8_t> left = std::nullopt)
      : portByte(port), key(code), shiftFlags(shifts), leftKeys(left) {}
  std::uint8_t portByte;
  KeyCode key;
  std::uint8_t shiftFlags;
  std::optional<std::uint8_t> leftKeys;  // none: Ctrl and Alt are the left keys
};

// A resident copy over an application; its pop-up opens the dialog from Options / Help.
struct HotKeyMachine : test::DocumentMachine {
  // The screen before each key pressed in the dialog, and once more after it ended.
  std::vector<std::vector<Cell>> shown;
  std::function<void()> onPress;  // what else happens just before a key is pressed

  HotKeyMachine() : DocumentMachine(Guide()) {
    machine.video.Resize(25, 80);
    LoadMenus(engine);
    LayoutMenuBar(engine);
    CloseHelpFile(engine);
    engine.directories.settingsDirectory = "C:\\QX\\";
    PrepareSessions(engine);
    InstallEvents(engine);
    engine.kernel.stackTop = EventStackSize;
  }

  // Pops up, opens the dialog, presses the keys (the last of them, Enter or Esc with nothing
  // held, ends it), closes the Options / Help screen and leaves the pop-up.
  void Run(const std::vector<Press>& presses) {
    SimKeyboard& keyboard = machine.keyboard;
    std::vector<KeyCode> script = {key::F1};
    for (int i = 0; i < SetHotKeyOption; ++i)
      script.push_back(key::Down);
    script.push_back(key::Enter);
    for (const Press& press : presses) {
      keyboard.portPresses[script.size()] = {press.portByte, press.shiftFlags};
      keyboard.heldFrom[script.size()] = {press.shiftFlags, press.leftKeys};
      script.push_back(press.key);
    }
    keyboard.portPresses[script.size()] = {0x01, 0};
    keyboard.heldFrom[script.size()] = {};
    script.insert(script.end(), {key::Esc, key::F10});
    keyboard.script = script;
    keyboard.beforePortPress = [this] {
      shown.push_back(machine.video.page);
      if (onPress) onPress();
    };
    machine.host.events = {{SimHost::Event::Kind::Key, F1, LeftShift}};
    GoResident(engine);
  }
  int Top() const { return engine.optionsScreen.top + 1; }
  // A row of the dialog's area (columns 34 to 73) on a screen shown.
  std::string Row(std::size_t screen, int row) const {
    std::string text;
    for (int column = 34; column < 74; ++column)
      text.push_back(static_cast<char>(CellOf(screen, column, row) & 0xFF));
    return text;
  }
  std::uint8_t Attribute(std::size_t screen, int column, int row) const {
    return static_cast<std::uint8_t>(CellOf(screen, column, row) >> 8);
  }
  qx::Cell CellOf(std::size_t screen, int column, int row) const {
    return shown.at(screen).at(static_cast<std::size_t>((Top() + row) * 80 + column));
  }
  bool IsHotKey(std::uint8_t makeCode, std::uint8_t shifts) const {
    return MatchHotKey(engine.kernel.hotKeys, makeCode, shifts).has_value();
  }
  std::string Name() const { return engine.settings.hotKeyName.data(); }
};

TEST(HotKeyDialog, IsDrawnOverTheRightHalfOfTheOptionsScreen) {
  HotKeyMachine pc;
  pc.Run({{F2, 0x5500, LeftShift}, {0x1C, key::Esc}});
  ASSERT_EQ(pc.shown.size(), 3U);
  EXPECT_EQ(pc.Row(0, 0), "\xC9\xCD Select New Hot Key " + std::string(17, '\xCD') + "\xBB");
  EXPECT_EQ(pc.Row(0, 3), "\xBA Old Hot Key: Lt-Shift-F1  [23B]" + std::string(6, ' ') + "\xBA");
  EXPECT_EQ(pc.Row(0, 5), "\xBA New Hot Key:" + std::string(25, ' ') + "\xBA");
  EXPECT_EQ(pc.Row(0, 7), "\xBA" + std::string(38, ' ') + "\xBA");
  EXPECT_EQ(pc.Row(0, 10), "\xBA    [ENTER = OK]      [ESC = Cancel]  \xBA");
  EXPECT_EQ(pc.Row(0, 11), "\xC8" + std::string(38, '\xCD') + "\xBC");
  EXPECT_EQ(pc.Row(1, 5), "\xBA New Hot Key:  Lt-Shift-F2" + std::string(12, ' ') + "\xBA");
  EXPECT_EQ(pc.Row(1, 7), "\xBA Kbd Port: 3C  Scan/Ascii: 5500" + std::string(7, ' ') + "\xBA");
}

TEST(HotKeyDialog, DrawsInItsColours) {
  HotKeyMachine pc;
  const ColorSet colors = pc.engine.screen.activeColors;
  pc.Run({{F2, 0x5500, LeftShift}, {0x1C, key::Esc}});
  ASSERT_EQ(pc.shown.size(), 3U);
  EXPECT_EQ(pc.Attribute(0, 34, 0), colors.normal) << "the frame";
  EXPECT_EQ(pc.Attribute(0, 37, 0), colors.bold) << "the title";
  EXPECT_EQ(pc.Attribute(0, 36, 3), colors.normal) << "Old Hot Key:";
  EXPECT_EQ(pc.Attribute(0, 49, 3), colors.bold) << "its name";
  EXPECT_EQ(pc.Attribute(0, 63, 3), colors.bold) << "its code";
  EXPECT_EQ(pc.Attribute(0, 36, 5), colors.normal) << "New Hot Key:";
  for (int column = 49; column < 72; ++column)
    EXPECT_EQ(pc.Attribute(0, column, 5), colors.highlight) << "the field, column " << column;
  EXPECT_EQ(pc.Attribute(0, 72, 5), colors.normal);
  EXPECT_EQ(pc.Attribute(1, 50, 5), colors.highlight) << "the key's name";
  EXPECT_EQ(pc.Attribute(1, 36, 7), colors.bold) << "the Kbd Port line";
  EXPECT_EQ(pc.Attribute(0, 39, 10), colors.normal);
}

TEST(HotKeyDialog, EndsWithTheKeyHelpOverItsArea) {
  HotKeyMachine pc;
  pc.Run({{F2, 0x5500, LeftShift}, {0x1C, key::Esc}});
  ASSERT_EQ(pc.shown.size(), 3U);
  EXPECT_EQ(pc.Row(2, 0), "Esc        Move to the previous level.  ");
  EXPECT_EQ(pc.Row(2, 11), std::string(40, ' '));
  EXPECT_EQ(pc.Attribute(2, 34, 11), pc.engine.screen.activeColors.menu);
}

// One key pressed, and what the dialog makes of it; Enter then takes it.
struct CandidateCase {
  const char* name;
  Press press;
  std::uint16_t code;     // 0: the key cannot be chosen
  const char* shownName;  // on the dialog's field
};

void PrintTo(const CandidateCase& c, std::ostream* os) {
  *os << c.name;
}

const CandidateCase CandidateCases[] = {
    {"left shift f1, the default", {F1, 0x5400, LeftShift}, 0x023B, "Lt-Shift-F1"},
    {"right shift f1", {F1, 0x5400, RightShift}, 0x013B, "Rt-Shift-F1"},
    {"left ctrl", {F2, 0x5F00, Ctrl, LeftCtrlKey}, 0x043C, "Lt-Ctrl-F2"},
    {"right ctrl", {F2, 0x5F00, Ctrl, 0}, 0x073C, "Rt-Ctrl-F2"},
    {"left alt", {F2, 0x6900, Alt, LeftAltKey}, 0x083C, "Lt-Alt-F2"},
    {"right alt", {F2, 0x6900, Alt, 0}, 0x0B3C, "Rt-Alt-F2"},
    {"a terminal's ctrl is the left one", {0x1E, 0x1E01, Ctrl}, 0x041E, "Lt-Ctrl-A"},
    {"a terminal's alt is the left one", {0x1E, 0x1E00, Alt}, 0x081E, "Lt-Alt-A"},
    {"f12 alone", {0x58, 0x8600}, 0x0058, "F12"},
    {"grey home", {0x47, 0x47E0}, 0x0347, "Home"},
    {"grey home with right ctrl", {0x47, 0x77E0, Ctrl, 0}, 0x0747, "Rt-Ctrl-Home"},
    {"white home of the keypad", {0x47, 0x4700}, 0x0047, "Home"},
    {"grey slash", {0x35, 0xE02F}, 0x0335, "/"},
    {"grey slash with ctrl", {0x35, 0x9500, Ctrl}, 0x0735, "Lt-Ctrl-/"},
    {"grey slash with alt", {0x35, 0xA400, Alt}, 0x0B35, "Lt-Alt-/"},
    {"both shift keys name the right one",
     {F1, 0x5400, RightShift | LeftShift},
     0x013B,
     "Rt-Shift-F1"},
    {"left shift before left ctrl",
     {F1, 0x5E00, LeftShift | Ctrl, LeftCtrlKey},
     0x023B,
     "Lt-Shift-F1"},
    {"the 102nd key has no name", {0x56, 0x565C}, 0x0056, ""},
    {"a modifier key alone", {0x2A, 0x0000, LeftShift}, 0x022A, "Lt-Shift-"},
    {"names as listed", {0x4A, 0x4A2D}, 0x004A, "Minus(Pad)"},
    {"the keypad's centre", {0x4C, 0x4C00}, 0x004C, "5(Pad)"},
    {"backtick", {0x29, 0x2960}, 0x0029, "`"},
    {"shift enter is a candidate", {0x1C, key::Enter, LeftShift}, 0x021C, "Lt-Shift-Enter"},
    {"ctrl esc is a candidate", {0x01, key::Esc, Ctrl}, 0x0401, "Lt-Ctrl-Esc"},
    {"alt keypad enter is a candidate", {0x1C, 0xA600, Alt}, 0x081C, "Lt-Alt-Enter"},
    {"scan code 0", {0x00, 0x0041}, 0, "Invalid Key"},
    {"above 0x58", {0x59, 0x0000}, 0, "Invalid Key"},
    {"a release code", {0xBB, 0x5400, LeftShift}, 0, "Invalid Key"},
};

class Candidate : public testing::TestWithParam<CandidateCase> {};

TEST_P(Candidate, IsNamedAndCodedAndEnterMakesItTheHotKey) {
  const CandidateCase& c = GetParam();
  HotKeyMachine pc;
  pc.Run({c.press, {0x1C, key::Enter}});
  ASSERT_EQ(pc.shown.size(), 3U);
  const std::string field = pc.Row(1, 5).substr(16, 22);
  EXPECT_EQ(field, c.shownName + std::string(22 - std::string(c.shownName).size(), ' '));
  if (c.code == 0) {
    EXPECT_EQ(pc.engine.settings.hotKeyList[0], DefaultHotKey) << "Enter changes nothing";
    EXPECT_EQ(pc.Name(), "Lt-Shift-F1");
    EXPECT_TRUE(pc.IsHotKey(F1, LeftShift));
    return;
  }
  EXPECT_EQ(pc.engine.settings.hotKeyList[0], c.code);
  EXPECT_EQ(pc.Name(), c.shownName);
  EXPECT_TRUE(
      pc.IsHotKey(static_cast<std::uint8_t>(c.code & 0xFF), static_cast<std::uint8_t>(c.code >> 8)))
      << "the kernel takes the new key at once";
  if (c.code != DefaultHotKey) {
    EXPECT_FALSE(pc.IsHotKey(F1, LeftShift)) << "and no longer the old one";
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Candidate, testing::ValuesIn(CandidateCases),
                         [](const testing::TestParamInfo<CandidateCase>& param) {
                           std::string name = param.param.name;
                           for (char& c : name) {
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           }
                           return name;
                         });

TEST(HotKeyDialog, EscLeavesTheOldHotKeyAfterKeysWerePressed) {
  HotKeyMachine pc;
  pc.Run({{F2, 0x5500, LeftShift}, {0x1C, key::Esc}});
  EXPECT_EQ(pc.engine.settings.hotKeyList[0], DefaultHotKey);
  EXPECT_EQ(pc.Name(), "Lt-Shift-F1");
  EXPECT_TRUE(pc.IsHotKey(F1, LeftShift));
  EXPECT_FALSE(pc.IsHotKey(F2, LeftShift));
}

TEST(HotKeyDialog, TheLastKeyBeforeEnterCounts) {
  HotKeyMachine pc;
  pc.Run({{F2, 0x5500, LeftShift}, {0x59, 0}, {0x1C, key::Enter}});
  EXPECT_EQ(pc.engine.settings.hotKeyList[0], DefaultHotKey) << "an invalid key was last";
  HotKeyMachine again;
  again.Run({{0x59, 0}, {F2, 0x5500, LeftShift}, {0x1C, key::KeypadEnter}});
  EXPECT_EQ(again.engine.settings.hotKeyList[0], 0x023C);
}

// A click answers the dialog as Enter or Esc; moving the mouse picks no cursor key.
TEST(HotKeyDialog, ALeftClickTakesThePendingKeyAndMotionPicksNone) {
  HotKeyMachine pc;
  pc.machine.mouse.present = true;
  pc.machine.mouse.stateSize = 100;
  ASSERT_TRUE(LoadMouse(pc.engine, MouseStateSizeOf(&pc.machine.mouse)));
  int presses = 0;
  pc.onPress = [&] {
    // As Shift+F3 is pressed: the mouse moves a long way down, then the left button clicks.
    if (++presses == 2) {
      pc.machine.mouse.motion = {0, 400};
      pc.machine.mouse.buttonReads = {1, 0};
    }
  };
  pc.Run({{F2, 0x5500, LeftShift}, {0x3D, 0x5600, LeftShift}});
  EXPECT_EQ(pc.engine.settings.hotKeyList[0], 0x023D) << "the click took Shift+F3";
  EXPECT_EQ(pc.Name(), "Lt-Shift-F3");
  EXPECT_TRUE(pc.IsHotKey(0x3D, LeftShift));
}

// The current hot key is a key like any other in the dialog: it does not end the pop-up.
TEST(HotKeyDialog, TheHotKeyItselfIsReadAsTheNewKey) {
  HotKeyMachine pc;
  pc.Run({{F1, 0x5400, LeftShift}, {0x1C, key::Enter}});
  EXPECT_EQ(pc.machine.keyboard.scriptPosition, pc.machine.keyboard.script.size())
      << "every key reached the viewer";
  EXPECT_EQ(pc.engine.settings.hotKeyList[0], DefaultHotKey);
  EXPECT_FALSE(pc.engine.kernel.port.dialogReads) << "the hot key is taken again afterwards";
}

// A new size lays the screen out again while the dialog waits: the dialog is drawn again over
// the Options / Help screen, with the key pressed last.
TEST(HotKeyDialog, IsDrawnAgainOnANewSize) {
  HotKeyMachine pc;
  pc.onPress = [&pc] {
    if (pc.shown.size() != 2) return;
    pc.machine.video.Resize(30, 80);
    pc.machine.video.resized = true;
  };
  pc.Run({{F2, 0x5500, LeftShift}, {F2, 0x5500, LeftShift}, {0x1C, key::Esc}});
  ASSERT_EQ(pc.shown.size(), 4U);
  ASSERT_EQ(pc.shown[2].size(), 30U * 80U) << "laid out anew";
  EXPECT_EQ(pc.Row(2, 0), "\xC9\xCD Select New Hot Key " + std::string(17, '\xCD') + "\xBB");
  EXPECT_EQ(pc.Row(2, 5), "\xBA New Hot Key:  Lt-Shift-F2" + std::string(12, ' ') + "\xBA");
  EXPECT_EQ(pc.Row(2, 7), "\xBA Kbd Port: 3C  Scan/Ascii: 5500" + std::string(7, ' ') + "\xBA");
}

TEST(HotKeyDialog, WithoutAResidentCopyTheOptionDoesNothing) {
  HotKeyMachine pc;
  pc.engine.settings.residentMode = false;
  pc.Run({});
  ASSERT_EQ(pc.shown.size(), 1U);
  EXPECT_EQ(pc.Row(0, 0), "Esc        Move to the previous level.  ") << "no dialog";
  EXPECT_EQ(pc.engine.settings.hotKeyList[0], DefaultHotKey);
}

}  // namespace
}  // namespace qx
