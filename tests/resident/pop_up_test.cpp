// The resident way on the simulated PC: hot keys and ticks as the host reports them, the wait
// for the application, and the pop-up session over the application's screen.
#include "resident/pop_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "resident/going_resident.h"
#include "resident/session.h"
#include "tests/support/document_fixture.h"
#include "tools/guide_builder.h"

namespace qx {
namespace {

constexpr std::uint8_t F1 = 0x3B;
constexpr std::uint8_t LeftShift = 0x02;

SimHost::Event Press(std::uint8_t makeCode, std::uint8_t shifts) {
  return {SimHost::Event::Kind::Key, makeCode, shifts};
}

// A resident copy over an application whose screen shows a word at its cursor.
struct ResidentMachine : test::DocumentMachine {
  std::vector<Cell> application;

  // The word is at column, the cursor on its third letter.
  explicit ResidentMachine(int columns = 80, int column = 5) : DocumentMachine(Guide()) {
    machine.video.Resize(25, columns);
    LoadMenus(engine);
    LayoutMenuBar(engine);
    CloseHelpFile(engine);
    engine.directories.settingsDirectory = "C:\\QX\\";
    application.assign(machine.video.page.size(), 0x1E2E);  // the application's own colours
    const std::string line = "type lookup here";
    const auto rowStart = static_cast<std::size_t>(24 * columns + column - 5);
    for (std::size_t i = 0; i < line.size(); ++i)
      application[rowStart + i] = static_cast<Cell>(0x1E00 | static_cast<std::uint8_t>(line[i]));
    machine.video.page = application;
    machine.video.SetCursorPosition(column + 2, 24);  // on "lookup"
    PrepareSessions(engine);
    InstallEvents(engine);
    engine.kernel.stackTop = EventStackSize;
  }
  static build::GuideBuilder Guide() {
    build::GuideBuilder guide;
    guide.Title("Resident").Short("entries").Item("first", "a").Item("lookup", "b");
    guide.Long("a").Text("one");
    guide.Long("b").Text("two");
    return guide;
  }
  int Run(std::vector<SimHost::Event> events, std::vector<KeyCode> keys = {key::F10}) {
    machine.host.events = std::move(events);
    machine.keyboard.script = std::move(keys);
    return GoResident(engine);
  }
  std::string SearchText() const { return engine.search.searchText.data(); }
};

TEST(PopUp, TheHotKeyShowsTheViewerOverTheApplicationAndGivesItsScreenBack) {
  ResidentMachine pc;
  pc.machine.host.exitStatus = 7;
  EXPECT_EQ(pc.Run({Press(F1, LeftShift)}), 7);
  EXPECT_EQ(pc.machine.host.takenKeys, std::vector<std::uint8_t>{F1});
  EXPECT_EQ(pc.machine.host.screensTaken, 1);
  EXPECT_EQ(pc.machine.host.screensGiven, 1);
  EXPECT_FALSE(pc.machine.host.keptImage);
  EXPECT_EQ(pc.machine.keyboard.scriptPosition, 1U) << "the viewer ran and read F10";
  EXPECT_EQ(pc.SearchText(), "lookup") << "the word at the application's cursor";
  EXPECT_TRUE(pc.machine.video.page == pc.application) << "the application's screen is back";
  EXPECT_FALSE(pc.machine.disk.Exists("C:\\QX\\QX.SCR")) << "the swap file is gone";
  EXPECT_EQ(pc.engine.kernel.depth, 0);
}

// On a screen wider than 80 columns the word may reach past them: it is marked for the lookup
// there too, and given back.
TEST(PopUp, TheMarkedWordPastColumnEightyIsGivenBack) {
  ResidentMachine pc(120, 76);
  pc.Run({Press(F1, LeftShift)});
  EXPECT_EQ(pc.SearchText(), "lookup");
  for (std::size_t i = 0; i < pc.application.size(); ++i)
    ASSERT_EQ(pc.machine.video.page[i], pc.application[i]) << "cell " << i % 120 << "," << i / 120;
}

TEST(PopUp, OtherKeysGoOnToTheApplication) {
  ResidentMachine pc;
  pc.Run({Press(F1, 0), Press(F1, 0x01), Press(0x1E, LeftShift), Press(F1 | 0x80, LeftShift)});
  EXPECT_TRUE(pc.machine.host.takenKeys.empty());
  EXPECT_EQ(pc.machine.host.screensTaken, 0);
}

TEST(PopUp, TheHotKeyInThePopUpEndsItAsF10DoesAndStartsNoSecondOne) {
  ResidentMachine pc;
  // The viewer waits for its first key; the hot key comes instead.
  pc.machine.keyboard.portPresses[0] = {F1, LeftShift};
  pc.Run({Press(F1, LeftShift)}, {key::Down, key::F10});
  EXPECT_EQ(pc.machine.host.screensTaken, 1);
  EXPECT_EQ(pc.machine.keyboard.scriptPosition, 0U) << "no key reached the viewer";
  EXPECT_TRUE(pc.machine.video.page == pc.application);
}

TEST(PopUp, LeaveImageKeepsTheWindow) {
  ResidentMachine pc;
  pc.Run({Press(F1, LeftShift)}, {key::F5});
  EXPECT_TRUE(pc.machine.host.keptImage);
  EXPECT_FALSE(pc.machine.video.page == pc.application);
  EXPECT_FALSE(pc.machine.disk.Exists("C:\\QX\\QX.SCR"));
  EXPECT_FALSE(pc.engine.viewer.leaveImage) << "the request is cleared";
}

TEST(PopUp, WaitsAtMostFiveTicksForTheApplication) {
  struct Case {
    bool busy;
    std::vector<bool> busyAtTicks;
    int ticks;
    bool popsUp;
  };
  const Case cases[] = {
      {false, {}, 0, true},
      {true, {true, false}, 2, true},
      {true, {true, true, true, true, false}, 5, true},
      {true, {true, true, true, true, true, false}, 5, false},
  };
  for (const Case& c : cases) {
    ResidentMachine pc;
    pc.machine.host.busy = c.busy;
    pc.machine.host.busyAtTicks = c.busyAtTicks;
    const std::uint64_t start = pc.machine.clock.milliseconds;
    pc.Run({Press(F1, LeftShift)});
    EXPECT_EQ(pc.machine.host.ticksRun, c.ticks) << c.ticks;
    EXPECT_EQ(pc.machine.host.screensTaken, c.popsUp ? 1 : 0) << c.ticks;
    EXPECT_EQ(pc.machine.host.takenKeys.size(), 1U) << "the hot key never reaches the application";
    EXPECT_EQ(pc.engine.kernel.requests, 0) << "nothing left suspended";
    EXPECT_GE(pc.machine.clock.milliseconds - start, static_cast<std::uint64_t>(c.ticks) * 55);
  }
}

TEST(PopUp, AHotKeyWhileTheApplicationIsWaitedForStartsNothing) {
  ResidentMachine pc;
  Kernel& kernel = pc.engine.kernel;
  kernel.state = 0;
  const auto frame = StartEvent(kernel, pc.engine.hotKeyEvent);
  ASSERT_TRUE(frame);
  ASSERT_FALSE(BeginWaitForDos(kernel, *frame, true, 5));
  EXPECT_TRUE(OnKeyPressed(pc.engine, F1, LeftShift)) << "the key is swallowed";
  EXPECT_EQ(pc.machine.host.screensTaken, 0) << "suspended: no second event";
  EXPECT_TRUE(pc.engine.viewer.hotKeyPending);
}

TEST(PopUp, TicksAreWantedOnlyWhileTheTimerIsArmed) {
  ResidentMachine pc;
  pc.engine.kernel.state = 0;
  ScheduleTimerEvent(pc.engine.kernel.timer, 0);
  OnTimerTick(pc.engine);
  EXPECT_FALSE(pc.engine.kernel.timer.armed) << "due at the next tick, and run";
  EXPECT_FALSE(pc.machine.host.ticksWanted);
  ScheduleTimerEvent(pc.engine.kernel.timer, 3);
  OnTimerTick(pc.engine);
  EXPECT_TRUE(pc.machine.host.ticksWanted);
}

}  // namespace
}  // namespace qx
