// The resident way on the simulated PC: hot keys and ticks as the host reports them, the wait
// for the application, and the pop-up session over the application's screen.
#include "resident/pop_up.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/help_library.h"
#include "platform/key_codes.h"
#include "resident/going_resident.h"
#include "resident/session.h"
#include "tests/support/document_fixture.h"
#include "tools/guide_builder.h"
#include "viewer/menu_bar.h"

namespace qx {
namespace {

// Together these are the default hot key, left Shift with F1.
constexpr std::uint8_t F1 = 0x3B;
constexpr std::uint8_t LeftShift = 0x02;

// The shifts are the flags held at the moment of the key. A release is made with the same function
// by setting bit 7 of the code.
SimHost::Event Press(std::uint8_t makeCode, std::uint8_t shifts) {
  return {SimHost::Event::Kind::Key, makeCode, shifts};
}

// A resident copy over an application whose screen shows a word at its cursor.
struct ResidentMachine : test::DocumentMachine {
  // The screen as it was before any pop-up. The tests compare the video page with it afterwards,
  // so it must stay unchanged while the machine runs.
  std::vector<Cell> application;

  // The word is at column, the cursor on its third letter.
  explicit ResidentMachine(const build::GuideBuilder& guide = Guide(), int columns = 80,
                           int column = 5)
      : DocumentMachine(guide) {
    // The resize comes first because the application's page is sized from the video page below;
    // the other order would leave the two with different lengths on a screen of 120 columns.
    machine.video.Resize(25, columns);
    LoadMenus(engine);
    LayoutMenuBar(engine);
    CloseHelpFile(engine);
    engine.directories.settingsDirectory = "C:\\QX\\";
    // A cell has its attribute in the high byte and its character in the low one: 0x1E2E is a full
    // stop in attribute 0x1E.
    application.assign(machine.video.page.size(), 0x1E2E);  // the application's own colours
    const std::string line = "type lookup here";
    // The word starts five characters into the line, so the line starts at column - 5, and column
    // must be at least 5. With 120 columns and column 76 the line starts at 24 * 120 + 71 = 2951.
    const auto rowStart = static_cast<std::size_t>(24 * columns + column - 5);
    for (std::size_t i = 0; i < line.size(); ++i)
      application[rowStart + i] = static_cast<Cell>(0x1E00 | static_cast<std::uint8_t>(line[i]));
    machine.video.page = application;
    // Two columns into the word and on the last row, so the lookup has to find the start of the
    // word to the left of the cursor as well as its end.
    machine.video.SetCursorPosition(column + 2, 24);  // on "lookup"
    PrepareSessions(engine);
    InstallEvents(engine);
    // The whole event stack is free, so the hot-key event finds room; with a top of 0 an event
    // that needs stack is refused.
    engine.kernel.stackTop = EventStackSize;
  }
  // Static, because the constructor's default argument calls it before there is an object.
  static build::GuideBuilder Guide() {
    build::GuideBuilder guide;
    guide.Title("Resident").Short("entries").Item("first", "a").Item("lookup", "b");
    guide.Long("a").Text("one");
    guide.Long("b").Text("two");
    return guide;
  }
  // The events are what the host reports to the resident copy, the keys what the viewer reads once
  // it is up. The default script is the one key that ends the viewer, so a test that gives no keys
  // still comes back.
  int Run(std::vector<SimHost::Event> events, std::vector<KeyCode> keys = {key::F10}) {
    machine.host.events = std::move(events);
    machine.keyboard.script = std::move(keys);
    return GoResident(engine);
  }
  // The text is read up to its first null character, so whatever lies behind it in the buffer does
  // not count.
  std::string SearchText() const { return engine.search.searchText.data(); }
};

TEST(PopUp, TheHotKeyShowsTheViewerOverTheApplicationAndGivesItsScreenBack) {
  ResidentMachine pc;
  pc.machine.host.exitStatus = 7;
  EXPECT_EQ(pc.Run({Press(F1, LeftShift)}), 7);
  // The list holds the keys kept from the application, so the hot key must be in it exactly once.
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
  // Counting from 0 the word covers columns 76 to 81, so its last two letters lie past the first
  // 80, and the cursor is at column 78.
  ResidentMachine pc(ResidentMachine::Guide(), 120, 76);
  pc.Run({Press(F1, LeftShift)});
  EXPECT_EQ(pc.SearchText(), "lookup");
  // The cells are compared one at a time so that a failure names the column and row; ASSERT stops
  // at the first.
  for (std::size_t i = 0; i < pc.application.size(); ++i)
    ASSERT_EQ(pc.machine.video.page[i], pc.application[i]) << "cell " << i % 120 << "," << i / 120;
}

TEST(PopUp, OtherKeysGoOnToTheApplication) {
  ResidentMachine pc;
  // Each press misses the hot key in one way: no Shift, the right Shift, another key, and the
  // release of F1 (0x3B | 0x80 = 0xBB) with the correct Shift held.
  pc.Run({Press(F1, 0), Press(F1, 0x01), Press(0x1E, LeftShift), Press(F1 | 0x80, LeftShift)});
  EXPECT_TRUE(pc.machine.host.takenKeys.empty());
  EXPECT_EQ(pc.machine.host.screensTaken, 0);
}

TEST(PopUp, TheHotKeyInThePopUpEndsItAsF10DoesAndStartsNoSecondOne) {
  ResidentMachine pc;
  // The viewer waits for its first key; the hot key comes instead.
  pc.machine.keyboard.portPresses[0] = {F1, LeftShift};
  // The press is filed under script position 0, so it arrives before Down is read. Had the viewer
  // gone on, it would have read both keys and the position would be 2.
  pc.Run({Press(F1, LeftShift)}, {key::Down, key::F10});
  EXPECT_EQ(pc.machine.host.screensTaken, 1);
  EXPECT_EQ(pc.machine.keyboard.scriptPosition, 0U) << "no key reached the viewer";
  EXPECT_TRUE(pc.machine.video.page == pc.application);
}

// A wait that loops without waiting never returns: the test ends with a message instead of
// hanging.
class Watchdog {
 public:
  explicit Watchdog(std::string what)
      : what_(std::move(what)), thread_([this] {
          std::unique_lock lock(mutex_);
          // The predicate covers a flag set before the wait starts and wake-ups without a reason.
          // False comes back only when the 30 seconds are over and the flag is still not set.
          if (!ended_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
            std::fprintf(stderr, "%s: the pop-up never ended\n", what_.c_str());
            // The thread under test is stuck in its loop and cannot be stopped from here, so the
            // whole process has to end.
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      // The flag is set under the lock, so the change cannot slip in between the thread's check
      // and its sleep. The lock must be released before the join: the thread needs the mutex to
      // wake up, and holding it here would block both for good.
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }
  // The thread holds a pointer to this object, so it must stay where it was made.
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  // Declared last because members are initialised in the order of declaration, and the thread uses
  // the mutex, the condition and the flag as soon as it starts.
  std::thread thread_;
};

// Keys that replace the save dialog's name and confirm it.
std::vector<KeyCode> SaveTo(const std::string& name) {
  // The deletions come first, to take the proposed name out before the new one is typed. Each
  // letter is then a key code with the character in its low byte: C becomes 0x1043.
  std::vector<KeyCode> keys(8, key::Del);
  for (const char c : name)
    keys.push_back(static_cast<KeyCode>(0x1000 | static_cast<std::uint8_t>(c)));
  keys.push_back(key::Enter);
  return keys;
}

// The first list is taken by value, so lists shared between cases, such as markSave, are not
// changed by adding to them.
std::vector<KeyCode> Joined(std::vector<KeyCode> keys, const std::vector<KeyCode>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// The character q, 0x71, is in the low byte, in the same form as the letters of SaveTo.
constexpr KeyCode LetterQ = 0x1071;

// A guide with a menu, a short entry over two long ones, and Related Topics.
build::GuideBuilder WaitsGuide() {
  // Several waits depend on this content: the menu gives the pull-down something to show, and the
  // See Also line is the guide's only source for Related Topics.
  build::GuideBuilder guide;
  guide.Title("Waits").Menu("Topics").Item("Entries", "entries").Item("Other", "b");
  guide.Short("entries").Line("first", "a").Line("lookup", "b");
  guide.Long("a").Text("one").Text("two").SeeAlso("Second", "b");
  guide.Long("b").Text("three");
  return guide;
}

struct WaitsMachine : ResidentMachine {
  // The directories are set before ReadSearchDirectories uses them. OLD.TXT is on the disk so that
  // saving under its name brings up the warning, and its three bytes are checked after each case.
  WaitsMachine() : ResidentMachine(WaitsGuide()) {
    engine.directories.programDirectory = "C:\\QX\\";
    engine.directories.qxFilesValue = "C:\\NG";
    ReadSearchDirectories(engine);
    machine.disk.AddFile("C:\\OLD.TXT", {'o', 'l', 'd'});
  }
  // Each row is searched by itself, so a text that runs over the end of a row is not found.
  bool Shows(std::string_view text) const {
    for (int row = 0; row < 25; ++row) {
      if (test::RowText(machine, row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// Every wait of the viewer and its dialogs gets the hot key: each ends as Esc would end it,
// then the viewer ends as with F10, and the pop-up gives the application its screen back. No
// key after the hot key is read, nothing is left open for the next pop-up, and the flag is
// cleared.
TEST(PopUp, TheHotKeyEndsThePopUpFromEveryWait) {
  using Reached = bool (*)(const WaitsMachine&);
  struct Case {
    const char* wait;
    std::vector<KeyCode> keys;  // up to the wait; the hot key comes next
    // A plain function pointer is enough because the lambdas capture nothing: the machine is made
    // anew for each case, after the table, and is passed in.
    Reached reached;            // what holds when the hot key comes
    bool openFails = false;
  };
  // Enter opens a long entry, F8 starts the marking and the second Enter brings up the save
  // dialog; the later cases add their keys to these three.
  const std::vector<KeyCode> markSave = {key::Enter, key::F8, key::Enter};
  // The parentheses matter: they ask for eight copies of Down, where braces would make a list of
  // two key codes.
  const std::vector<KeyCode> toColors(8, key::Down);
  const Case cases[] = {
      {"the window", {}, [](const WaitsMachine& m) { return m.Shows("F10 Exit"); }},
      {"the exit prompt",
       {key::Esc},
       [](const WaitsMachine& m) { return m.Shows(" Exit Quexa "); }},
      {"a pull-down", {key::Right}, [](const WaitsMachine& m) { return PullDownOpen(m.engine); }},
      {"the search dialog",
       {key::F3},
       [](const WaitsMachine& m) { return m.Shows(" Text Search "); }},
      {"the search dialog with text typed",
       {key::F3, LetterQ},
       [](const WaitsMachine& m) { return m.Shows(" Text Search "); }},
      {"Not Found",
       {key::F3, LetterQ, LetterQ, key::Enter},
       [](const WaitsMachine& m) { return m.Shows("Not Found"); }},
      {"a long entry",
       {key::Enter},
       [](const WaitsMachine& m) { return m.engine.entry.viewMode == ViewMode::LongMode; }},
      {"Related Topics",
       {key::Enter, key::Enter},
       [](const WaitsMachine& m) { return m.engine.related.relatedListOpen; }},
      {"Options / Help",
       {key::F1},
       [](const WaitsMachine& m) { return m.engine.viewer.optionsActive; }},
      {"the colour dialog", Joined(Joined({key::F1}, toColors), {key::Enter}),
       [](const WaitsMachine& m) { return m.engine.viewer.colorDialogActive; }},
      {"the colour dialog, a colour changed",
       Joined(Joined({key::F1}, toColors), {key::Enter, key::Right}),
       [](const WaitsMachine& m) { return m.engine.screen.activeColors != ColorDefaults; }},
      {"the file selection",
       {key::F2},
       [](const WaitsMachine& m) { return m.engine.viewer.fileSelectionActive; }},
      {"Mark & Save",
       {key::Enter, key::F8},
       [](const WaitsMachine& m) { return m.engine.viewer.saveMarkActive; }},
      {"Mark & Save's dialog", markSave,
       [](const WaitsMachine& m) { return m.Shows(" Save Text To "); }},
      {"Mark & Save's name typed", Joined(markSave, {key::Del, LetterQ}),
       [](const WaitsMachine& m) { return m.Shows("Save toq"); }},
      {"Mark & Save's file exists", Joined(markSave, SaveTo("C:\\OLD.TXT")),
       [](const WaitsMachine& m) { return m.Shows("Warning File Exists!"); }},
      {"Mark & Save's error", Joined(markSave, SaveTo("C:\\NODIR\\X.TXT")),
       [](const WaitsMachine& m) { return m.Shows("Error While Saving Text!"); }},
      {"Mark & Save's finished", Joined(markSave, SaveTo("C:\\NEW.TXT")),
       [](const WaitsMachine& m) { return m.Shows("Finished!"); }},
      {"the open error",
       {},
       [](const WaitsMachine& m) { return m.Shows("Error Opening File"); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    WaitsMachine pc;
    // The path names a file that is not on the simulated disk, so the viewer meets the open error
    // before it reads a key.
    if (c.openFails) {
      std::snprintf(pc.engine.helpFile.path.data(), pc.engine.helpFile.path.size(),
                    "C:\\NG\\GONE.NG");
    }
    // The index is the number of keys in the case, so the hot key comes when all of them have been
    // read: four keys for Not Found put it at position 4, just before the extra Down.
    pc.machine.keyboard.portPresses[c.keys.size()] = {F1, LeftShift};
    bool reached = false;
    // This runs just before the press is delivered, while the wait is still on the screen. After
    // the run its window is closed, and there would be nothing left to check.
    pc.machine.keyboard.beforePortPress = [&] { reached = c.reached(pc); };
    // Keys after the hot key would act if the viewer went on.
    {
      // The inner block ends the watchdog right after the run, so its 30 seconds cover the pop-up
      // and not the checks below.
      const Watchdog watchdog(c.wait);
      pc.Run({Press(F1, LeftShift)}, Joined(c.keys, {key::Down, key::F10}));
    }
    EXPECT_TRUE(reached) << "the hot key came in the wait";
    EXPECT_EQ(pc.machine.keyboard.scriptPosition, c.keys.size()) << "no key after the hot key";
    EXPECT_EQ(pc.machine.host.screensGiven, 1);
    EXPECT_TRUE(pc.machine.video.page == pc.application) << "the application's screen is back";
    EXPECT_FALSE(pc.engine.viewer.hotKeyPending);
    const ViewerState& viewer = pc.engine.viewer;
    EXPECT_FALSE(viewer.searchDialogOpen || viewer.optionsActive || viewer.colorDialogActive ||
                 viewer.fileSelectionActive || viewer.saveMarkActive || viewer.pasteMarkActive ||
                 pc.engine.related.relatedListOpen || PullDownOpen(pc.engine))
        << "nothing left open";
    EXPECT_EQ(KeyAvailable(pc.engine), 0) << "nothing queued for a later pop-up";
    // The case is recognised by the end of its name: only the one ending in "finished" may leave
    // NEW.TXT behind, so changing that name changes what is expected here.
    EXPECT_EQ(pc.machine.disk.Exists("C:\\NEW.TXT"), std::string(c.wait).ends_with("finished"))
        << "saved only when it was finished";
    EXPECT_EQ(pc.machine.disk.FileBytes("C:\\OLD.TXT"), (std::vector<std::uint8_t>{'o', 'l', 'd'}))
        << "the file that exists is left alone";
    // This matters for the case that presses Right in the colour dialog: the change was active
    // when the hot key came, and it must not be kept.
    EXPECT_EQ(pc.engine.screen.colorColors, ColorDefaults) << "the colours as they were";
    // The next pop-up opens on the window, and F10 ends it.
    std::snprintf(pc.engine.helpFile.path.data(), pc.engine.helpFile.path.size(),
                  "C:\\NG\\TEST.NG");
    // The position is still where the first run stopped; without the reset the new script of one
    // key would not be read from its start.
    pc.machine.keyboard.scriptPosition = 0;
    {
      const Watchdog watchdog(c.wait);
      pc.Run({Press(F1, LeftShift)}, {key::F10});
    }
    EXPECT_EQ(pc.machine.keyboard.scriptPosition, 1U);
    // The count runs on over both pop-ups of this machine, so 2 means one for each.
    EXPECT_EQ(pc.machine.host.screensGiven, 2);
  }
}

TEST(PopUp, LeaveImageKeepsTheWindow) {
  ResidentMachine pc;
  // F5 ends the viewer with its window left standing, so the application's page is not put back;
  // the swap file has to go all the same.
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
  // The list gives the application's state at each tick after the press. In the third row it turns
  // idle at tick 5, just in time; in the fourth, tick 5 is still busy, so the wait gives up and
  // the sixth value is not used.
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
    // A tick of the PC's timer lasts about 55 milliseconds, so five of them must move the clock by
    // at least 275.
    EXPECT_GE(pc.machine.clock.milliseconds - start, static_cast<std::uint64_t>(c.ticks) * 55);
  }
}

TEST(PopUp, AHotKeyWhileTheApplicationIsWaitedForStartsNothing) {
  ResidentMachine pc;
  Kernel& kernel = pc.engine.kernel;
  kernel.state = 0;
  const auto frame = StartEvent(kernel, pc.engine.hotKeyEvent);
  ASSERT_TRUE(frame);
  // This asks for an empty result, which means suspended. An answer of 0 would be a result too and
  // would fail here, since the optional would hold a value.
  ASSERT_FALSE(BeginWaitForDos(kernel, *frame, true, 5));
  // Nothing starts, yet the key is still kept from the application, and the pending flag passes
  // the press on to the pop-up that is waiting.
  EXPECT_TRUE(OnKeyPressed(pc.engine, F1, LeftShift)) << "the key is swallowed";
  EXPECT_EQ(pc.machine.host.screensTaken, 0) << "suspended: no second event";
  EXPECT_TRUE(pc.engine.viewer.hotKeyPending);
}

TEST(PopUp, TicksAreWantedOnlyWhileTheTimerIsArmed) {
  ResidentMachine pc;
  // The kernel is made idle by hand because this test calls the tick handler directly and does not
  // go through GoResident.
  pc.engine.kernel.state = 0;
  ScheduleTimerEvent(pc.engine.kernel.timer, 0);
  OnTimerTick(pc.engine);
  EXPECT_FALSE(pc.engine.kernel.timer.armed) << "due at the next tick, and run";
  EXPECT_FALSE(pc.machine.host.ticksWanted);
  // One of the three ticks passes below, so the timer is still armed and the host has to go on
  // sending ticks.
  ScheduleTimerEvent(pc.engine.kernel.timer, 3);
  OnTimerTick(pc.engine);
  EXPECT_TRUE(pc.machine.host.ticksWanted);
}

}  // namespace
}  // namespace qx
