// The mouse on the simulated PC: motion turned into cursor keys with the accumulators, the
// thresholds and the stronger-axis rule, and buttons that act when they are released.
#include "viewer/mouse.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine.h"
#include "platform/key_codes.h"
#include "tests/support/screen_text.h"
#include "viewer/window.h"

namespace qx {
namespace {

// Feeds made-up motion and button states to PollMouse and checks the keys it returns and the
// totals it leaves in engine.mouse. MouseMachine describes the driver and sets the sensitivity
// before it calls LoadMouse and then MouseOn, so its tests begin with an active mouse. Totals and
// held buttons last from one poll to the next, so a result depends on the earlier polls of the
// same machine. Tests of a driver that is refused or absent start from ScreenMachine instead.
struct MouseMachine : test::ScreenMachine {
  explicit MouseMachine(int sensitivity = 12) {
    machine.mouse.present = true;
    machine.mouse.stateSize = 100;
    engine.settings.mouseSensitivity = static_cast<std::uint8_t>(sensitivity);
    LoadMouse(engine, MouseStateSizeOf(&machine.mouse));
    MouseOn(engine);
  }
  KeyCode Move(int across, int down) {
    machine.mouse.motion = {across, down};
    return PollMouse(engine);
  }
  // One poll for each button state in turn; the keys they gave, zeros left out.
  std::vector<KeyCode> Buttons(std::initializer_list<std::uint16_t> states) {
    std::vector<KeyCode> keys;
    for (const std::uint16_t state : states) {
      machine.mouse.buttons = state;
      if (const KeyCode k = PollMouse(engine); k != 0) keys.push_back(k);
    }
    return keys;
  }
};

struct MotionCase {
  const char* name;
  int across, down;
  KeyCode key;
  // What stays in the accumulators after the poll, sign included, and counts towards the next
  // step.
  int leftX, leftY;
};

void PrintTo(const MotionCase& c, std::ostream* os) {
  *os << c.name;
}

class MouseMotionTest : public testing::TestWithParam<MotionCase> {};

TEST_P(MouseMotionTest, GivesTheKeyAndLeavesTheRemainder) {
  MouseMachine m;
  const MotionCase& c = GetParam();
  EXPECT_EQ(m.Move(c.across, c.down), c.key);
  EXPECT_EQ(m.engine.mouse.accumulatedX, c.leftX);
  EXPECT_EQ(m.engine.mouse.accumulatedY, c.leftY);
}

// At sensitivity 12 a step down needs more than 12 and a step across more than 96, eight times as
// much. The weaker axis is cleared: beside 3 down, 10 across is dropped, while 13 across wins.
// After a step the rest is kept below four steps, or 48: 100 - 12 = 88, and 88 - 48 = 40. The
// flood is held at 32767: 32767 - 12 = 32755, which leaves 19 after dividing by 48.
const MotionCase MotionCases[] = {
    {"thirteen down", 0, 13, key::Down, 0, 1},
    {"thirteen up", 0, -13, key::Up, 0, -1},
    {"twelve down is not yet a step", 0, 12, 0, 0, 12},
    {"ninety-seven across", 97, 0, key::Right, 1, 0},
    {"ninety-six across is not yet a step", 96, 0, 0, 96, 0},
    {"ninety-seven back", -97, 0, key::Left, -1, 0},
    {"ten across three down counts as vertical", 10, 3, 0, 0, 3},
    {"thirteen across three down counts as horizontal", 13, 3, 0, 13, 0},
    {"a long way down leaves less than four steps", 0, 100, key::Down, 0, 40},
    {"a flood of motion stops at the counter's end", 0, 1000000, key::Down, 0, 19},
};

INSTANTIATE_TEST_SUITE_P(Motion, MouseMotionTest, testing::ValuesIn(MotionCases),
                         [](const auto& parameter) {
                           std::string name = parameter.param.name;
                           // Test names allow no spaces or hyphens. The cast keeps isalnum defined
                           // for characters with a negative value.
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(Mouse, MotionAddsUpOverPolls) {
  MouseMachine m;
  EXPECT_EQ(m.Move(0, 7), 0);
  EXPECT_EQ(m.Move(0, 6), key::Down);
  EXPECT_EQ(m.engine.mouse.accumulatedY, 1);
}

TEST(Mouse, AVerticalStepClearsTheHorizontalTotal) {
  MouseMachine m;
  // 90 stays under the 96 needed across, so it gives no key but is remembered until the vertical
  // step wipes it.
  EXPECT_EQ(m.Move(90, 0), 0);
  EXPECT_EQ(m.Move(0, 13), key::Down);
  EXPECT_EQ(m.engine.mouse.accumulatedX, 0);
}

// With sensitivity 2 the limits are 2 down and 16 across, so 3 and 17 are the smallest motions
// that give a key.
TEST(Mouse, TheSensitivitySetsTheSteps) {
  MouseMachine m(2);
  EXPECT_EQ(m.Move(0, 3), key::Down);
  EXPECT_EQ(m.Move(17, 0), key::Right);
}

struct ButtonCase {
  const char* name;
  std::vector<std::uint16_t> states;
  std::vector<KeyCode> keys;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
  *os << c.name;
}

class MouseButtons : public testing::TestWithParam<ButtonCase> {};

TEST_P(MouseButtons, ActOnRelease) {
  MouseMachine m;
  std::vector<KeyCode> keys;
  for (const std::uint16_t state : GetParam().states) {
    m.machine.mouse.buttons = state;
    // Polls without a key are dropped, so a row fixes which keys come and in what order, not the
    // poll that gave them.
    if (const KeyCode k = PollMouse(m.engine); k != 0) keys.push_back(k);
  }
  EXPECT_EQ(keys, GetParam().keys);
}

// The states are bit masks: 1 left, 2 right, 4 middle, and 3 for left and right together. Each
// value is one poll, so a repeated value is a button still held.
const ButtonCase ButtonCases[] = {
    {"left gives enter on the release", {1, 1, 0}, {key::Enter}},
    {"right gives esc", {2, 0}, {key::Esc}},
    {"middle gives f1", {4, 0}, {key::F1}},
    {"a press alone gives nothing", {1, 1, 1}, {}},
    {"left then right gives f10, releasing both enter", {1, 3, 3, 0}, {key::F10, key::Enter}},
    {"right then left gives f10 too", {2, 3, 3, 0}, {key::F10, key::Enter}},
};

INSTANTIATE_TEST_SUITE_P(Clicks, MouseButtons, testing::ValuesIn(ButtonCases),
                         [](const auto& parameter) {
                           std::string name = parameter.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(Mouse, TheSecondReadOfTheButtonsDecides) {
  MouseMachine m;
  m.machine.mouse.buttons = 1;
  // This poll makes the left button count as held; its result does not matter here.
  PollMouse(m.engine);
  // Right joined while left was held, but left is gone by the second read: Enter.
  m.machine.mouse.buttonReads = {3, 2};
  EXPECT_EQ(PollMouse(m.engine), key::Enter);
}

TEST(Mouse, OnSavesSilencesAndResetsAndOffGivesTheStateBack) {
  // The constructor has already called MouseOn, so the counts of one below come from that single
  // call.
  MouseMachine m;
  EXPECT_TRUE(m.engine.mouse.active);
  EXPECT_EQ(m.machine.mouse.saves, 1);
  EXPECT_EQ(m.machine.mouse.silenced, 1);
  EXPECT_EQ(m.machine.mouse.resets, 1);
  MouseOff(m.engine);
  EXPECT_EQ(m.machine.mouse.restores, 1);
}

TEST(Mouse, ReadEventPollsWhenNoKeyWaits) {
  MouseMachine m;
  m.machine.mouse.motion = {0, 13};
  m.machine.keyboard.script = {key::Esc};
  EXPECT_EQ(ReadEvent(m.engine), key::Down);
  EXPECT_EQ(ReadEvent(m.engine), key::Esc);
}

// Motion and a pressed button are both waiting, so a zero key with zero polls shows that the
// driver is not even asked. MouseOn after the refused load must leave the mouse inactive and save
// no state.
TEST(Mouse, ADriverThatNeedsTooMuchIsNeverUsed) {
  test::ScreenMachine m;
  m.machine.mouse.present = true;
  m.machine.mouse.stateSize = 6000;
  EXPECT_FALSE(LoadMouse(m.engine, MouseStateSizeOf(&m.machine.mouse)));
  MouseOn(m.engine);
  m.machine.mouse.motion = {0, 100};
  m.machine.mouse.buttons = 1;
  EXPECT_EQ(PollMouse(m.engine), 0);
  EXPECT_EQ(m.machine.mouse.polls, 0);
  EXPECT_EQ(m.machine.mouse.saves, 0);
  EXPECT_FALSE(m.engine.mouse.active);
}

// The first call fails because no driver is present. The second passes a size directly to show
// that it must be strictly below MouseStateLimit.
TEST(Mouse, WithoutADriverNothingIsLoaded) {
  test::ScreenMachine m;
  EXPECT_FALSE(LoadMouse(m.engine, MouseStateSizeOf(&m.machine.mouse)));
  EXPECT_FALSE(LoadMouse(m.engine, MouseStateLimit)) << "exactly the limit is not loaded";
}

}  // namespace
}  // namespace qx
