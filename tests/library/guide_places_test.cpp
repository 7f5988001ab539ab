/*
 * Tests the file that remembers where each guide was left: its position, the path of topics to it
 * and its code page. Places supplies a simulated disk and an engine; RememberPlace writes a
 * record, and RecallPlace, LoadPlaces and GuideCodePage read it back. The stamp of a guide, its
 * size and time, ties a record to the file it was made from. The damage tests feed broken text to
 * the reader and expect bad records to be dropped without losing the sound ones or blocking the
 * next write.
 */
#include "library/guide_places.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine.h"
#include "library/code_page_choice.h"
#include "platform/sim/sim_platform.h"

namespace qx {
namespace {

constexpr const char* PlacesPath = "C:\\QX\\QX.PLC";
constexpr DosDateTime GuideTime{0x5A21, 0x6000};

struct Places : testing::Test {
  SimPlatform machine;
  // The engine is built from the machine's platform, so machine has to be declared before it:
  // members are initialised in the order of declaration.
  Engine engine{machine.platform()};
  void SetUp() override {
    engine.directories.programDirectory = "C:\\QX\\";
    ReadSettingsEnvironment(engine);
    machine.disk.AddDirectory("C:\\GUIDES");
  }
  // The contents are plain filler, since these tests need only the file's size and time. Adding
  // the same path again replaces the file, which is how a guide is made to change.
  std::string AddGuide(int n, std::size_t size = 500) {
    const std::string path = "C:\\GUIDES\\G" + std::to_string(n) + ".NG";
    machine.disk.AddFile(path, std::vector<std::uint8_t>(size, 'x'), GuideTime);
    return path;
  }
  // Fills each field that the tests compare with a value of its own. The stamp is read from the
  // disk and used unchecked, so the guide must have been added first.
  GuidePlace PlaceOf(const std::string& path, std::uint16_t line = 7) {
    GuidePlace place;
    place.path = path;
    place.stamp = *ReadGuideStamp(engine, path);
    place.menu = 2;
    place.item = 3;
    place.steps = {4, 1};
    place.entryOffset = 4242;
    place.topLine = 2;
    place.line = line;
    place.parts = {"Functions", "Strings", "Search", "AT()"};
    return place;
  }
  std::string FileText() const {
    const auto bytes = machine.disk.FileBytes(PlacesPath);
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(Places, ARememberedPlaceIsRecalledWhole) {
  const std::string path = AddGuide(1);
  ASSERT_EQ(RememberPlace(engine, PlaceOf(path)), DosError::None);
  EXPECT_FALSE(machine.disk.Exists("C:\\QX\\QXPLC.TMP")) << "written through a new file";
  const std::optional<GuidePlace> place = RecallPlace(engine, path);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->menu, 2);
  EXPECT_EQ(place->item, 3);
  EXPECT_EQ(place->steps, (std::vector<std::uint16_t>{4, 1}));
  EXPECT_EQ(place->entryOffset, 4242U);
  EXPECT_EQ(place->topLine, 2);
  EXPECT_EQ(place->line, 7);
  EXPECT_EQ(place->codePage, DefaultCodePage);
  EXPECT_EQ(place->parts, PlaceOf(path).parts);
  EXPECT_EQ(place->stamp.size, 500U);
  EXPECT_EQ(place->stamp.modified, GuideTime);
  EXPECT_FALSE(RecallPlace(engine, AddGuide(2)).has_value()) << "a guide never left";
}

// The viewer and the shell commands ask the same: -CP given, else the page remembered, else 437.
TEST_F(Places, AGuidesCodePageIsTheOneGivenElseTheRememberedOneElse437) {
  const std::string path = AddGuide(1);
  EXPECT_EQ(GuideCodePage(engine, path, true), CodePage::Cp437);
  EXPECT_FALSE(machine.disk.Exists(PlacesPath)) << "nothing given, nothing written";
  ASSERT_EQ(RememberPlace(engine, PlaceOf(path)), DosError::None);
  engine.settings.codePage = CodePage::Cp865;
  engine.settings.codePageGiven = true;
  // The last argument says whether a given code page is to be kept. With false the answer is 865
  // while the record still says 437; with true the record is changed as well.
  EXPECT_EQ(GuideCodePage(engine, path, false), CodePage::Cp865);
  EXPECT_EQ(RememberedCodePage(engine, path), CodePage::Cp437) << "asked without keeping it";
  EXPECT_EQ(GuideCodePage(engine, path, true), CodePage::Cp865);
  EXPECT_EQ(RememberedCodePage(engine, path), CodePage::Cp865);
  EXPECT_EQ(RecallPlace(engine, path)->parts, PlaceOf(path).parts) << "the place is kept with it";
  // A file that does not open gets no record.
  EXPECT_EQ(GuideCodePage(engine, "C:\\GUIDES\\GONE.NG", true), CodePage::Cp865);
  EXPECT_FALSE(RecallPlace(engine, "C:\\GUIDES\\GONE.NG").has_value());
  // With no page given any more, the answer comes from the record: 865 for the first guide, and
  // 437 for a new guide that has none.
  engine.settings.codePage = CodePage::Cp437;
  engine.settings.codePageGiven = false;
  EXPECT_EQ(GuideCodePage(engine, path, true), CodePage::Cp865);
  EXPECT_EQ(GuideCodePage(engine, AddGuide(2), true), CodePage::Cp437);
}

TEST_F(Places, TheNewestHundredGuidesAreKeptNewestFirst) {
  // One more than the limit. G1 was left longest ago and falls out, so the list runs from G101
  // down to G2.
  for (int n = 1; n <= 101; ++n)
    ASSERT_EQ(RememberPlace(engine, PlaceOf(AddGuide(n))), DosError::None);
  const std::vector<GuidePlace> places = LoadPlaces(engine);
  ASSERT_EQ(places.size(), MaxRememberedGuides);
  EXPECT_EQ(places.front().path, "C:\\GUIDES\\G101.NG");
  EXPECT_EQ(places.back().path, "C:\\GUIDES\\G2.NG");
  EXPECT_FALSE(RecallPlace(engine, "C:\\GUIDES\\G1.NG").has_value()) << "the oldest is dropped";
  // A guide left again moves to the front, once.
  ASSERT_EQ(RememberPlace(engine, PlaceOf("C:\\GUIDES\\G50.NG", 9)), DosError::None);
  const std::vector<GuidePlace> again = LoadPlaces(engine);
  ASSERT_EQ(again.size(), MaxRememberedGuides);
  EXPECT_EQ(again.front().path, "C:\\GUIDES\\G50.NG");
  EXPECT_EQ(again.front().line, 9);
  EXPECT_EQ(std::count_if(again.begin(), again.end(),
                          [](const GuidePlace& p) { return p.path == "C:\\GUIDES\\G50.NG"; }),
            1);
}

struct Change {
  const char* name;
  std::size_t size;
  DosDateTime time;
};

void PrintTo(const Change& change, std::ostream* os) {
  *os << change.name;
}

class AChangedGuide : public Places, public testing::WithParamInterface<Change> {};

// A stored position means nothing in a file with other contents, so it is dropped, but the code
// page still suits the guide and is kept. The place returned carries the stamp of the file as it
// is now.
TEST_P(AChangedGuide, OpensAtItsStartAndKeepsItsCodePage) {
  const std::string path = AddGuide(1);
  GuidePlace place = PlaceOf(path);
  place.codePage = 865;
  ASSERT_EQ(RememberPlace(engine, place), DosError::None);
  machine.disk.AddFile(path, std::vector<std::uint8_t>(GetParam().size, 'x'), GetParam().time);
  const std::optional<GuidePlace> recalled = RecallPlace(engine, path);
  ASSERT_TRUE(recalled.has_value());
  EXPECT_FALSE(recalled->HasWalk());
  EXPECT_TRUE(recalled->steps.empty());
  EXPECT_TRUE(recalled->parts.empty());
  EXPECT_EQ(recalled->line, 0);
  EXPECT_EQ(recalled->codePage, 865);
  EXPECT_EQ(recalled->stamp.size, GetParam().size);
}

// Each case changes just one half of the stamp, so either difference has to be enough on its own.
INSTANTIATE_TEST_SUITE_P(Places, AChangedGuide,
                         testing::Values(Change{"OneByteLonger", 501, GuideTime},
                                         Change{"LaterTime", 500, DosDateTime{0x5A21, 0x6001}}),
                         [](const auto& c) { return std::string(c.param.name); });

struct Damage {
  const char* name;
  std::string text;
};

void PrintTo(const Damage& damage, std::ostream* os) {
  *os << damage.name;
}

class ADamagedFile : public Places, public testing::WithParamInterface<Damage> {};

// Nothing may be read from the damaged file, and it must not stand in the way: the next place
// remembered is written and is then the only one.
TEST_P(ADamagedFile, IsIgnoredAndReplacedWhenAPlaceIsRemembered) {
  machine.disk.AddFile(PlacesPath,
                       std::vector<std::uint8_t>(GetParam().text.begin(), GetParam().text.end()));
  EXPECT_TRUE(LoadPlaces(engine).empty());
  const std::string path = AddGuide(1);
  EXPECT_FALSE(RecallPlace(engine, path).has_value());
  ASSERT_EQ(RememberPlace(engine, PlaceOf(path)), DosError::None);
  const std::vector<GuidePlace> places = LoadPlaces(engine);
  ASSERT_EQ(places.size(), 1U);
  EXPECT_EQ(places[0].path, path);
}

std::string Binary() {
  std::string bytes;
  // As 37 is odd, the products run through all 256 byte values before they repeat. The text
  // therefore holds NUL, tab, line feed and bytes that are not valid UTF-8.
  for (int i = 0; i < 5000; ++i)
    bytes.push_back(static_cast<char>((i * 37) & 0xFF));
  return bytes;
}

// The numbers are size, date, time, code page, menu, item, entry offset, top line and line, then
// the count of steps and the steps. Here 23073 is 0x5A21, 24576 is 0x6000, and the 2 before "4 1"
// is the count. Path and parts follow, each after a tab.
const std::string Good = "500 23073 24576 437 2 3 4242 2 7 2 4 1\tC:\\GUIDES\\G1.NG\tA\tB\n";

// Each case breaks one rule of the format. RecordCutShort drops the last 5 bytes, both parts and
// the line feed, so the line never ends. HugeSize does not fit 64 bits. StepsMissing announces 3
// steps and gives 1, and MoreStepsThanHeld announces four thousand million, which must not be
// reserved unchecked. Parts with control characters are refused, whether as the single byte 0x1B
// or as U+009B in two bytes of UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Places, ADamagedFile,
    testing::Values(
        Damage{"Empty", ""}, Damage{"HeaderOnlyCut", "QXPLACES"},
        Damage{"OtherVersion", "QXPLACES 2\n" + Good},
        Damage{"RecordCutShort", "QXPLACES 1\n" + Good.substr(0, Good.size() - 5)},
        Damage{"HugeSize", "QXPLACES 1\n99999999999999999999 1 1 437 2 3 4242 2 7 0\tC:\\X.NG\n"},
        Damage{"MenuBeyondTheBar", "QXPLACES 1\n500 1 1 437 11 3 4242 2 7 0\tC:\\X.NG\n"},
        Damage{"MoreStepsThanHeld",
               "QXPLACES 1\n500 1 1 437 2 3 4242 2 7 4000000000 1\tC:\\X.NG\n"},
        Damage{"StepsMissing", "QXPLACES 1\n500 1 1 437 2 3 4242 2 7 3 1\tC:\\X.NG\n"},
        Damage{"SignedNumber", "QXPLACES 1\n-500 1 1 437 2 3 4242 2 7 0\tC:\\X.NG\n"},
        Damage{"NoPath", "QXPLACES 1\n500 1 1 437 2 3 4242 2 7 0\t\n"},
        Damage{"LineTooLong", "QXPLACES 1\n500 1 1 437 2 3 4242 2 7 0\tC:\\X.NG\t" +
                                  std::string(MaxPlaceLine, 'a') + "\n"},
        Damage{"EscapeInAPart",
               "QXPLACES 1\n500 1 1 437 2 3 4242 2 7 0\tC:\\X.NG\tA\x1B]52;c;eA==\x07\n"},
        Damage{"C1ControlInAPart",
               "QXPLACES 1\n500 1 1 437 2 3 4242 2 7 0\tC:\\X.NG\tA\xC2\x9B"
               "2J\n"},
        Damage{"MalformedUtf8InThePath", "QXPLACES 1\n500 1 1 437 2 3 4242 2 7 0\tC:\\X\x9B.NG\n"},
        Damage{"Binary", Binary()}, Damage{"BinaryAfterTheHeader", "QXPLACES 1\n" + Binary()}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Places, ADamagedRecordIsSkippedAndTheOthersRead) {
  // A record with a bad number comes first and empty lines last, so the reader has to carry on
  // after a bad line and ignore blank ones.
  const std::string text = "QXPLACES 1\n500 x\tC:\\A.NG\n" + Good + "\n\n";
  const std::vector<GuidePlace> places =
      ParsePlaces(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_EQ(places.size(), 1U);
  EXPECT_EQ(places[0].path, "C:\\GUIDES\\G1.NG");
  EXPECT_EQ(places[0].parts, (std::vector<std::string>{"A", "B"}));
}

TEST_F(Places, AFileFarLargerThanAnyListIsReadOnlyToItsBound) {
  std::string text = "QXPLACES 1\n";
  // Three times the bound makes certain that the file goes on after reading stops. The same record
  // repeated gives one place, because a path is kept once.
  while (text.size() < 3 * MaxPlacesFileSize)
    text += Good;
  machine.disk.AddFile(PlacesPath, std::vector<std::uint8_t>(text.begin(), text.end()));
  const std::vector<GuidePlace> places = LoadPlaces(engine);
  EXPECT_EQ(places.size(), 1U) << "one guide, however often it is listed";
}

TEST_F(Places, APathThatCannotBeReadBackIsNotWritten) {
  GuidePlace place = PlaceOf(AddGuide(1));
  // The tab separates the fields of a record, so this path would be read back as a shorter path
  // and a part. The stamp is that of a real file, which leaves the path as the only reason to
  // refuse.
  place.path = "C:\\GUIDES\\A\tB.NG";
  EXPECT_NE(RememberPlace(engine, place), DosError::None);
  EXPECT_FALSE(machine.disk.Exists(PlacesPath));
}

}  // namespace
}  // namespace qx
