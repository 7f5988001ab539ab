// Unloading a resident copy on the simulated PC: when the copy may go (its kernel idle, no
// paste waiting, no copy started inside it alive), what it answers a later start that asks,
// and the Uninstall dialogue of the pop-up with its two boxes.
#include "resident/unload.h"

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
constexpr Cell ApplicationCell = 0x1E2E;

const SimHost::Event HotKey{SimHost::Event::Kind::Key, F1, LeftShift};
const SimHost::Event UnloadAsked{SimHost::Event::Kind::UnloadAsked};

build::GuideBuilder Guide() {
  build::GuideBuilder guide;
  guide.Title("Resident").Long("a").Text("one");
  return guide;
}

struct Copy : test::DocumentMachine {
  Copy() : DocumentMachine(Guide()) {
    engine.directories.settingsDirectory = "C:\\QX\\";
    machine.video.page.assign(machine.video.page.size(), ApplicationCell);
    PrepareSessions(engine);
    InstallEvents(engine);
    engine.kernel.stackTop = EventStackSize;
  }
  int Run(std::vector<SimHost::Event> events, std::vector<KeyCode> keys = {}) {
    machine.host.events = std::move(events);
    machine.keyboard.script = std::move(keys);
    return GoResident(engine);
  }
};

// What the copy answers a later start, by the state it is in.
TEST(Unload, TheCopyGoesOnlyWhenIdleWithItsHooksItsOwn) {
  struct Case {
    const char* name;
    std::uint8_t state;
    bool pasteWaiting;
    int innerCopies;
    bool accepted;
  };
  const Case cases[] = {
      {"idle", 0, false, 0, true},
      {"a pop-up running", kernel_state::HotKeyRunning, false, 0, false},
      {"a paste batch running", kernel_state::TimerRunning, false, 0, false},
      {"an event suspended", kernel_state::Suspended, false, 0, false},
      {"a paste waiting for its next batch", 0, true, 0, false},
      {"a copy started inside it lives", 0, false, 1, false},
      {"not yet resident", kernel_state::Starting, false, 0, false},
  };
  for (const Case& c : cases) {
    Copy copy;
    copy.engine.kernel.state = c.state;
    copy.engine.kernel.timer.armed = c.pasteWaiting;
    copy.machine.host.innerCopies = c.innerCopies;
    EXPECT_EQ(AcceptUnload(copy.engine), c.accepted) << c.name;
  }
}

TEST(Unload, AnAcceptedRequestEndsTheInterception) {
  Copy copy;
  copy.machine.host.exitStatus = 3;
  EXPECT_EQ(copy.Run({UnloadAsked, HotKey}), 3);
  EXPECT_EQ(copy.machine.host.unloadAnswers, std::vector<bool>{true});
  EXPECT_EQ(copy.machine.host.unloads, 1);
  EXPECT_FALSE(copy.machine.host.unloadedAfterPopUp);
  EXPECT_TRUE(copy.machine.host.takenKeys.empty()) << "the hot key is no longer taken";
  EXPECT_EQ(copy.machine.host.screensTaken, 0);
}

// A copy started inside this one sees the keys first: the hot key passes to it and the copy
// refuses to go; once the inner one has gone (ended or killed, the host tells alike), the hot
// key pops this one up again and it goes when asked.
TEST(Unload, HooksTakenOverRefuseUntilTheInnerCopyHasGone) {
  Copy copy;
  copy.machine.host.innerCopies = 1;
  copy.Run({HotKey, UnloadAsked}, {});
  EXPECT_TRUE(copy.machine.host.takenKeys.empty()) << "the hot key went on to the inner copy";
  EXPECT_EQ(copy.machine.host.unloadAnswers, std::vector<bool>{false});
  EXPECT_EQ(copy.machine.host.unloads, 0);

  copy.machine.host.innerCopies = 0;
  copy.machine.host.unloadAnswers.clear();
  copy.Run({HotKey, UnloadAsked}, {key::F10});
  EXPECT_EQ(copy.machine.host.takenKeys, std::vector<std::uint8_t>{F1});
  EXPECT_EQ(copy.machine.host.screensTaken, 1);
  EXPECT_EQ(copy.machine.host.unloadAnswers, std::vector<bool>{true});
  EXPECT_EQ(copy.machine.host.unloads, 1);
}

TEST(Unload, AltUInThePopUpShowsTheBoxAndTheCopyGoes) {
  Copy copy;
  copy.Run({HotKey, HotKey}, {key::AltU});
  const SimPlatform& pc = copy.machine;
  EXPECT_EQ(pc.host.unloads, 1);
  EXPECT_TRUE(pc.host.unloadedAfterPopUp);
  EXPECT_TRUE(pc.host.keptImage) << "the box stays on the screen";
  EXPECT_EQ(pc.host.takenKeys, std::vector<std::uint8_t>{F1}) << "no second pop-up";
  EXPECT_EQ(test::RowText(pc, 1), std::string(80, ' ')) << "the screen cleared";
  EXPECT_EQ(test::RowText(pc, 2, 0, 43), "\xC9" + std::string(40, '\xCD') + "\xBB ");
  EXPECT_EQ(test::RowText(pc, 3, 0, 42),
            "\xBA  Quexa is Unloaded from Memory." + std::string(8, ' ') + "\xBA");
  EXPECT_EQ(test::RowText(pc, 4, 0, 42), "\xC8" + std::string(40, '\xCD') + "\xBC");
  EXPECT_EQ(test::AttributeAt(pc, 3, 3), 0x0F);
  EXPECT_EQ(test::AttributeAt(pc, 0, 2), 0x0F);
  EXPECT_EQ(test::AttributeAt(pc, 0, 10), 0x07);
  EXPECT_EQ(pc.video.cursorColumn, 0);
  EXPECT_EQ(pc.video.cursorRow, 24);
  EXPECT_EQ(copy.engine.kernel.requests, 0) << "carried out";
}

TEST(Unload, AltUWithHooksTakenOverSaysSoUntilEscAndGivesTheScreenBack) {
  Copy copy;
  SimKeyboard& keyboard = copy.machine.keyboard;
  // A copy is started inside this one while its viewer runs; the box is looked at while the
  // dialogue waits for Esc.
  keyboard.portPresses[0] = {0x1E, 0};
  keyboard.portPresses[2] = {0x1E, 0};
  std::vector<std::string> rows;
  std::uint8_t shadow = 0;
  keyboard.beforePortPress = [&] {
    if (copy.machine.host.innerCopies++ == 0) return;
    for (int row = 2; row <= 6; ++row)
      rows.push_back(test::RowText(copy.machine, row, 0, 48));
    shadow = test::AttributeAt(copy.machine, 47, 3);
  };
  copy.Run({HotKey}, {key::AltU, 'x', key::Esc});
  const SimPlatform& pc = copy.machine;
  EXPECT_EQ(pc.host.unloads, 0);
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_EQ(rows[0], "\xC9" + std::string(45, '\xCD') + "\xBB.");
  EXPECT_EQ(rows[1], "\xBA  Unable to unload Quexa from memory." + std::string(8, ' ') + "\xBA.");
  EXPECT_EQ(rows[2], "\xBA" + std::string(10, ' ') + "Press ESC to continue." +
                         std::string(13, ' ') + "\xBA.");
  EXPECT_EQ(rows[3], "\xC8" + std::string(45, '\xCD') + "\xBC.");
  EXPECT_NE(shadow, ApplicationCell >> 8) << "a shadow beside the box";
  EXPECT_EQ(pc.keyboard.scriptPosition, 3U) << "keys read until Esc";
  EXPECT_GE(pc.speaker.ToneCount(), 1);
  EXPECT_FALSE(pc.host.keptImage);
  EXPECT_EQ(test::CellAt(pc, 3, 3), ApplicationCell) << "the application's screen is back";
  EXPECT_FALSE(copy.engine.viewer.uninstallRequested);
}

TEST(Unload, ALaterStartIsToldWhatTheCopyAnswered) {
  SimPlatform machine;
  Engine engine(machine.platform());
  for (const UnloadAnswer answer :
       {UnloadAnswer::Unloaded, UnloadAnswer::Refused, UnloadAnswer::NoCopy}) {
    machine.host.unloadAnswer = answer;
    EXPECT_EQ(UnloadResidentCopy(engine), answer);
  }
}

}  // namespace
}  // namespace qx
