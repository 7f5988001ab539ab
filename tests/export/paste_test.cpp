// Mark & Paste on the simulated PC: lines marked in a pop-up, typed into the application's key
// buffer a batch at a time while it reads them, as the application's state asks for.
#include "export/paste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "resident/going_resident.h"
#include "resident/session.h"
#include "tests/support/document_fixture.h"
#include "tools/guide_builder.h"
#include "viewer/menu_bar.h"

namespace qx {
namespace {

// Runs pastes through a whole simulated session and checks what reached the application. Each test
// builds a guide with one entry, sets the host and the settings, then hands over two scripts: the
// keys the pop-up reads and the events the host plays. The run consumes both before it returns, so
// setup has to come first and checks last. The results are read from the host's record of typed
// batches, from what the application read, and from the engine's paste and timer state. That
// record grows from run to run unless a test clears it.
constexpr std::uint8_t F1 = 0x3B;
constexpr std::uint8_t LeftShift = 0x02;
constexpr KeyCode Blank = 0x0020;
constexpr KeyCode Enter = 0x1C0D;
constexpr KeyCode Home = 0x4700;
constexpr KeyCode F10 = 0x4400;

using Keys = std::vector<KeyCode>;

SimHost::Event HotKey() {
  return {SimHost::Event::Kind::Key, F1, LeftShift};
}
SimHost::Event Tick() {
  return {SimHost::Event::Kind::Tick};
}
SimHost::Event Read() {
  return {SimHost::Event::Kind::Read};
}
SimHost::Event Typed(KeyCode key) {
  return {SimHost::Event::Kind::Typed, 0, 0, key};
}

// The keys of a text, each a character key word.
Keys Text(std::string_view text) {
  Keys keys;
  // The cast keeps the high byte of the key word zero: where char is signed, a byte from 0x80 up
  // would otherwise arrive negative and fill it with ones.
  for (const char c : text)
    keys.push_back(static_cast<std::uint8_t>(c));
  return keys;
}
Keys operator+(Keys keys, const Keys& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}
// Eleven keys in all: F10, nine characters and Enter. The tests expect them as one batch, so the
// limit of five that holds for text does not cut the macro.
const Keys IndentMacro = Keys{F10} + Text("indentx 1") + Keys{Enter};

// The application reads what it was given at each of count ticks.
std::vector<SimHost::Event> ReadingTicks(int count) {
  std::vector<SimHost::Event> events;
  for (int i = 0; i < count; ++i) {
    // The read goes before the tick, so the key buffer is already empty when the tick looks at it;
    // the other way round each batch would be held back a tick. ReadingTicks(2) gives Read, Tick,
    // Read, Tick.
    events.push_back(Read());
    events.push_back(Tick());
  }
  return events;
}
std::vector<SimHost::Event> operator+(std::vector<SimHost::Event> events,
                                      const std::vector<SimHost::Event>& more) {
  events.insert(events.end(), more.begin(), more.end());
  return events;
}

build::GuideBuilder Lines(const std::vector<std::string>& lines) {
  build::GuideBuilder guide;
  guide.Title("Paste").CompressBlanks(0);
  guide.Long("a");
  for (const std::string& line : lines)
    guide.RawText(line);
  return guide;
}

// A resident copy over an application (an editor unless told: the shell not in front) with a
// help file of one long entry.
struct PasteMachine : test::DocumentMachine {
  explicit PasteMachine(const std::vector<std::string>& lines) : DocumentMachine(Lines(lines)) {
    LoadMenus(engine);
    LayoutMenuBar(engine);
    CloseHelpFile(engine);
    engine.directories.settingsDirectory = "C:\\QX\\";
    PrepareSessions(engine);
    InstallEvents(engine);
    engine.kernel.stackTop = EventStackSize;
    // An editor is the default, so a test of the shell prompt has to set this again before it
    // calls Paste or Run.
    machine.host.shellActive = false;
  }
  // Pops up, marks the first lines and pastes them; then the events.
  void Paste(int lines, const std::vector<SimHost::Event>& events) {
    Keys keys = {key::F7};
    // The mark starts with one line and each Down adds one, so Paste(2) sends F7, Down, Enter. The
    // count must be at least 1: with 0 the cast would turn -1 into a huge size.
    keys.insert(keys.end(), static_cast<std::size_t>(lines - 1), key::Down);
    keys.push_back(key::Enter);
    Run(keys, events);
  }
  void Run(const Keys& viewerKeys, const std::vector<SimHost::Event>& events) {
    machine.host.events = std::vector<SimHost::Event>{HotKey()} + events;
    machine.keyboard.script = viewerKeys;
    // Rewinds the script, so that a second Run on the same machine reads its keys from the first
    // one.
    machine.keyboard.scriptPosition = 0;
    GoResident(engine);
  }
  std::vector<Keys> Batches() const {
    std::vector<Keys> batches;
    for (const SimHost::TypedBatch& batch : machine.host.typedBatches)
      batches.push_back(batch.keys);
    return batches;
  }
  Keys AllTyped() const {
    Keys all;
    for (const Keys& batch : Batches())
      all = all + batch;
    return all;
  }
};

TEST(MarkPaste, LinesAtTheShellPromptBecomeOneCommandLineThatIsNotExecuted) {
  PasteMachine pc({"dir", "cls"});
  pc.machine.host.shellActive = true;
  pc.Paste(2, ReadingTicks(6));
  // Each line ends in a blank here instead of Enter, which joins the lines and leaves the command
  // waiting for the user.
  EXPECT_EQ(pc.AllTyped(), Text("dir cls "));
  EXPECT_EQ(pc.machine.host.applicationRead, Text("dir cls "));
  EXPECT_FALSE(PasteRunning(pc.engine));
  EXPECT_FALSE(pc.engine.kernel.timer.armed);
  EXPECT_FALSE(pc.machine.host.ticksWanted) << "no ticks once the paste is over";
}

TEST(MarkPaste, LinesInAnEditorEndInEnterAndHomeTwoBatches) {
  struct Case {
    bool outdent;
    std::vector<Keys> batches;
  };
  for (const Case& c :
       {Case{true, {Text("dir") + Keys{Enter, Home} + Text("c"), Text("ls") + Keys{Enter, Home}}},
        Case{false, {Text("dir") + Keys{Enter} + Text("c"), Text("ls") + Keys{Enter}}}}) {
    PasteMachine pc({"dir", "cls"});
    pc.engine.settings.outdent = c.outdent;
    pc.Paste(2, ReadingTicks(6));
    EXPECT_EQ(pc.Batches(), c.batches) << "outdent " << c.outdent;
    EXPECT_EQ(pc.machine.host.typedBatches.back().tick, 1)
        << "the batches at the pop-up and a tick later";
    EXPECT_FALSE(PasteRunning(pc.engine));
    EXPECT_FALSE(pc.engine.kernel.timer.armed) << "the third batch found nothing and ended it";
    EXPECT_FALSE(pc.engine.viewer.pasteMarkActive);
  }
}

TEST(MarkPaste, CaretCodesTypeTheirCharacterOrABlank) {
  // The two digits are hexadecimal and the C may be in either case: 07 is a control character and
  // becomes a blank, 41 becomes A.
  PasteMachine pc({"a^C07b^c41"});
  pc.Paste(1, ReadingTicks(4));
  EXPECT_EQ(pc.AllTyped(), (Text("a b") + Text("A") + Keys{Enter, Home}));
}

TEST(MarkPaste, StylesAndColoursAreDroppedAndControlCharactersTypeBlanks) {
  // The ^B goes, and ^A goes together with its digits 1F; ^^ leaves a single caret, and the raw
  // byte 01 becomes the blank.
  PasteMachine pc({"^Bx^A1Fy^^\x01"});
  pc.Paste(1, ReadingTicks(4));
  EXPECT_EQ(pc.AllTyped(), (Text("xy^") + Keys{Blank, Enter, Home}));
}

TEST(MarkPaste, ABlankRunTypesItsBlanksAtMostFiveABatch) {
  // The byte after FF is the run's length, 0C or 12 blanks. With x, y and the line end that makes
  // 15, or three full batches, and the run is split 4, 5 and 3, so its rest has to carry over from
  // batch to batch.
  PasteMachine pc({"x\xFF\x0Cy"});
  pc.Paste(1, ReadingTicks(6));
  const std::vector<Keys> expected = {Text("x    "), Text("     "),
                                      Text("   y") + Keys{Enter, Home}};
  EXPECT_EQ(pc.Batches(), expected);
}

TEST(MarkPaste, TheIndentMacroComesFirstAndLastWithMinusB3) {
  PasteMachine pc({"dir", "cls"});
  pc.engine.settings.briefIndent = true;
  pc.Paste(2, ReadingTicks(8));
  const std::vector<Keys> expected = {IndentMacro, Text("dir") + Keys{Enter, Home} + Text("c"),
                                      Text("ls") + Keys{Enter, Home}, IndentMacro};
  EXPECT_EQ(pc.Batches(), expected);
  EXPECT_FALSE(PasteRunning(pc.engine));
}

// An application that takes pasted text as such gets each batch as one paste: line ends are
// Enter, nothing else is added, and it indents nothing itself.
TEST(MarkPaste, AnApplicationTakingPastedTextGetsEachBatchAsAPaste) {
  PasteMachine pc({"dir", "cls"});
  // Set on purpose: the indent macro must stay away although the setting asks for it, and so must
  // the Home after each Enter.
  pc.engine.settings.briefIndent = true;
  pc.machine.host.pastedText = true;
  pc.Paste(2, ReadingTicks(6));
  const std::vector<Keys> expected = {Text("dir") + Keys{Enter} + Text("c"),
                                      Text("ls") + Keys{Enter}};
  EXPECT_EQ(pc.Batches(), expected);
  for (const SimHost::TypedBatch& batch : pc.machine.host.typedBatches)
    EXPECT_TRUE(batch.asPaste);
}

// The characters are the guide's: typed in its code page.
TEST(MarkPaste, KeysGoInTheGuidesCodePage) {
  PasteMachine pc({"s\x9Bg"});
  pc.engine.settings.codePage = CodePage::Cp865;
  pc.machine.host.pastedText = true;
  pc.Paste(1, ReadingTicks(4));
  // Without a batch the loop below would check nothing and the test would pass.
  ASSERT_FALSE(pc.machine.host.typedBatches.empty());
  for (const SimHost::TypedBatch& batch : pc.machine.host.typedBatches)
    EXPECT_EQ(batch.page, CodePage::Cp865);
}

TEST(MarkPaste, KeysStillWaitingHoldThePasteBack) {
  PasteMachine pc({"dir", "cls"});
  // Ticks 1 and 2: the first batch is not read yet. Tick 3: read. Tick 4: the user typed.
  pc.Paste(2, {Tick(), Tick(), Read(), Tick(), Read(), Typed(0x1E61), Tick(), Tick(), Read(),
               Tick(), Read(), Tick()});
  ASSERT_EQ(pc.machine.host.typedBatches.size(), 2U);
  // The first batch goes out at tick 0 and blocks ticks 1 and 2; once it is read, tick 3 types the
  // second. The user's key then blocks ticks 4 and 5 in the same way.
  EXPECT_EQ(pc.machine.host.typedBatches[1].tick, 3);
  const Keys read =
      Text("dir") + Keys{Enter, Home} + Text("c") + Text("ls") + Keys{Enter, Home, 0x1E61};
  EXPECT_EQ(pc.machine.host.applicationRead, read)
      << "the user's key after the batch it came behind";
  EXPECT_FALSE(PasteRunning(pc.engine)) << "the last look, at tick 6, found nothing left";
}

TEST(MarkPaste, MinusP9TypesABatchEveryNineTicks) {
  PasteMachine pc({"abcdefghijklmno"});
  pc.engine.settings.pasteSpeed = 9;
  pc.Paste(1, ReadingTicks(40));
  std::vector<int> ticks;
  for (const SimHost::TypedBatch& batch : pc.machine.host.typedBatches)
    ticks.push_back(batch.tick);
  // Fifteen letters and the line end make 16, so batches of 5, 5, 5 and 1, nine ticks apart. The
  // look that finds nothing left falls at tick 36, within the 40 played.
  EXPECT_EQ(ticks, (std::vector<int>{0, 9, 18, 27}));
  EXPECT_EQ(pc.AllTyped(), (Text("abcdefghijklmno") + Keys{Enter, Home}));
}

TEST(MarkPaste, ABusyApplicationPostponesTheBatch) {
  PasteMachine pc({"abcdefghij"});
  // Busy at the second batch's tick and through the five ticks of its wait; idle one tick into
  // the wait at the next tick.
  pc.machine.host.beforeTick = [&pc](int tick) {
    if (tick == 1) {
      pc.machine.host.busy = true;
      pc.machine.host.busyAtTicks = {true, true, true, true, true, false};
    }
  };
  pc.Paste(1, ReadingTicks(6));
  ASSERT_GE(pc.machine.host.typedBatches.size(), 2U);
  EXPECT_EQ(pc.machine.host.typedBatches[1].tick, 2) << "the batch came a tick later";
  // The ticks spent waiting for the application are not counted here, only the six the events
  // play.
  EXPECT_EQ(pc.machine.host.ticksRun, 6);
}

TEST(MarkPaste, AHelpFileGoneBetweenBatchesAbortsThePasteWhichStartsAfreshNextTime) {
  PasteMachine pc({"abcdefghij", "second"});
  // Copied before the run, because the hook deletes the file and the second half of the test puts
  // it back.
  const auto bytes = pc.file.bytes;
  pc.machine.host.beforeTick = [&pc](int tick) {
    // Tick 1 is when the second batch is due, so only the five letters typed at the pop-up get
    // out.
    if (tick == 1) pc.machine.disk.Delete("C:\\NG\\TEST.NG");
  };
  pc.Paste(2, ReadingTicks(3));
  EXPECT_EQ(pc.Batches(), (std::vector<Keys>{Text("abcde")}));
  EXPECT_EQ(pc.machine.host.messages,
            std::vector<std::string>{"\nDOS Error:2\nText Pasting Aborted"});
  EXPECT_EQ(pc.machine.speaker.ToneCount(), 1) << "a beep";
  EXPECT_FALSE(PasteRunning(pc.engine));
  EXPECT_FALSE(pc.engine.kernel.timer.armed);

  pc.machine.disk.AddFile("C:\\NG\\TEST.NG", bytes, {0x5A21, 0x6000});
  pc.machine.host.beforeTick = {};
  // The first run also typed "abcde"; left in the record, it would satisfy the check below even if
  // the second run typed nothing.
  pc.machine.host.typedBatches.clear();
  // The first paste left the light bar on the second line, so Up takes it back to the first. A
  // paste that resumed where it stopped would begin with "fghij".
  pc.Run({key::Up, key::F7, key::Enter}, ReadingTicks(1));
  ASSERT_FALSE(pc.Batches().empty());
  EXPECT_EQ(pc.Batches().front(), Text("abcde")) << "from its own first line";
}

TEST(MarkPaste, APopUpEndsAPasteStillRunning) {
  PasteMachine pc({"abcdefghijklmno"});
  pc.Run({key::F7, key::Enter, key::F10},
         std::vector<SimHost::Event>{Read(), HotKey()} + ReadingTicks(4));
  // The second pop-up read F10 and pasted nothing.
  EXPECT_EQ(pc.Batches(), (std::vector<Keys>{Text("abcde")}));
  EXPECT_FALSE(PasteRunning(pc.engine));
  EXPECT_FALSE(pc.engine.kernel.timer.armed);
}

TEST(MarkPaste, EscEndsTheMarkWithoutPasting) {
  PasteMachine pc({"dir", "cls"});
  pc.Run({key::F7, key::Down, key::Esc, key::F10}, ReadingTicks(2));
  EXPECT_TRUE(pc.Batches().empty());
  EXPECT_EQ(pc.engine.mark.markFirst, -1);
}

// The Options / Help screen's item starts the mark as F7 does.
TEST(MarkPaste, TheOptionsScreenItemStartsTheMark) {
  PasteMachine pc({"dir", "cls"});
  // F1 opens the screen, five Downs reach the item and Enter starts the mark; the last Down and
  // Enter then mark the second line and paste, as after F7.
  pc.Run({key::F1, key::Down, key::Down, key::Down, key::Down, key::Down, key::Enter, key::Down,
          key::Enter},
         ReadingTicks(4));
  EXPECT_EQ(pc.AllTyped(), (Text("dir") + Keys{Enter, Home} + Text("cls") + Keys{Enter, Home}));
}

TEST(MarkPaste, F7DoesNothingWithoutTheResidentWay) {
  PasteMachine pc({"dir"});
  pc.engine.settings.residentMode = false;
  // F7 starts no mark here, so the Enter after it has nothing to paste, and F10 leaves the pop-up.
  pc.Run({key::F7, key::Enter, key::F10}, ReadingTicks(2));
  EXPECT_TRUE(pc.Batches().empty());
  EXPECT_FALSE(pc.engine.viewer.pasteMarkActive);
}

}  // namespace
}  // namespace qx
