/*
 * Runs the options screen and its colour dialog by simulated keys and checks what reaches the text
 * screen, the engine's state, the key buffer and QX.INI. A test builds a viewer over a tiny guide,
 * opens the screen with F1 and measures rows from the box's top, which depends on where the window
 * lies. Settings and colours that the drawing must show are therefore set before F1. The colour
 * dialog is reached through option 8 and edits the active colours at once, while the stored set
 * changes only on F10.
 */
#include "options/options_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/color_dialog.h"
#include "platform/key_codes.h"
#include "screen/settings.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/window.h"

namespace qx {
namespace {

using test::AttributeAt;
using test::RowText;

// Only the first credit can be chosen; the second holds a tab to test its expansion, and no third
// is given, so one credit line stays empty.
build::GuideBuilder Guide(const std::string& credit = "Written by the test") {
  build::GuideBuilder guide;
  guide.Title("Options Test").Credit(credit).Credit("Second\tline");
  guide.Menu("Topics").Item("First", "first");
  guide.Short("first").Line("One").Line("Two");
  return guide;
}

struct OptionsViewer : test::Viewer {
  explicit OptionsViewer(int rows = 25, const std::string& credit = "Written by the test")
      : Viewer(Guide(credit), rows) {
    InstallOptionsHooks(engine);
  }
  int Top() const { return engine.optionsScreen.top; }
  std::string ScreenRow(int row, int column, int count) const {
    return RowText(machine, row, column, count);
  }
  // Moves the highlight to an option and runs it.
  void Choose(int option) {
    // The screen must be closed here. F1 puts the highlight on option 0 even after an earlier
    // choice, so as many Downs as the option's number reach it: Choose(8) sends F1, eight Downs
    // and Enter.
    Keys({key::F1});
    for (int i = 0; i < option; ++i)
      Keys({key::Down});
    Keys({key::Enter});
  }
};

TEST(OptionsScreen, DrawsTheOptionsTheHelpAndTheCredits) {
  OptionsViewer v;
  // The menu colour needs its brightness bit clear, so that the bright form, 0x30 | 0x08 = 0x38,
  // differs from it.
  v.engine.screen.activeColors.menu = 0x30;
  v.engine.settings.autoLookup = true;
  v.Keys({key::F1});
  ASSERT_TRUE(v.viewer().optionsActive);
  const int top = v.Top();
  EXPECT_EQ(top, v.engine.window.windowTop + 2);
  // The frame takes 20 rows, top to top + 19, and columns 3 to 75.
  EXPECT_EQ(v.ScreenRow(top, 3, 1), "\xDA");
  EXPECT_EQ(v.ScreenRow(top + 19, 75, 1), "\xD9");
  EXPECT_EQ(v.ScreenRow(top, 14, 9), " Options ");
  EXPECT_EQ(v.ScreenRow(top, 48, 6), " Help ");
  EXPECT_EQ(v.ScreenRow(top + 19, 8, 12), " Quexa v1.33");
  EXPECT_EQ(AttributeAt(v.machine, 8, top + 19), 0x38) << "the bright form of menu";
  EXPECT_EQ(v.ScreenRow(top + 1, 4, 27), "  Select File     F2, Alt-D");
  EXPECT_EQ(v.ScreenRow(top + 5, 4, 27), "\xFB Auto-Lookup     F6, Alt-L");
  EXPECT_EQ(v.ScreenRow(top + 8, 4, 3), "  F") << "Full Screen has no check mark";
  EXPECT_EQ(v.ScreenRow(top + 12, 4, 14), "  Save Options");
  // Option n lies on row top + 1 + n, and its bar covers columns 4 to 31, stopping before the
  // divider at 32. AttributeAt takes the column first, ScreenRow the row.
  EXPECT_EQ(AttributeAt(v.machine, 4, top + 1), v.engine.screen.activeColors.highlight);
  EXPECT_EQ(AttributeAt(v.machine, 31, top + 1), v.engine.screen.activeColors.highlight);
  EXPECT_EQ(AttributeAt(v.machine, 32, top + 1), 0x30);
  EXPECT_EQ(v.ScreenRow(top + 1, 34, 38), "Esc        Move to the previous level.");
  EXPECT_EQ(v.ScreenRow(top + 3, 34, 11), "\x11\xC4\xC4\xD9       ");
  EXPECT_EQ(v.ScreenRow(top + 11, 34, 39), "GRAY -     Jump to previous long entry.");
  EXPECT_EQ(v.ScreenRow(top, 32, 1), "\xC2");
  EXPECT_EQ(v.ScreenRow(top + 12, 32, 1), "\xB3");
  EXPECT_EQ(v.ScreenRow(top + 13, 3, 1), "\xC3");
  EXPECT_EQ(v.ScreenRow(top + 13, 75, 1), "\xB4");
  EXPECT_EQ(v.ScreenRow(top + 13, 27, 14), " File Credits ");
  EXPECT_EQ(v.ScreenRow(top + 14, 5, 19), "Written by the test");
  // The length 15 is passed because a string built from the bare literal would end at its first
  // zero: 6 + 3 + 4 characters, then two zeros.
  EXPECT_EQ(v.ScreenRow(top + 15, 5, 15), std::string("Second   line\0\0", 15))
      << "a tab takes three columns; the field's zeros are characters 0 (shown blank)";
  EXPECT_EQ(v.ScreenRow(top + 16, 5, 66), std::string(66, '\0')) << "an empty credit line";
  EXPECT_EQ(v.ScreenRow(top + 16, 71, 4), "    ") << "nothing past the 66 bytes";
}

// Two rows below the window's top would be row 15, and 20 rows from there do not fit. The box must
// end on row 23, so it starts on 23 - 19 = 4.
TEST(OptionsScreen, NearTheBottomTheBoxEndsOnTheLastButOneRow) {
  OptionsViewer v;
  v.engine.window.windowTop = 13;  // a half-screen window at the bottom of 25 rows
  // The window is moved, scrolled and saved before the rows are recorded, since Esc must bring
  // back exactly these rows, also rows 4 to 12, which the box covers above the window.
  ScrollEntry(v.engine, ScrollCommand::Center, 0);
  SaveTextArea(v.engine);
  std::vector<std::string> before;
  for (int row = 0; row < 25; ++row)
    before.push_back(RowText(v.machine, row));
  v.Keys({key::F1});
  EXPECT_EQ(v.Top(), 4);
  EXPECT_EQ(v.ScreenRow(4, 3, 1), "\xDA");
  EXPECT_EQ(v.ScreenRow(23, 3, 1), "\xC0");
  v.Keys({key::Esc});
  EXPECT_FALSE(v.viewer().optionsActive);
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(RowText(v.machine, row), before[static_cast<std::size_t>(row)]) << "row " << row;
}

TEST(OptionsScreen, CreditsWithManyTabsStayInsideTheBox) {
  // At three columns a tab, 30 tabs make 90 columns, far more than the box has between column 5
  // and its frame at 75.
  OptionsViewer v(25, std::string(30, '\t'));
  v.Keys({key::F1});
  const int row = v.Top() + 14;
  EXPECT_EQ(v.ScreenRow(row, 5, 69), std::string(69, ' '));
  EXPECT_EQ(v.ScreenRow(row, 75, 1), "\xB3") << "the frame is not written over";
}

TEST(OptionsScreen, MovesTheHighlightWithWrapAround) {
  OptionsViewer v;
  v.Keys({key::F1, key::Up});
  EXPECT_EQ(v.engine.optionsScreen.selectedOption, 11);
  v.Keys({key::Down});
  EXPECT_EQ(v.engine.optionsScreen.selectedOption, 0);
  v.Keys({key::End});
  EXPECT_EQ(v.engine.optionsScreen.selectedOption, 11);
  v.Keys({key::Home});
  EXPECT_EQ(v.engine.optionsScreen.selectedOption, 0);
  // Down ends on 0 only if PgDn went to the last option, 11, as End does.
  v.Keys({key::PgDn, key::Down});
  EXPECT_EQ(v.engine.optionsScreen.selectedOption, 0);
  const int top = v.Top();
  // The bar must also have left its old place: option 11, on row top + 12, has the menu colour
  // again.
  EXPECT_EQ(AttributeAt(v.machine, 4, top + 1), v.engine.screen.activeColors.highlight);
  EXPECT_EQ(AttributeAt(v.machine, 4, top + 12), v.engine.screen.activeColors.menu);
}

// These options do not run their command themselves: they close the screen and leave the command's
// key to be read next. Options 5, 8, 9 and 11 behave differently and have tests of their own.
TEST(OptionsScreen, OptionsPutTheirKeysIntoTheBuffer) {
  struct Case {
    int option;
    KeyCode key;  // 0: none
  };
  for (const Case c :
       {Case{0, key::AltD}, Case{1, key::AltS}, Case{2, key::AltA}, Case{3, key::AltI},
        Case{4, key::AltL}, Case{6, key::AltP}, Case{7, key::F9}, Case{10, key::AltU}}) {
    OptionsViewer v;
    v.Choose(c.option);
    EXPECT_FALSE(v.viewer().optionsActive) << c.option;
    EXPECT_EQ(KeyAvailable(v.engine), c.key) << c.option;
  }
}

// With residentMode off, Enter on option 5 or 9 must neither close the screen nor leave a key, so
// both are checked.
TEST(OptionsScreen, ResidentOnlyOptionsDoNothingWithMinusN) {
  for (const int option : {5, 9}) {
    OptionsViewer v;
    v.engine.settings.residentMode = false;
    v.Choose(option);
    EXPECT_TRUE(v.viewer().optionsActive) << option;
    EXPECT_EQ(KeyAvailable(v.engine), 0) << option;
  }
}

TEST(OptionsScreen, SelectFileOpensTheFileSelectionThroughItsKey) {
  OptionsViewer v;
  bool opened = false;
  // The hook's lambda captures nothing, so it cannot reach the local flag; a static pointer can be
  // used without a capture.
  static bool* flag = nullptr;
  flag = &opened;
  v.engine.viewerHooks.openFileSelection = [](ViewerEngine&) { *flag = true; };
  v.Choose(0);
  // Choosing the option only queues Alt-D. The test takes that key out and sends it to the viewer,
  // and this second step opens the file selection.
  v.Keys({ReadKey(v.engine)});
  EXPECT_TRUE(opened);
}

TEST(OptionsScreen, SaveOptionsWritesTheSettingsAndCloses) {
  OptionsViewer v;
  v.engine.settings.fullScreen = true;
  v.Choose(11);
  EXPECT_FALSE(v.viewer().optionsActive);
  const auto file = v.machine.disk.FileBytes("C:\\QX\\QX.INI");
  ASSERT_EQ(file.size(), 1024U);
  // The flag is stored XORed, so 1 becomes 0xA4 in the file.
  EXPECT_EQ(file[6], 1 ^ 0xA5) << "Full Screen on, as in force";
}

// Save Options that cannot write QX.INI says so and why, in a box of the screen that waits for
// a key; then the screen closes as after a save.
TEST(OptionsScreen, SaveOptionsThatCannotWriteSaysWhy) {
  struct Case {
    const char* name;
    void (*arrange)(test::Viewer&);
    const char* reason;
  };
  // Each case sets up one reason to fail before the save: 100 free bytes are too few for the 1024
  // of the file.
  const Case cases[] = {
      {"full disk", [](test::Viewer& v) { v.machine.disk.diskFree = 100; }, "The disk is full."},
      {"QX.INI read-only",
       [](test::Viewer& v) {
         v.machine.disk.AddFile("C:\\QX\\QX.INI", std::vector<std::uint8_t>(1024, 'x'));
         v.machine.disk.SetReadOnly("C:\\QX\\QX.INI", true);
       },
       "The file or its directory may not be written."},
      {"no settings directory",
       [](test::Viewer& v) { v.engine.directories.settingsDirectory = "C:\\GONE\\"; },
       "The settings directory does not exist."},
  };
  for (const Case& c : cases) {
    OptionsViewer v;
    c.arrange(v);
    std::vector<std::string> shown;
    // What the screen shows while the box waits for its key.
    v.machine.keyboard.portPresses[v.machine.keyboard.script.size()] = {0x39, 0};
    // The box is gone once its key is taken, so its rows are copied from inside the wait. Top() is
    // called there too, because the screen is not yet open when the hook is set.
    v.machine.keyboard.SetPortHook([&](std::uint8_t, std::uint8_t) {
      for (int row = v.Top() + 4; row <= v.Top() + 10; ++row)
        shown.push_back(v.ScreenRow(row, 6, 68));
      return false;
    });
    // The Space gets the script index that portPresses was given above, the size before this push,
    // so the push must come second.
    v.machine.keyboard.script.push_back(key::Space);
    const int beeps = v.machine.speaker.ToneCount();
    v.Choose(11);
    // Rows top + 4 to top + 10 make seven; a second run of the hook would give 14.
    ASSERT_EQ(shown.size(), 7U) << c.name << ": the box waited for a key";
    EXPECT_NE(shown[1].find("Options Not Saved"), std::string::npos) << c.name;
    EXPECT_NE(shown[2].find(SettingsPath(v.engine, "QX.INI")), std::string::npos) << c.name;
    EXPECT_NE(shown[3].find(c.reason), std::string::npos) << c.name << ": " << shown[3];
    EXPECT_NE(shown[5].find("Press any key to continue."), std::string::npos) << c.name;
    EXPECT_GT(v.machine.speaker.ToneCount(), beeps) << c.name << ": with the error's beep";
    EXPECT_FALSE(v.viewer().optionsActive) << c.name;
    EXPECT_FALSE(v.machine.disk.Exists("C:\\QX\\QXINI.TMP")) << c.name;
  }
}

// F10 must not ask for the exit, F3 must not open the search, and a second F1 must not close the
// screen.
TEST(OptionsScreen, WaitsWhileOtherCommandsAreRefused) {
  OptionsViewer v;
  v.Keys({key::F1, key::F10, key::F3, key::F1});
  EXPECT_TRUE(v.viewer().optionsActive);
  EXPECT_FALSE(v.viewer().exitRequested);
  EXPECT_FALSE(v.viewer().searchDialogOpen);
}

// An attribute holds the background in its high four bits and the foreground in its low four; a
// change to one must leave the other alone.
struct Wrap {
  ColorCommand command;
  std::uint8_t before;
  std::uint8_t after;
};

TEST(ColorDialog, ChangesWrapAround) {
  // Plain arithmetic on the byte would fail here: 0x10 - 1 is 0x0F, but the foreground alone must
  // wrap, giving 0x1F.
  const Wrap cases[] = {
      {ColorCommand::ForegroundDown, 0x10, 0x1F}, {ColorCommand::ForegroundDown, 0x1A, 0x19},
      {ColorCommand::ForegroundUp, 0x1F, 0x10},   {ColorCommand::ForegroundUp, 0x1A, 0x1B},
      {ColorCommand::BackgroundDown, 0x07, 0xF7}, {ColorCommand::BackgroundDown, 0x47, 0x37},
      {ColorCommand::BackgroundUp, 0xF7, 0x07},   {ColorCommand::BackgroundUp, 0x47, 0x57},
      {ColorCommand::ForegroundDown, 0x00, 0x0F}, {ColorCommand::BackgroundUp, 0xFF, 0x0F},
  };
  for (const Wrap& c : cases) {
    EXPECT_EQ(ChangedAttribute(c.before, c.command), c.after)
        << static_cast<int>(c.command) << " on " << static_cast<int>(c.before);
  }
}

struct ColorViewer : OptionsViewer {
  ColorViewer() { Choose(8); }
  // Groups 0 to 4 take consecutive rows, from the normal colour at 4 below the first option to
  // underline at 8 below.
  int GroupRow(int group) const { return FirstOptionRow(engine) + 4 + group; }
};

TEST(ColorDialog, ShowsTheGroupsInTheirOwnColours) {
  ColorViewer v;
  ASSERT_TRUE(v.viewer().colorDialogActive);
  // The dialog covers the help: its twelve rows start beside option 0 and end beside option 11.
  const int r0 = FirstOptionRow(v.engine);
  const ColorSet& colors = v.engine.screen.activeColors;
  EXPECT_EQ(v.ScreenRow(r0, 34, 1), "\xC9");
  EXPECT_EQ(v.ScreenRow(r0 + 11, 73, 1), "\xBC");
  EXPECT_EQ(v.ScreenRow(r0, 36, 17), " Color Selection ");
  EXPECT_EQ(AttributeAt(v.machine, 36, r0), colors.bold);
  EXPECT_EQ(v.ScreenRow(r0 + 1, 38, 32), "\x18 \x19 Background / \x1A \x1B Foreground.");
  EXPECT_EQ(v.ScreenRow(r0 + 6, 38, 33), "   HIGHLITE and REVERSE COLORS   ");
  EXPECT_EQ(AttributeAt(v.machine, 38, r0 + 6), colors.highlight);
  EXPECT_EQ(AttributeAt(v.machine, 70, r0 + 7), colors.menu);
  EXPECT_EQ(AttributeAt(v.machine, 38, r0 + 8), colors.underline);
  EXPECT_EQ(v.ScreenRow(r0 + 10, 38, 32), " [F10 = OK]       [ESC = Cancel]");
  EXPECT_EQ(v.ScreenRow(r0 + 4, 36, 1), "\x10");
  EXPECT_EQ(AttributeAt(v.machine, 36, r0 + 4), colors.normal | 0x80) << "blinking";
}

TEST(ColorDialog, EnterWalksTheGroupsAndComesBack) {
  ColorViewer v;
  for (int step = 1; step <= 5; ++step) {
    v.Keys({key::Enter});
    // The fifth Enter gives 5 % 5 = 0, the first group again. Below, (group + 4) % 5 is the group
    // just left, 4 when group is 0, whose marker must be erased.
    const int group = step % 5;
    EXPECT_EQ(v.engine.colorDialog.colorMarkerRow, v.GroupRow(group)) << step;
    EXPECT_EQ(v.ScreenRow(v.GroupRow(group), 36, 1), "\x10");
    EXPECT_EQ(v.ScreenRow(v.GroupRow((group + 4) % 5), 36, 1), " ");
  }
}

TEST(ColorDialog, F10KeepsTheColoursAndTheWindowShowsThem) {
  ColorViewer v;
  v.Keys({key::Right, key::Down});  // normal 0x1F: foreground wraps to 0, background up
  // Right takes 0x1F to 0x10, then Down takes it to 0x20: the Down key raises the background
  // number and Up lowers it.
  EXPECT_EQ(v.engine.screen.activeColors.normal, 0x20);
  EXPECT_EQ(AttributeAt(v.machine, 38, v.GroupRow(0)), 0x20) << "the label shows it at once";
  v.Keys({key::F10});
  EXPECT_FALSE(v.viewer().colorDialogActive);
  EXPECT_FALSE(v.viewer().optionsActive);
  EXPECT_EQ(v.engine.screen.colorColors.normal, 0x20);
  EXPECT_EQ(v.engine.screen.activeColors.normal, 0x20);
  EXPECT_EQ(AttributeAt(v.machine, 5, v.engine.window.windowTop + 4), 0x20)
      << "the entry drawn again in the new colour";
}

TEST(ColorDialog, BlackOnBlackIsKeptAndSavedAs0x80) {
  ColorViewer v;
  // Fifteen Lefts take the foreground from 15 to 0, giving 0x10, and one Up takes the background
  // from 1 to 0.
  for (int i = 0; i < 15; ++i)
    v.Keys({key::Left});
  v.Keys({key::Up});
  ASSERT_EQ(v.engine.screen.activeColors.normal, 0x00);
  v.Keys({key::F10});
  EXPECT_EQ(v.engine.screen.colorColors.normal, 0x00);
  // F10 has closed the options screen as well, so Choose can open it afresh.
  v.Choose(11);
  EXPECT_EQ(v.machine.disk.FileBytes("C:\\QX\\QX.INI")[14], 0x80) << "normal, stored as 0x80";
}

TEST(ColorDialog, EscDropsTheEditsAndShowsTheHelpAgain) {
  ColorViewer v;
  // A copy, not a reference, so that it keeps the colours from before the edits.
  const ColorSet before = v.engine.screen.colorColors;
  v.Keys({key::Enter, key::Down, key::Right});
  v.Keys({key::Esc});
  EXPECT_FALSE(v.viewer().colorDialogActive);
  EXPECT_TRUE(v.viewer().optionsActive);
  EXPECT_EQ(v.engine.screen.activeColors, before);
  EXPECT_EQ(v.ScreenRow(FirstOptionRow(v.engine), 34, 38),
            "Esc        Move to the previous level.");
}

TEST(ColorDialog, OnAMonochromeDisplayF10WritesTheMonochromeSet) {
  OptionsViewer v;
  // The flag must change before ApplyColorSets, which picks the active set by it, and both before
  // the dialog opens on that set.
  v.engine.screen.colorDisplay = false;
  ApplyColorSets(v.engine);
  v.Choose(8);
  v.Keys({key::Right, key::F10});
  // One step of the foreground up from 0x07; the colour set must keep its defaults.
  EXPECT_EQ(v.engine.screen.monoColors.normal, 0x08);
  EXPECT_EQ(v.engine.screen.colorColors, ColorDefaults);
}

}  // namespace
}  // namespace qx
