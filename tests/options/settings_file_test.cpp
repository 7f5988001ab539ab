/*
 * Checks byte by byte how QX.INI, a record of 1024 bytes, is read, judged, replaced and written on
 * a simulated disk. LoadSettings takes a valid file into the engine and otherwise writes a fresh
 * one with the defaults, while SaveSettings writes what is in force. Flags and the hot key are
 * stored XORed with SettingsKey, colours and names as they are, with blanks between the fields. An
 * engine needs its directory and ReadSettingsEnvironment first, since these decide where the file
 * lies.
 */
#include "options/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_platform.h"
#include "screen/text_screen.h"
#include "startup/startup.h"

namespace qx {
namespace {

constexpr const char* IniPath = "C:\\QX\\QX.INI";

struct Settings : testing::Test {
  // Must stay declared before the engine, whose initializer uses it.
  SimPlatform machine;
  Engine engine{machine.platform()};
  void SetUp() override {
    engine.directories.programDirectory = "C:\\QX\\";
    ReadSettingsEnvironment(engine);
    DetectAdapter(engine);
    ApplyColorSets(engine);
  }
  std::vector<std::uint8_t> File() const { return machine.disk.FileBytes(IniPath); }
};

// Pads the head with zeros to the full size; the head may not be longer than 1024 bytes, as the
// copy does not check.
std::vector<std::uint8_t> Record(std::string_view head) {
  std::vector<std::uint8_t> bytes(1024, 0);
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

// Returns a string of exactly one character, so that it can be joined into a record even if the
// result is a zero byte.
std::string Stored(std::uint8_t value) {
  return std::string(1, static_cast<char>(value ^ SettingsKey));
}

TEST_F(Settings, AFirstRunWritesTheDefaults) {
  LoadSettings(engine);
  const auto file = File();
  ASSERT_EQ(file.size(), 1024U);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "QX110 ");
  EXPECT_EQ(file[6], 0 ^ SettingsKey);
  EXPECT_EQ(file[8], 0 ^ SettingsKey);
  EXPECT_EQ(file[10], 0x1E) << "bold";
  EXPECT_EQ(file[12], 0x4F) << "highlight";
  EXPECT_EQ(file[14], 0x1F) << "normal";
  EXPECT_EQ(file[16], 0x3F) << "menu";
  EXPECT_EQ(file[18], 0x1D) << "underline";
  // The hot key takes two bytes, low byte first and with no blank between them: 0x3B, 0x02 is
  // 0x023B.
  EXPECT_EQ(file[20], 0x3B ^ SettingsKey);
  EXPECT_EQ(file[21], 0x02 ^ SettingsKey);
  EXPECT_EQ(std::string(file.begin() + 23, file.begin() + 34), "Lt-Shift-F1");
  EXPECT_EQ(file[34], ' ');
  // No help file is named yet, so nothing but zeros follows the blank after the hot key's name.
  EXPECT_TRUE(std::all_of(file.begin() + 35, file.end(), [](std::uint8_t b) { return b == 0; }));
  for (std::size_t at : {5, 7, 9, 11, 13, 15, 17, 19, 22})
    EXPECT_EQ(file[at], ' ') << at;
  EXPECT_FALSE(machine.disk.Exists("C:\\QX\\QXINI.TMP")) << "written through a temporary file";
}

TEST_F(Settings, AValidFileIsReadIntoEveryColourSet) {
  std::string head = "QX110 " + Stored(1) + " " + Stored(1) + " ";
  // The blank after each colour also ends its hex escape, which would otherwise take in a
  // following hex digit.
  head += std::string("\x2E \x4A \x17 \x3B \x19 ") + Stored(0x44) + Stored(0x08) + " Alt-F10 ";
  machine.disk.AddFile(IniPath, Record(head));
  LoadSettings(engine);
  EXPECT_TRUE(engine.settings.fullScreen);
  EXPECT_TRUE(engine.settings.autoLookup);
  for (const ColorSet* set :
       {&engine.screen.colorColors, &engine.screen.monoColors, &engine.screen.activeColors}) {
    EXPECT_EQ(set->bold, 0x2E);
    EXPECT_EQ(set->highlight, 0x4A);
    EXPECT_EQ(set->normal, 0x17);
    EXPECT_EQ(set->menu, 0x3B);
    EXPECT_EQ(set->underline, 0x19);
  }
  EXPECT_EQ(engine.settings.hotKeyList[0], 0x0844);
  EXPECT_STREQ(engine.settings.hotKeyName.data(), "Alt-F10");
  // Written defaults would have put 0 here.
  EXPECT_EQ(File()[6], 1 ^ SettingsKey) << "a valid file is not written";
}

TEST_F(Settings, ForeignShortOrDamagedFilesAreReplaced) {
  // Twenty characters without a blank are one more than the 19 of the longest name used in these
  // tests.
  const std::string name20(20, 'n');
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // These 23 bytes run up to the hot key's name. The cases cut off the first 6 to change the magic
  // or version, or the first 7 to change the first flag too.
  const std::string good = "QX110 " + Stored(0) + " " + Stored(0) + " \x1E \x4F \x1F \x3F \x1D " +
                           Stored(0x3B) + Stored(0x02) + " ";
  const Case cases[] = {
      {"another version", Record("QX109 " + good.substr(6) + "Lt-Shift-F1 ")},
      {"another magic", Record("NG110 " + good.substr(6) + "Lt-Shift-F1 ")},
      {"shorter than its fields", std::vector<std::uint8_t>(good.begin(), good.begin() + 12)},
      {"a name without its blank", Record(good + name20)},
      {"a flag that is neither 0 nor 1", Record("QX110 " + Stored(7) + good.substr(7) + "X ")},
  };
  for (const auto& c : cases) {
    // Each case needs its own disk and engine, because loading replaces the bad file.
    SimPlatform machine2;
    Engine e(machine2.platform());
    e.directories.programDirectory = "C:\\QX\\";
    ReadSettingsEnvironment(e);
    DetectAdapter(e);
    ApplyColorSets(e);
    machine2.disk.AddFile(IniPath, c.bytes);
    LoadSettings(e);
    const auto file = machine2.disk.FileBytes(IniPath);
    ASSERT_EQ(file.size(), 1024U) << c.name;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 5), "QX110") << c.name;
    EXPECT_EQ(std::string(file.begin() + 23, file.begin() + 35), "Lt-Shift-F1 ") << c.name;
    EXPECT_STREQ(e.settings.hotKeyName.data(), "Lt-Shift-F1") << c.name;
  }
}

TEST_F(Settings, SaveStoresZeroAttributesAs0x80AndALongNameWhole) {
  engine.screen.activeColors.normal = 0;
  std::snprintf(engine.settings.hotKeyName.data(), engine.settings.hotKeyName.size(),
                "Lt-Shift-Minus(Pad)");
  engine.settings.hotKeyList[0] = 0x024A;
  engine.settings.fullScreen = true;
  engine.settings.helpFileName = "C:\\NG\\PERL.NG";
  SaveSettings(engine);
  EXPECT_EQ(engine.screen.activeColors.normal, 0x80) << "the viewer goes on with 0x80";
  const auto file = File();
  EXPECT_EQ(file[14], 0x80);
  EXPECT_EQ(std::string(file.begin() + 23, file.begin() + 42), "Lt-Shift-Minus(Pad)");
  // The help file's name has no fixed place: it follows the blank after the hot key's name. Here
  // that name fills 23 to 41, the blank is 42, and the path runs from 43 to 55.
  EXPECT_EQ(std::string(file.begin() + 43, file.begin() + 56), "C:\\NG\\PERL.NG");
  EXPECT_EQ(file[56], ' ');
  // A second machine and engine read the saved bytes, so only the file can carry the values over.
  SimPlatform other;
  Engine reader(other.platform());
  reader.directories.programDirectory = "C:\\QX\\";
  ReadSettingsEnvironment(reader);
  DetectAdapter(reader);
  other.disk.AddFile(IniPath, file);
  LoadSettings(reader);
  EXPECT_STREQ(reader.settings.hotKeyName.data(), "Lt-Shift-Minus(Pad)");
  EXPECT_EQ(reader.settings.hotKeyList[0], 0x024A);
  EXPECT_TRUE(reader.settings.fullScreen);
  // Reading does not turn 0x80 back into 0.
  EXPECT_EQ(reader.screen.colorColors.normal, 0x80);
}

TEST_F(Settings, TheSettingsDirectoryComesFromQxini) {
  // The fixture's engine has already read its environment, so a new one gets the value first. A
  // missing backslash is added at the end.
  SimPlatform m;
  Engine e(m.platform());
  e.directories.qxIniValue = "c:\\cfg";
  ReadSettingsEnvironment(e);
  EXPECT_EQ(SettingsPath(e, "QX.INI"), "c:\\cfg\\QX.INI") << "the directory keeps its case";
  EXPECT_EQ(SettingsPath(e, "QX.SCR"), "c:\\cfg\\QX.SCR");
}

TEST(SettingsAtStartup, TheCommandLineOverridesButIsNotWritten) {
  SimPlatform machine;
  Engine engine(machine.platform());
  machine.keyboard.script = {key::F10, key::Esc};  // the open error, then Esc in the file selection
  engine.startup.commandTail = " -N -FS";
  RunStartup(engine);
  // Full Screen is on in the engine but off in the file, so -FS holds for this run only.
  EXPECT_TRUE(engine.settings.fullScreen);
  const auto file = machine.disk.FileBytes("C:\\QX\\QX.INI");
  ASSERT_EQ(file.size(), 1024U);
  EXPECT_EQ(file[6], 0 ^ SettingsKey) << "the file written at start-up has Full Screen off";
}

}  // namespace
}  // namespace qx
