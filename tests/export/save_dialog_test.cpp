#include "export/save_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/mark.h"
#include "platform/key_codes.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/mouse.h"

namespace qx {
namespace {

using test::AttributeAt;
using test::RowText;

// A long entry of 60 numbered lines; line 3 holds styles, a character code and a blank run.
build::GuideBuilder Guide() {
  build::GuideBuilder guide;
  guide.Title("Mark Test").Menu("Topics").Item("Text", "text");
  guide.Long("text");
  for (int i = 0; i < 60; ++i) {
    if (i == 3) {
      guide.RawText("^Bbold^B and ^C41\xFF\x05x^^y^u");
    } else {
      guide.Text("Line " + std::to_string(i));
    }
  }
  return guide;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The plain text of lines first to last of the guide's entry.
std::string Lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i)
    text += i == 3 ? "bold and A     x^y\r\n" : "Line " + std::to_string(i) + "\r\n";
  return text;
}

struct Marking : test::Viewer {
  explicit Marking(int rows = 25, const build::GuideBuilder& guide = Guide())
      : Viewer(guide, rows) {
    InstallExportHooks(engine);
  }

  // Marks lines first to last: down to first, Mark & Save on, down to last.
  void Mark(int first, int last) {
    for (int i = 0; i < first; ++i)
      Keys({key::Down});
    Keys({key::F8});
    for (int i = first; i < last; ++i)
      Keys({key::Down});
  }
  // The keys that replace the name in the field, then Enter.
  static std::vector<KeyCode> Name(const std::string& name) {
    std::vector<KeyCode> keys(8, key::Del);
    for (const char c : name)
      keys.push_back(static_cast<KeyCode>(0x1000 | static_cast<std::uint8_t>(c)));
    keys.push_back(key::Enter);
    return keys;
  }
  static std::vector<KeyCode> Then(std::vector<KeyCode> keys, const std::vector<KeyCode>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  }
  // Enter in mark mode runs the dialog over the scripted keys.
  void Save(std::vector<KeyCode> script) {
    machine.keyboard.script = std::move(script);
    machine.keyboard.scriptPosition = 0;
    Keys({key::Enter});
  }
  bool EndQueued() { return KeyAvailable(engine) == key::AltP; }
  std::string DialogRow(int offset) {
    std::string text = RowText(machine, engine.window.windowTop + 3 + offset, 4, 72);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST(MarkMode, StartsOnTheLightBarAndEndsWhenTheBarGoesAbove) {
  Marking m;
  m.Keys({key::Down, key::Down, key::Down, key::F8});
  EXPECT_TRUE(m.viewer().saveMarkActive);
  EXPECT_EQ(m.engine.mark.markFirst, 3);
  EXPECT_EQ(m.engine.mark.markLast, 3);
  m.Keys({key::Up});
  EXPECT_EQ(m.engine.mark.markLast, 2);
  EXPECT_TRUE(m.EndQueued()) << "Alt-P is waiting: the next event ends the mode";
  m.Keys({ReadKey(m.engine)});
  EXPECT_FALSE(m.viewer().saveMarkActive);
  EXPECT_EQ(m.engine.mark.markFirst, -1);
  EXPECT_EQ(m.engine.mark.markLast, -1);
  EXPECT_EQ(AttributeAt(m.machine, 1, m.engine.window.windowTop + 3),
            m.engine.screen.activeColors.normal)
      << "the window drawn again without marks";
}

TEST(MarkMode, ALongMarkFillsEveryRowOfTheWindow) {
  Marking m(48);
  ASSERT_EQ(m.engine.window.textRows, 20);
  m.Mark(10, 40);
  EXPECT_EQ(m.engine.mark.markFirst, 10);
  EXPECT_EQ(m.engine.mark.markLast, 40);
  const int first = m.engine.window.windowTop + 3;
  for (int row = 0; row < 20; ++row) {
    EXPECT_EQ(AttributeAt(m.machine, 1, first + row), m.engine.screen.activeColors.highlight)
        << "row " << row;
  }
}

TEST(MarkMode, AShortMarkColoursOnlyItsRows) {
  Marking m;
  m.Mark(2, 4);
  const int first = m.engine.window.windowTop + 3;
  const ColorSet& colors = m.engine.screen.activeColors;
  EXPECT_EQ(AttributeAt(m.machine, 1, first + 1), colors.normal);
  for (int row = 2; row <= 4; ++row)
    EXPECT_EQ(AttributeAt(m.machine, 40, first + row), colors.highlight) << row;
  EXPECT_EQ(AttributeAt(m.machine, 1, first + 5), colors.normal);
}

// A line cut short inside a code ends there: its row, a search and the saved text never hold
// the next line's bytes.
TEST(CutLines, NeverShowTheNextLine) {
  struct Case {
    const char* name;
    std::string raw;
    std::string plain;
  };
  const Case cases[] = {
      {"run count missing", "tail\xFF\x05\xFF", "tail     "},
      {"run marker alone", "tail\xFF", "tail"},
      {"caret", "tail^", "tail"},
      {"caret C with one digit", "tail^C4", "tail"},
      {"caret A with one digit", "tail^A1", "tail"},
  };
  for (const Case& c : cases) {
    build::GuideBuilder guide;
    guide.Title("Cut").Menu("Topics").Item("Text", "text");
    guide.Long("text").RawText(c.raw).Text("NEXT");
    Marking m(25, guide);
    EXPECT_EQ(m.TextRow(0), "tail") << c.name;
    EXPECT_EQ(m.TextRow(1), "NEXT") << c.name;
    std::snprintf(m.engine.search.searchText.data(), m.engine.search.searchText.size(), "next");
    m.machine.keyboard.script = {key::Enter};  // the search dialog: this entry
    m.machine.keyboard.scriptPosition = 0;
    m.Keys({key::F3});
    EXPECT_EQ(m.engine.entryWindow.currentLine, 1) << c.name << ": found on its own line only";
    m.Keys({key::Home});
    m.Mark(0, 1);
    m.Save(Marking::Then(Marking::Name("C:\\CUT.TXT"), {key::Enter}));
    EXPECT_EQ(m.machine.disk.FileBytes("C:\\CUT.TXT"), Bytes(c.plain + "\r\nNEXT\r\n")) << c.name;
  }
}

// A destination that takes nothing is waited for in the engine's wait: nothing for five seconds
// is a write error with Retry, and Esc during the wait ends it at once; never "Finished!".
TEST(SaveDialog, ADestinationThatTakesNothingIsAnErrorNotFinished) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;  // after the name: during the wait, then for the error
    std::uint64_t atLeast;
    std::uint64_t below;
  };
  const Case cases[] = {
      {"nothing taken for five seconds", {0x2D78, key::Esc}, 5000, 6000},  // x is no answer
      {"Esc while waiting", {key::Esc, key::Esc}, 0, 200},
  };
  for (const Case& c : cases) {
    Marking m;
    m.machine.disk.stalledDevices.insert("PRN");
    m.Mark(2, 3);
    const std::uint64_t start = m.machine.clock.milliseconds;
    std::vector<KeyCode> script = {key::Enter};  // the default name, PRN
    script.insert(script.end(), c.keys.begin(), c.keys.end());
    m.Save(script);
    const std::uint64_t waited = m.machine.clock.milliseconds - start;
    EXPECT_EQ(m.DialogRow(3), "Status: Error While Saving Text!") << c.name;
    EXPECT_GE(waited, c.atLeast) << c.name;
    EXPECT_LT(waited, c.below) << c.name;
    EXPECT_TRUE(m.machine.disk.DeviceOutput("PRN").empty()) << c.name;
    EXPECT_TRUE(m.EndQueued()) << c.name;
  }
}

// The right button is the mouse's Esc: polled before every byte, it stops the writing as Esc
// does, and what was written before stays.
TEST(SaveDialog, TheRightButtonStopsTheWriting) {
  Marking m;
  m.machine.mouse.present = true;
  m.machine.mouse.stateSize = 64;
  LoadMouse(m.engine, MouseStateSizeOf(&m.machine.mouse));
  MouseOn(m.engine);
  m.Mark(2, 5);
  // Pressed and released after the dialog's own reads, early in the writing.
  m.machine.mouse.buttonReads.assign(30, 0);
  m.machine.mouse.buttonReads.insert(m.machine.mouse.buttonReads.end(), {2, 0});
  m.Save(Marking::Then(Marking::Name("C:\\CUT.TXT"), {key::Enter}));
  const auto written = m.machine.disk.FileBytes("C:\\CUT.TXT");
  EXPECT_GT(written.size(), 0U) << "the dialog itself was not cancelled";
  EXPECT_LT(written.size(), Bytes(Lines(2, 5)).size()) << "stopped before the end";
  EXPECT_TRUE(std::equal(written.begin(), written.end(), Bytes(Lines(2, 5)).begin()));
}

TEST(SaveDialog, WritesANewFileAsPlainText) {
  Marking m;
  m.Mark(2, 5);
  m.Save(Marking::Then(Marking::Name("C:\\OUT.TXT"), {key::Enter}));
  EXPECT_EQ(m.machine.disk.FileBytes("C:\\OUT.TXT"), Bytes(Lines(2, 5)));
  EXPECT_TRUE(m.EndQueued()) << "the mark mode ends with the next event";
  EXPECT_EQ(m.machine.disk.OpenHandleCount(), 2) << "the help file and the swap file only";
}

// The destination's leading ~ and ~user are expanded by the platform before it is opened.
TEST(SaveDialog, ATildeNameIsExpandedBeforeItIsOpened) {
  struct Case {
    const char* typed;
    const char* written;
  };
  for (const Case c :
       {Case{"~\\OUT.TXT", "C:\\HOME\\OUT.TXT"}, Case{"~ANN\\A.TXT", "C:\\ANN\\A.TXT"}}) {
    Marking m;
    m.machine.environment.homes[""] = "C:\\HOME";
    m.machine.environment.homes["ANN"] = "C:\\ANN";
    m.machine.disk.AddDirectory("C:\\HOME");
    m.machine.disk.AddDirectory("C:\\ANN");
    m.Mark(2, 5);
    m.Save(Marking::Then(Marking::Name(c.typed), {key::Enter}));
    EXPECT_EQ(m.machine.disk.FileBytes(c.written), Bytes(Lines(2, 5))) << c.typed;
  }
}

TEST(SaveDialog, ShowsItsPromptAndStatus) {
  Marking m;
  m.Mark(0, 0);
  m.machine.disk.AddFile("C:\\OLD.TXT", Bytes("old\r\n"));
  // The warning waits for a key; Esc there leaves the file as it was.
  m.Save(Marking::Then(Marking::Name("C:\\OLD.TXT"), {key::Esc}));
  const int top = m.engine.window.windowTop + 3;
  EXPECT_EQ(RowText(m.machine, top, 2, 1), "\xC9");
  EXPECT_EQ(RowText(m.machine, top, 32, 14), " Save Text To ");
  EXPECT_EQ(RowText(m.machine, top + 6, 77, 1), "\xBC");
  EXPECT_EQ(m.DialogRow(2), "Save toC:\\OLD.TXT");
  EXPECT_EQ(m.DialogRow(3), "Status: Warning File Exists!");
  EXPECT_EQ(RowText(m.machine, m.engine.window.windowTop + 8, 7, 70),
            "[A = Append]    [O = Overwrite]    [N = New File]    [ESC = Cancel]   ");
  EXPECT_EQ(RowText(m.machine, m.engine.window.windowTop + 8, 77, 1), "\xBA") << "the frame stays";
  EXPECT_EQ(m.machine.disk.FileBytes("C:\\OLD.TXT"), Bytes("old\r\n"));
  EXPECT_TRUE(m.EndQueued());
}

struct ExistingCase {
  const char* name;
  std::vector<KeyCode> keys;  // after the name
  std::string expected;
};

void PrintTo(const ExistingCase& c, std::ostream* os) {
  *os << c.name;
}

class ExistingFile : public testing::TestWithParam<ExistingCase> {};

TEST_P(ExistingFile, IsTreatedAsTheKeySays) {
  Marking m;
  m.Mark(1, 2);
  m.machine.disk.AddFile("C:\\OLD.TXT", Bytes("old\r\n"));
  m.Save(Marking::Then(Marking::Name("C:\\OLD.TXT"), GetParam().keys));
  EXPECT_EQ(m.machine.disk.FileBytes("C:\\OLD.TXT"), Bytes(GetParam().expected));
  EXPECT_TRUE(m.EndQueued());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExistingFile,
    testing::Values(
        ExistingCase{"append", {0x1E61, key::Enter}, "old\r\n" + Lines(1, 2)},
        ExistingCase{"overwrite", {0x184F, key::Enter}, Lines(1, 2)},
        ExistingCase{"other_key_asks_again", {0x2D78, 0x1E41, key::Enter}, "old\r\n" + Lines(1, 2)},
        ExistingCase{"cancel", {key::Esc}, "old\r\n"},
        // N: the prompt again with the old name; Esc there saves nothing.
        ExistingCase{"new_name_then_cancel", {0x316E, key::Esc}, "old\r\n"}),
    [](const testing::TestParamInfo<ExistingCase>& param) {
      return std::string(param.param.name);
    });

// Overwrite writes the file in place from its start: what it held beyond the new text goes,
// and a full disk does not stop a text that fits where the old one was.
TEST(SaveDialog, OverwriteCutsTheFileWhereTheTextEnds) {
  Marking m;
  m.Mark(1, 2);
  m.machine.disk.AddFile("C:\\OLD.TXT", Bytes(std::string(500, 'o')));
  m.machine.disk.diskFree = 0;
  m.Save(Marking::Then(Marking::Name("C:\\OLD.TXT"), {0x184F, key::Enter}));
  EXPECT_EQ(m.machine.disk.FileBytes("C:\\OLD.TXT"), Bytes(Lines(1, 2)));
  EXPECT_EQ(m.machine.disk.diskFree, 500 - Lines(1, 2).size()) << "the rest was given back";
}

TEST(SaveDialog, NewFileGoesBackToThePromptWithTheOldName) {
  Marking m;
  m.Mark(1, 1);
  m.machine.disk.AddFile("C:\\OLD.TXT", Bytes("old\r\n"));
  m.Save(Marking::Then(Marking::Name("C:\\OLD.TXT"),
                       {0x316E, key::Home, 0x1E41, key::Enter, key::Esc}));
  EXPECT_EQ(m.machine.disk.FileBytes("C:\\OLD.TXT"), Bytes("old\r\n"));
  EXPECT_EQ(m.DialogRow(3), "Status: Error While Saving Text!")
      << "the name was edited from the old one: A:\\OLD.TXT cannot be made";
}

TEST(SaveDialog, DevicesAndTheDefaultPrinter) {
  {
    Marking m;
    m.engine.settings.printerPort = 2;
    m.Mark(0, 1);
    m.Save({key::Enter, key::Enter});
    EXPECT_EQ(m.machine.disk.DeviceOutput("LPT2"), Bytes(Lines(0, 1))) << "the default is LPT2";
  }
  {
    Marking m;
    m.Mark(0, 0);
    m.Save(Marking::Then(Marking::Name("lpt2"), {key::Enter}));
    EXPECT_EQ(m.machine.disk.DeviceOutput("LPT2"), Bytes(Lines(0, 0))) << "lpt2 is the device";
  }
  {
    Marking m;
    m.Mark(0, 0);
    m.Save(Marking::Then(Marking::Name("C:\\LPT2"), {key::Enter}));
    EXPECT_EQ(m.machine.disk.FileBytes("C:\\LPT2"), Bytes(Lines(0, 0))) << "a path names a file";
    EXPECT_TRUE(m.machine.disk.DeviceOutput("LPT2").empty());
  }
  EXPECT_TRUE(IsDeviceName("com3"));
  EXPECT_FALSE(IsDeviceName("COM4"));
  EXPECT_FALSE(IsDeviceName("LPT"));
}

TEST(SaveDialog, AnErrorOffersRetryAndCancel) {
  Marking m;
  m.Mark(0, 0);
  m.Save(Marking::Then(Marking::Name("C:\\NODIR\\X.TXT"), {0x2D78, 0x1372, key::Esc}));
  EXPECT_EQ(m.DialogRow(3), "Status: Error While Saving Text!");
  EXPECT_EQ(RowText(m.machine, m.engine.window.windowTop + 8, 25, 31),
            "[R = Retry]      [ESC = Cancel]");
  EXPECT_EQ(m.machine.keyboard.scriptPosition, m.machine.keyboard.script.size())
      << "x was ignored, r tried again, Esc ended";
  EXPECT_TRUE(m.EndQueued());
}

TEST(SaveDialog, AFailingDeviceIsAnErrorNotFinished) {
  Marking m;
  m.machine.disk.offlineDevices.insert("PRN");
  m.Mark(0, 3);
  m.Save({key::Enter, 0x2D78, key::Esc});  // x is no answer to the error
  EXPECT_EQ(m.DialogRow(3), "Status: Error While Saving Text!");
  EXPECT_TRUE(m.EndQueued());
}

TEST(SaveDialog, AFullDiskNeverDamagesWhatTheFileHeld) {
  Marking m;
  m.Mark(0, 50);
  m.machine.disk.AddFile("C:\\OLD.TXT", Bytes("old\r\n"));
  m.machine.disk.diskFree = 100;  // less than the 51 lines take
  m.Save(Marking::Then(Marking::Name("C:\\OLD.TXT"), {0x1E61, key::Esc}));
  EXPECT_EQ(m.DialogRow(3), "Status: Error While Saving Text!");
  EXPECT_EQ(m.machine.disk.FileBytes("C:\\OLD.TXT"), Bytes("old\r\n"));

  m.machine.disk.diskFree = 20;
  m.Keys({ReadKey(m.engine)});  // the queued Alt-P ends the mode
  m.Mark(0, 50);
  m.Save(Marking::Then(Marking::Name("C:\\NEW.TXT"), {key::Esc}));
  EXPECT_FALSE(m.machine.disk.Exists("C:\\NEW.TXT")) << "a file made for the text goes again";
}

TEST(SaveDialog, AFailedAppendKeepsAnEmptyFile) {
  Marking m;
  m.Mark(0, 50);
  m.machine.disk.AddFile("C:\\EMPTY.TXT", {});
  m.machine.disk.diskFree = 100;
  m.Save(Marking::Then(Marking::Name("C:\\EMPTY.TXT"), {0x1E61, key::Esc}));
  EXPECT_TRUE(m.machine.disk.Exists("C:\\EMPTY.TXT")) << "the file was there before";
  EXPECT_TRUE(m.machine.disk.FileBytes("C:\\EMPTY.TXT").empty());
}

TEST(SaveDialog, RetryAfterAFullDiskWritesTheTextOnce) {
  Marking m;
  m.Mark(0, 50);
  m.machine.disk.diskFree = 100;
  // R tries again; the disk is still full: Esc.
  m.Save(Marking::Then(Marking::Name("C:\\NEW.TXT"), {0x1372, key::Esc}));
  EXPECT_FALSE(m.machine.disk.Exists("C:\\NEW.TXT"));
  EXPECT_EQ(m.machine.disk.diskFree, 100U) << "nothing of the failed tries is left on the disk";
}

TEST(SaveDialog, EscWhileWritingStopsAndStillFinishes) {
  Marking m;
  m.Mark(0, 20);
  // Enter takes the default name, Esc arrives while the text is written; then any key.
  m.machine.keyboard.buffer.Put(key::Enter);
  m.machine.keyboard.buffer.Put(key::Esc);
  m.Save({key::Space});
  EXPECT_TRUE(m.machine.disk.DeviceOutput("PRN").empty()) << "stopped before the first byte";
  EXPECT_EQ(m.DialogRow(3), "Status: Finished!");
  EXPECT_TRUE(m.EndQueued());
}

// CLIP, in any case, is the terminal's clipboard: the marked lines go there as UTF-8, line
// feeds between them, and no file is made; a path that ends in CLIP is a file.
TEST(SaveDialog, ClipInAnyCaseGivesTheMarkedLinesToTheClipboard) {
  build::GuideBuilder guide;
  guide.Title("Clip").Menu("Topics").Item("Text", "text");
  guide.Long("text").Text("caf\x82 \xC9\xCD\xBB").RawText("^Bbold^B ^C41\xFF\x03x").Text("last");
  for (const char* name : {"CLIP", "clip", "Clip"}) {
    Marking m(25, guide);
    m.Mark(0, 1);
    m.Save(Marking::Then(Marking::Name(name), {key::Enter}));
    EXPECT_EQ(m.machine.video.clipboard,
              std::vector<std::string>{"caf\u00E9 \u2554\u2550\u2557\nbold A   x"})
        << name;
    EXPECT_EQ(m.DialogRow(3), "Status: Finished!") << name;
    EXPECT_FALSE(m.machine.disk.Exists(name)) << name;
    EXPECT_TRUE(m.EndQueued()) << name;
  }
  Marking m(25, guide);
  m.Mark(0, 0);
  m.Save(Marking::Then(Marking::Name("C:\\CLIP"), {key::Enter}));
  EXPECT_TRUE(m.machine.video.clipboard.empty());
  EXPECT_EQ(m.machine.disk.FileBytes("C:\\CLIP"), Bytes("caf\x82 \xC9\xCD\xBB\r\n"))
      << "a file in the platform's own text, the clipboard always in UTF-8";
  EXPECT_TRUE(IsClipboardName("cLiP"));
  EXPECT_FALSE(IsClipboardName("CLIPS"));
  EXPECT_FALSE(IsClipboardName("CLI"));
}

// Text up to the clipboard's limit is given whole; one byte more is the write error, Retry
// fails the same way, and nothing at all reaches the clipboard.
TEST(SaveDialog, AMarkLongerThanTheClipboardTakesIsAWriteErrorAndNothingIsSent) {
  // Lines of 52 bytes in UTF-8 (18 in the guide) and a line feed each but the last: 1,415 of
  // them fill the limit.
  const std::string line = std::string(17, '\xC9') + "x";
  static_assert(ClipboardLimit == 1415 * 53 - 1);
  for (const bool over : {false, true}) {
    build::GuideBuilder guide;
    guide.Title("Clip").Menu("Topics").Item("Text", "text");
    guide.Long("text");
    for (int i = 0; i < 1414; ++i)
      guide.Text(line);
    guide.Text(over ? line + "y" : line);
    Marking m(25, guide);
    m.Mark(0, 1414);
    if (!over) {
      m.Save(Marking::Then(Marking::Name("clip"), {key::Enter}));
      ASSERT_EQ(m.machine.video.clipboard.size(), 1U);
      EXPECT_EQ(m.machine.video.clipboard[0].size(), ClipboardLimit);
      continue;
    }
    m.Save(Marking::Then(Marking::Name("clip"), {0x1372, key::Esc}));
    EXPECT_EQ(m.DialogRow(3), "Status: Error While Saving Text!");
    EXPECT_EQ(m.machine.keyboard.scriptPosition, m.machine.keyboard.script.size())
        << "r tried again, Esc ended";
    EXPECT_TRUE(m.machine.video.clipboard.empty());
    EXPECT_TRUE(m.EndQueued());
  }
}

TEST(PlainText, DropsStylesAndExpandsCodesAndBlanks) {
  const std::string line = "^Bbold^B ^C41\xFF\x05x^^y^Aa1z^N";
  std::string out;
  AppendPlainLine(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size() + 1),
                  false, out);
  EXPECT_EQ(out, "bold A     x^yz\r\n");
}

// On Linux the text is what the screen shows, in UTF-8 with LF; on DOS the code page's bytes.
TEST(PlainText, IsUtf8WithLineFeedsOnLinuxAndTheCodePageOnDos) {
  const std::string line = "\x1B caf\x82 \xC9\xCD\xBB ^C01";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size() + 1);
  std::string linux;
  AppendPlainLine(bytes, LinuxTraits.utf8, linux);
  EXPECT_EQ(linux, "\u2190 caf\u00E9 \u2554\u2550\u2557 \u263A\n");
  std::string dos;
  AppendPlainLine(bytes, DosTraits.utf8, dos);
  EXPECT_EQ(dos, "\x1B caf\x82 \xC9\xCD\xBB \x01\r\n");
}

// The guide's own code page: its letters in UTF-8, the bytes as they are where no UTF-8 is
// written.
TEST(PlainText, IsTheGuidesCodePage) {
  const std::string line = "S\x9Bgesti \xC7";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size() + 1);
  struct Case {
    CodePage page;
    bool utf8;
    std::string_view saved;
  };
  for (const Case& c : {Case{CodePage::Cp865, true, "S\u00F8gesti \u255F\n"},
                        Case{CodePage::Cp850, true, "S\u00F8gesti \u00C3\n"},
                        Case{CodePage::Cp437, true, "S\u00A2gesti \u255F\n"},
                        Case{CodePage::Cp865, false, "S\x9Bgesti \xC7\r\n"}}) {
    std::string out;
    AppendPlainLine(bytes, c.utf8, out, c.page);
    EXPECT_EQ(out, c.saved) << CodePageNumber(c.page);
  }
}

}  // namespace
}  // namespace qx
