/*
 * Runs RunStartup from a command tail to its exit code on a simulated machine and then inspects
 * what is left on the console, screen, speaker, disk and host. StartupRun does the whole run in
 * its constructor, so everything a case needs must be passed in, and the test body only looks at
 * results. The cases follow the ways a start can go: a message or usage screen and out, a viewer
 * session with -N, or a resident start that lasts until the host's application ends.
 */
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_platform.h"
#include "startup/usage_screen.h"
#include "tests/support/screen_text.h"
#include "tools/guide_builder.h"

namespace qx {
namespace {

// The machine must stay declared before the engine, because members are initialised in declaration
// order and the engine is built on the machine's platform.
struct StartupRun {
  SimPlatform machine;
  Engine engine{machine.platform()};
  int exitCode = -1;

  // By default the bundled guide is on the disk and F10 is the only key, which is enough to open
  // and leave the viewer. Cases that never reach the viewer can pass no keys.
  explicit StartupRun(const char* tail, bool withGuide = true,
                      std::vector<KeyCode> keys = {key::F10},
                      const std::function<void(SimPlatform&)>& prepare = {}) {
    machine.keyboard.script = std::move(keys);
    // Runs before the start so that a case can set up the host, mouse or disk. The test for an
    // empty function is needed because calling an empty std::function throws.
    if (prepare) prepare(machine);
    if (withGuide) {
      build::GuideBuilder guide;
      guide.Title("Bundled").Long("a").Text("text");
      // This is the path the program opens when no -F is given. The date matters too: a later test
      // compares it with the stamp kept for the loaded file.
      machine.disk.AddFile("C:\\QX\\QUEXA.NG", guide.Build().bytes,
                           PackDosDateTime(2026, 12, 1, 10, 30, 0));
    }
    engine.startup.commandTail = tail;
    exitCode = RunStartup(engine);
  }
};

// Integer division drops the fraction: 1193181 / 440 gives 2711, which fits the 16 bits of the
// type.
constexpr std::uint16_t Divisor440 = 1193181 / 440;

TEST(Startup, RefusesUnloadWithoutMemoryScan) {
  StartupRun run(" -U -S");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.machine.console.clears, 1);
  EXPECT_EQ(run.machine.console.text,
            "\n-U with -S not allowed. PopUp QX and use ALT U instead.\n\n");
  // An assertion that stops the test here, because the next lines index into the event list and
  // would read past an empty one.
  ASSERT_EQ(run.machine.speaker.ToneCount(), 1);
  EXPECT_EQ(run.machine.speaker.events[0].divisor, Divisor440);
  EXPECT_FALSE(run.machine.speaker.events.back().on) << "the speaker ends switched off";
}

// No resident copy is set up on the simulated host, so there is nothing to ask and the start
// reports this by itself.
TEST(Startup, ReportsThatNoCopyIsLoadedOnUnload) {
  StartupRun run(" -U");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.machine.console.clears, 1);
  EXPECT_EQ(run.machine.console.text, "\nQuexa is already unloaded from memory.\n\n");
  EXPECT_EQ(run.machine.speaker.ToneCount(), 1);
}

// -U under a copy: the copy is asked, and the start says what it answered; no new copy is
// installed in any case, and every way out ends with 0.
TEST(Startup, UnloadSaysWhatTheCopyAnswered) {
  struct Case {
    UnloadAnswer answer;
    const char* text;
    // Only a successful unload is silent; the other two answers sound one tone.
    int beeps;
  };
  const Case cases[] = {
      {UnloadAnswer::Unloaded, "\nQuexa unloaded from memory.\n\n", 0},
      {UnloadAnswer::Refused, "\nUnable to unload Quexa from memory.\n\n", 1},
      {UnloadAnswer::NoCopy, "\nQuexa is already unloaded from memory.\n\n", 1},
  };
  for (const Case& c : cases) {
    StartupRun run(" -U", true, {}, [&](SimPlatform& machine) {
      // A copy with the matching signature must be present, or the start would stop before asking
      // and unloadAnswer would not be used. The last two bytes are the version, low byte first, so
      // 0x83, 0x00 reads as 0083.
      machine.host.residentCopy = {'Q', 'X', 'H', 'S', 0x83, 0x00};
      machine.host.unloadAnswer = c.answer;
    });
    EXPECT_EQ(run.exitCode, 0) << c.text;
    EXPECT_FALSE(run.machine.host.started) << c.text;
    EXPECT_EQ(run.machine.console.clears, 1) << c.text;
    EXPECT_EQ(run.machine.console.text, c.text);
    EXPECT_EQ(run.machine.speaker.ToneCount(), c.beeps) << c.text;
  }
}

TEST(Startup, ShowsUsageBeforeAnythingElse) {
  StartupRun run(" -N -H");
  EXPECT_EQ(run.exitCode, 0);
  // Reads 37 cells from row 2, column 1, exactly the length of the expected heading including its
  // two leading blanks.
  EXPECT_EQ(test::RowText(run.machine, 2, 1, 37), "  Command Line Usage: QX <parameters>");
  EXPECT_FALSE(run.engine.viewer.exitRequested) << "no viewer ran";
  EXPECT_TRUE(run.machine.video.released);
  EXPECT_TRUE(run.machine.video.keptImage) << "the usage stays in the terminal";
  EXPECT_EQ(run.machine.speaker.ToneCount(), 1);
}

TEST(Startup, NonResidentRunOpensTheBundledGuideAndForcesAutoLookup) {
  StartupRun run(" -N");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(std::string(run.engine.helpFile.path.data()), "C:\\QX\\QUEXA.NG");
  // Equals the date given to AddFile, so the stamp comes from the file on the disk and not from
  // the clock.
  EXPECT_EQ(run.engine.helpFile.loadedStamp, PackDosDateTime(2026, 12, 1, 10, 30, 0));
  EXPECT_TRUE(run.engine.helpFile.helpFileClosed) << "the file is closed again";
  EXPECT_EQ(run.machine.disk.OpenHandleCount(), 0);
  // No lookup text was given, so this is off after the run; the test with "Printf" shows the other
  // case.
  EXPECT_FALSE(run.engine.settings.autoLookup);
  // Both counters end at 1 because the disk holds a single guide.
  EXPECT_EQ(run.machine.console.text,
            "\nRebuilding Help File List.\nLocating Help Files:1   \nSorting Files:1   \n")
      << "the first run builds the list of help files, which finds the bundled guide";
  EXPECT_TRUE(run.engine.viewer.exitRequested) << "F10 ended the viewer";
  EXPECT_TRUE(run.machine.video.released);
  EXPECT_FALSE(run.machine.video.keptImage);
  EXPECT_FALSE(run.machine.disk.Exists(run.engine.directories.settingsDirectory + "QX.SCR"))
      << "the swap file is gone";
  // The corner cell is blank again, whereas leaving with F5 keeps the window's corner there.
  EXPECT_EQ(test::RowText(run.machine, 0, 0, 1), " ") << "the screen as it was before";
}

// The text switches autoLookup on and is searched for in lower case, though it was typed with a
// capital.
TEST(Startup, LookupTextTurnsAutoLookupOn) {
  StartupRun run(" -N \"Printf\"");
  EXPECT_TRUE(run.engine.settings.autoLookup);
  EXPECT_EQ(std::string(run.engine.search.searchText.data()), "printf");
}

TEST(Startup, AMissingHelpFileIsNoStartUpError) {
  // A key for the error box, then Esc in the file selection that follows it.
  StartupRun run(" -N -Fnothere", false, {key::Space, key::Esc});
  EXPECT_EQ(run.exitCode, 0);
  // The name is kept although nothing was opened. It is in upper case with .NG added, since the
  // simulated machine starts with the DOS traits.
  EXPECT_EQ(std::string(run.engine.helpFile.path.data()), "NOTHERE.NG");
  // Both halves at 0xFFFF stand for a file that was not loaded. The extra parentheses keep the
  // macro from splitting the argument at the comma inside the braces.
  EXPECT_EQ(run.engine.helpFile.loadedStamp, (DosDateTime{0xFFFF, 0xFFFF}));
  EXPECT_TRUE(run.engine.viewer.exitRequested) << "Esc with no help file ends the viewer";
  EXPECT_TRUE(run.machine.disk.Exists("C:\\QX\\QX.HF")) << "the file selection built the list";
  EXPECT_EQ(run.machine.disk.OpenHandleCount(), 0);
}

TEST(Startup, APathLongerThanItsFieldIsReportedNotCut) {
  // The string is a named variable because the run receives only a pointer into it. With the
  // extension the name would be 83 characters long.
  const std::string tail = " -N -F" + std::string(80, 'x');
  StartupRun run(tail.c_str());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.machine.console.text.find(PathTooLongMessage), std::string::npos);
  // The field stays empty: a shortened path could name a different file.
  EXPECT_EQ(run.engine.helpFile.path[0], '\0');
}

TEST(Startup, PrintsTheVersion) {
  StartupRun run(" --version");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.machine.console.text, "Quexa 1.33\n");
  // Unlike the unload messages, the version is printed without clearing the screen first, so
  // earlier output stays visible.
  EXPECT_EQ(run.machine.console.clears, 0);
}

TEST(Startup, LeaveImageKeepsTheWindow) {
  // F5 replaces F10 as the key that ends the viewer, and that choice alone decides whether the
  // image is kept.
  StartupRun run(" -N", true, {key::F5});
  EXPECT_TRUE(run.engine.viewer.leaveImage);
  EXPECT_TRUE(run.machine.video.keptImage);
  // In code page 437 this byte is the upper left corner of a double-line frame.
  EXPECT_EQ(test::RowText(run.machine, 0, 0, 1), "\xC9") << "the window stays on the screen";
}

TEST(Startup, TheApplicationGetsItsBlinkStateBack) {
  StartupRun run(" -N -I");
  EXPECT_TRUE(run.machine.video.blink) << "-I forced bright backgrounds only while Quexa ran";
}

TEST(Startup, ResidentStartSignsOnAndStaysUntilTheApplicationEnds) {
  // Without -N the start goes resident and runs the host's application. Its exit status is set to
  // 3, a value the program does not return by itself in these tests, so it is clear where the
  // result comes from.
  StartupRun run(" -FQUEXA", true, {}, [](SimPlatform& machine) { machine.host.exitStatus = 3; });
  EXPECT_EQ(run.exitCode, 3) << "the shell's status";
  EXPECT_TRUE(run.machine.host.started);
  EXPECT_EQ(test::RowText(run.machine, 3, 2, 32), "     Quexa Hypertext System     ");
  EXPECT_EQ(test::RowText(run.machine, 14, 12, 11), "Lt-Shift-F1");
  EXPECT_EQ(run.machine.console.text,
            "\n\nMouse Not Found.\nMemory Used: Conventional, Expanded Memory not found.\n");
  // The table is indexed by scan code, and 0x3B is the scan code of F1.
  EXPECT_EQ(run.engine.kernel.hotKeys.entries[0x3B], 0xF2) << "Lt-Shift-F1 installed";
  EXPECT_EQ(run.engine.kernel.state, kernel_state::Starting) << "no event after the end";
}

// The mouse line: a driver whose state fits is loaded (its state saved once), one that needs
// more than the limit is named with its size, and neither is used then.
TEST(Startup, ResidentStartReportsTheMouse) {
  struct Case {
    std::uint16_t size;
    const char* line;
    int saves;
  };
  // The limit is 5120 bytes, so 100 fits and 6000 does not. The refused size appears in the
  // message next to the limit.
  for (const Case& c : {Case{100, "Mouse Loaded.", 1},
                        Case{6000,
                             "Mouse detected, but not loaded. Exceeds Buffer Limits. "
                             "(6000/5120)",
                             0}}) {
    StartupRun run(" -FQUEXA", true, {}, [&](SimPlatform& machine) {
      machine.mouse.present = true;
      machine.mouse.stateSize = c.size;
    });
    EXPECT_EQ(
        run.machine.console.text,
        std::string("\n\n") + c.line + "\nMemory Used: Conventional, Expanded Memory not found.\n");
    EXPECT_EQ(run.machine.mouse.saves, c.saves);
    // A state of 100 bytes is held as 112, the next multiple of 16. Zero means that the mouse is
    // not used.
    EXPECT_EQ(run.engine.mouse.stateSize, c.saves == 1 ? 112 : 0);
  }
}

TEST(Startup, ResidentStartReportsTheMemoryAndAShellThatCannotStart) {
  // With -C the memory line ends after "Conventional" and says nothing about expanded memory,
  // unlike the same line in the tests without it.
  StartupRun run(" -C -FQUEXA", true, {},
                 [](SimPlatform& machine) { machine.host.startFails = true; });
  // A shell that cannot start gives 1, while the refusals and reports above end with 0. The mouse
  // and memory lines come out first, so the failure is only noticed after them.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.machine.console.text,
            "\n\nMouse Not Found.\nMemory Used: Conventional.\n"
            "Quexa cannot stay resident: no shell\n");
}

// A copy that answers with another version of the signature is told apart: a start, and an
// unload, under it say so and change nothing; no copy goes resident.
TEST(Startup, ACopyOfAnotherVersionIsReportedAsSuch) {
  // An unload is not attempted either: the version is compared before the copy is asked anything,
  // so both tails print the same text.
  for (const char* tail : {"", " -U"}) {
    StartupRun run(tail, true, {}, [](SimPlatform& machine) {
      // Only the version byte differs from the matching signature; the four letters still identify
      // the copy as this program.
      machine.host.residentCopy = {'Q', 'X', 'H', 'S', 0x84, 0x00};
    });
    EXPECT_EQ(run.exitCode, 0) << tail;
    EXPECT_FALSE(run.machine.host.started) << tail;
    EXPECT_EQ(run.machine.console.text,
              "\nA different version of Quexa is already loaded (resident version 0084, this is "
              "0083).\n\n")
        << tail;
  }
}

TEST(Startup, ASecondStartUnderACopyReportsIt) {
  StartupRun run("", true, {}, [](SimPlatform& machine) {
    // The signature matches in full, so the message names the hot key of the loaded copy instead
    // of a version, and the host is not started a second time.
    machine.host.residentCopy = {'Q', 'X', 'H', 'S', 0x83, 0x00};
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(run.machine.host.started);
  EXPECT_EQ(run.machine.console.text,
            "\nQuexa already loaded...Activate by pressing Lt-Shift-F1\n\n");
}

}  // namespace
}  // namespace qx
