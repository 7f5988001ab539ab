/*
 * Checks how a written place such as "Topics > Keys:4" is parsed, resolved to an entry and a walk,
 * and then taken in the viewer. The parsing tests need no guide; the resolver and viewer tests
 * share the one that Guide() builds, so entry labels and line indexes in the case tables refer to
 * it. Viewer tests compare a resolved walk with the same route typed by hand, on the way there and
 * on the way back with Esc. The last groups run places from real guides through the resolver and
 * check which file name a place may drop.
 */
#include "tools/place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "document/reader.h"
#include "platform/key_codes.h"
#include "tests/support/document_fixture.h"
#include "tests/support/record_walk.h"
#include "tests/support/viewer_fixture.h"
#include "tools/goto.h"
#include "tools/guide_walk.h"
#include "viewer/walk.h"

namespace qx {
namespace {

using build::GuideBuilder;
using build::Target;

// ---------------------------------------------------------------- the written form

struct ParseCase {
  const char* name;
  const char* text;
  // Empty when the place names no file.
  const char* file;
  std::vector<std::string> parts;
  // The number as written, counted from 1; 0 means that none was given.
  int line;
  const char* trailing;
};

const ParseCase ParseCases[] = {
    {"TwoParts", "Functions > chmod", "", {"Functions", "chmod"}, 0, ""},
    {"WithLine", "Functions > chmod:3", "", {"Functions", "chmod"}, 3, ""},
    {"MenuItself", "Functions:2", "", {"Functions"}, 2, ""},
    {"FindLine",
     "perl.ng:Functions > chmod:3: chmod LIST",
     "perl.ng",
     {"Functions", "chmod"},
     3,
     "chmod LIST"},
    {"FindLineWithPath",
     "tests/x.NG:A > B:12: text: 4: more",
     "tests/x.NG",
     {"A", "B"},
     12,
     "text: 4: more"},
    {"TextHoldsLineMarks", "a.ng:A > B:2: see x:5: y", "a.ng", {"A", "B"}, 2, "see x:5: y"},
    {"BlanksTrimmed", "  A  >  B c  :7", "", {"A", "B c"}, 7, ""},
    {"ColonNotDigits", "Ports > COM1:3F8", "", {"Ports", "COM1:3F8"}, 0, ""},
    {"TimeInName", "Times > 12:30", "", {"Times", "12"}, 30, ""},
    {"NoFileWithoutExtension", "Intro: start > x:4", "", {"Intro: start", "x"}, 4, ""},
    {"FileOnlyBeforeFirstPart", "A > b.ng:3", "", {"A", "b.ng"}, 3, ""},
    {"TooManyDigitsIsAName", "A > B:1234567", "", {"A", "B:1234567"}, 0, ""},
    {"Empty", "", "", {}, 0, ""},
    {"LineOnly", ":4", "", {}, 4, ""},
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.name;
}

class ParsePlaceTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsePlaceTest, SplitsFilePartsLineAndText) {
  const ParseCase& c = GetParam();
  const ParsedPlace parsed = ParsePlace(c.text);
  EXPECT_EQ(parsed.file, c.file);
  EXPECT_EQ(parsed.parts, c.parts);
  EXPECT_EQ(parsed.line, c.line);
  EXPECT_EQ(parsed.text, c.trailing);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParsePlaceTest, testing::ValuesIn(ParseCases),
                         [](const testing::TestParamInfo<ParseCase>& p) {
                           // GoogleTest wants test names that are unique and free of blanks and
                           // punctuation, so a new case needs such a name.
                           return std::string(p.param.name);
                         });

TEST(FormatPlace, JoinsThePartsAndTheLineAndParsesBack) {
  const std::vector<std::string> parts{"PERL", "Commands", "chmod   Change (file)"};
  EXPECT_EQ(FormatPlace(parts, 0), "PERL > Commands > chmod   Change (file)");
  EXPECT_EQ(FormatPlace(parts, 3), "PERL > Commands > chmod   Change (file):3");
  const ParsedPlace back = ParsePlace(FormatPlace(parts, 3));
  EXPECT_EQ(back.parts, parts);
  EXPECT_EQ(back.line, 3);
}

TEST(PlaceReadings, TheLongestPlaceComesFirst) {
  const std::vector<ParsedPlace> readings = PlaceReadings("T > 12:30:4: x:5");
  std::vector<std::string> places;
  for (const ParsedPlace& r : readings)
    places.push_back(FormatPlace(r.parts, r.line));
  EXPECT_EQ(places, (std::vector<std::string>{"T > 12:30:4: x:5", "T > 12:30:4: x:5", "T > 12:30:4",
                                              "T > 12:30"}));
  EXPECT_EQ(readings[1].line, 5);
  EXPECT_EQ(readings[2].text, "x:5");
}

TEST(PartText, DropsControlsAndStylesConvertsAndTrims) {
  // Bytes 0x82 and 0xE1 become é and ß in UTF-8, while 0x01 and 0x14 are dropped.
  EXPECT_EQ(PartText(CodePage::Cp437, "  Caf\x82\x01 \xE1\x14 "), "Caf\xC3\xA9 \xC3\x9F");
  // ^C41 stands for the character with hexadecimal code 41, which is "A".
  const std::string line = " ^Bbold^B and ^C41 ";
  EXPECT_EQ(PartText(CodePage::Cp437,
                     std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())),
            "bold and A");
}

TEST(PartText, ReadsTheBytesInTheGuidesCodePage) {
  struct Case {
    CodePage page;
    const char* shown;
  };
  // 0x9B is the cent sign of 437 and the o with a stroke of 865.
  for (const Case& c :
       {Case{CodePage::Cp437, "S\xC2\xA2gesti"}, Case{CodePage::Cp865, "S\xC3\xB8gesti"}})
    EXPECT_EQ(PartText(c.page, " S\x9Bgesti "), c.shown) << CodePageNumber(c.page);
}

// ---------------------------------------------------------------- the resolver

GuideBuilder Guide() {
  // The shared guide is full of near misses: "keys" is an entry label, a menu item and, in the
  // second menu, an item that leads to alpha; "Beta" appears twice, first without a target; "12"
  // and "12:30" differ by what could be a line number. "loop" links to itself, and alpha is
  // reachable from several parents. The case tables depend on the order of items and lines, so
  // insert nothing in the middle without adjusting them.
  GuideBuilder guide;
  guide.Title("Place Test");
  guide.Menu("Topics")
      .Item("Keys", "keys")
      .Item("Times", "times")
      .Item("Nowhere")
      .Item("Loop", "loop");
  guide.Menu("More").Item("Other", "other").Item("keys", "alpha");
  guide.Short("keys")
      .Line("Alpha", "alpha")
      .Line("Beta")  // leads nowhere
      .Line("Beta", "beta")
      .Line("chmod       Change permissions", "chmod")
      .Line("Deeper", "sub");
  guide.Short("times").Line("12:30", "alpha").Line("12", "beta");
  guide.Short("sub").Line("Deep", "deep").Line("Raw", Target::Raw(0x7FFFFFF0));
  guide.Short("loop").Line("Again", "loop").Line("Out", "alpha");
  guide.Short("other").Line("Alpha again", "alpha");
  guide.Long("alpha").Text("alpha one").Text("alpha two").Text("alpha three");
  // The dead related topic comes first, so "Deep" has index 1 and "Sub list" index 2.
  guide.Long("beta")
      .Text("beta text")
      .SeeAlso("Nowhere", build::Target::Raw(0x7FFFFFF0))
      .SeeAlso("Deep", "deep")
      .SeeAlso("Sub list", "sub");
  guide.Long("chmod").Text("chmod LIST");
  guide.Long("deep").Text("deep 1").Text("deep 2").SeeAlso("Beta", "beta");
  return guide;
}

// Turns line indexes into steps through short entries; a route through a related topic needs its
// steps written out.
std::vector<WalkStep> Lines(const std::vector<int>& lines) {
  std::vector<WalkStep> steps;
  for (const int line : lines)
    steps.push_back({StepKind::Line, line});
  return steps;
}

struct Resolver : test::DocumentMachine {
  // The menus are loaded before the first Resolve, because the parts of a place start from a menu
  // title.
  Resolver() : DocumentMachine(Guide()) { LoadMenus(engine); }
  PlaceResolution Resolve(std::string_view text) { return ResolvePlaceText(engine, text); }
};

struct ResolveCase {
  const char* name;
  const char* place;
  const char* entry;  // label reached; "" for a failure
  // Counted from 1, so "Topics" is 1 and "More" is 2; a guide without menus gives 0.
  int slot;
  // Counted from 0. When the place is a menu alone, its number lands here: "More:2" gives item 1.
  int item;
  // For each short entry passed through, the 0-based line that was followed.
  std::vector<int> lines;
  int line;  // 0-based line (or item of a pulled-down menu)
  bool pullDown;
  // The 0-based index of the part that did not match. A line number that is too high gives the
  // number of parts: "Topics > Keys > Alpha:4" has three parts and fails at 3, as alpha has three
  // lines.
  std::size_t failedPart;  // for failures
};

const ResolveCase ResolveCases[] = {
    {"Item", "Topics > Keys", "keys", 1, 0, {}, 0, false, 0},
    {"ItemLine", "Topics > Keys:4", "keys", 1, 0, {}, 3, false, 0},
    {"Long", "Topics > Keys > Alpha:3", "alpha", 1, 0, {0}, 2, false, 0},
    {"Deep", "Topics > Keys > Deeper > Deep:2", "deep", 1, 0, {4, 0}, 1, false, 0},
    {"FoldedAfterExact", "more > KEYS", "alpha", 2, 1, {}, 0, false, 0},
    {"ExactWinsOverFolded", "Topics > Keys > Deeper", "sub", 1, 0, {4}, 0, false, 0},
    {"LineLeadingNowhereSkipped", "Topics > Keys > Beta", "beta", 1, 0, {2}, 0, false, 0},
    {"FirstColumn", "Topics > Keys > chmod:1", "chmod", 1, 0, {3}, 0, false, 0},
    {"WholeLine",
     "Topics > Keys > chmod       Change permissions",
     "chmod",
     1,
     0,
     {3},
     0,
     false,
     0},
    {"ColonDigitsInAName", "Topics > Times > 12:30", "alpha", 1, 1, {0}, 0, false, 0},
    {"ColonDigitsAsLine", "Topics > Times > 12:1", "beta", 1, 1, {1}, 0, false, 0},
    {"FindLinePasted", "Topics > Keys > Alpha:2: alpha two", "alpha", 1, 0, {0}, 1, false, 0},
    {"Cycle",
     "Topics > Loop > Again > Again > Again > Out",
     "alpha",
     1,
     3,
     {0, 0, 0, 1},
     0,
     false,
     0},
    {"MenuPulledDown", "More:2", "other", 2, 1, {}, 0, true, 0},
    {"MenuWithoutItem", "More", "other", 2, 0, {}, 0, true, 0},
    {"NoMenu", "Nope > Keys", "", 0, 0, {}, 0, false, 0},
    {"NoItem", "Topics > Nope", "", 0, 0, {}, 0, false, 1},
    {"ItemLeadingNowhere", "Topics > Nowhere", "", 0, 0, {}, 0, false, 1},
    {"NoLine", "Topics > Keys > Deeper > Nope:1", "", 0, 0, {}, 0, false, 3},
    {"BadOffset", "Topics > Keys > Deeper > Raw", "", 0, 0, {}, 0, false, 3},
    {"PastALongEntry", "Topics > Keys > Alpha > alpha one", "", 0, 0, {}, 0, false, 3},
    {"LineBeyond", "Topics > Keys > Alpha:4", "", 0, 0, {}, 0, false, 3},
    {"ItemBeyond", "More:3", "", 0, 0, {}, 0, false, 1},
    {"NoParts", "", "", 0, 0, {}, 0, false, 0},
    {"NoRelatedTopic", "Topics > Keys > Beta > Nope", "", 0, 0, {}, 0, false, 3},
    {"RelatedTopicLeadingNowhere", "Topics > Keys > Beta > Nowhere", "", 0, 0, {}, 0, false, 3},
};

// After a long entry, a part is one of its Related Topics, as --find's walk names it.
TEST(ResolvePlace, APartAfterALongEntryIsARelatedTopic) {
  Resolver r;
  const PlaceResolution found = r.Resolve("Topics > Keys > Beta > Sub list > Deep:2");
  ASSERT_TRUE(found.found) << found.reason;
  EXPECT_EQ(found.entry, r.At("deep"));
  const std::vector<WalkStep> steps{
      {StepKind::Line, 2}, {StepKind::RelatedTopic, 2}, {StepKind::Line, 0}};
  EXPECT_EQ(found.walk.steps, steps);
  EXPECT_EQ(found.walk.line, 1);
}

void PrintTo(const ResolveCase& c, std::ostream* out) {
  *out << c.name;
}

class ResolvePlaceTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolvePlaceTest, FindsTheWalkOrTheFirstPartThatDidNotMatch) {
  const ResolveCase& c = GetParam();
  Resolver r;
  const PlaceResolution found = r.Resolve(c.place);
  // An empty label marks an expected failure; the walk is then left unchecked, and just the failed
  // part and a non-empty reason count.
  if (std::string_view(c.entry).empty()) {
    EXPECT_FALSE(found.found);
    EXPECT_EQ(found.failedPart, c.failedPart) << found.reason;
    EXPECT_FALSE(found.reason.empty());
    return;
  }
  ASSERT_TRUE(found.found) << found.reason;
  EXPECT_EQ(found.entry, r.At(c.entry));
  EXPECT_EQ(found.walk.slot, c.slot);
  EXPECT_EQ(found.walk.item, c.item);
  EXPECT_EQ(found.walk.steps, Lines(c.lines));
  EXPECT_EQ(found.walk.line, c.line);
  EXPECT_EQ(found.walk.pullDownOnly, c.pullDown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolvePlaceTest, testing::ValuesIn(ResolveCases),
                         [](const testing::TestParamInfo<ResolveCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(ResolvePlace, TheReasonNamesThePart) {
  Resolver r;
  EXPECT_NE(r.Resolve("Topics > Keys > Nope").reason.find("\"Nope\""), std::string::npos);
  EXPECT_NE(r.Resolve("Topics > Kees").reason.find("\"Kees\""), std::string::npos);
}

// Three inputs that could make matching costly: one very long part, thousands of steps round a
// loop, and thousands of line marks. The loop must still resolve, since passing an entry again is
// legal in a place.
TEST(ResolvePlace, AHugePartOrManyPartsEndWithoutHarm) {
  Resolver r;
  const std::string huge(200000, 'x');
  EXPECT_FALSE(r.Resolve("Topics > " + huge).found);
  std::string deep = "Topics > Loop";
  for (int i = 0; i < 3000; ++i)
    deep += " > Again";
  const PlaceResolution found = r.Resolve(deep + " > Out");
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.entry, r.At("alpha"));
  std::string marks = "Topics > Keys";
  for (int i = 0; i < 5000; ++i)
    marks += ":1:";
  EXPECT_LE(PlaceReadings(marks).size(), 18U) << "a bounded number of readings";
  // The reading that ends at the first mark has to be among the bounded number tried, because no
  // item is called "Keys:1:" and so on.
  EXPECT_TRUE(r.Resolve(marks).found) << "the first mark ends the place; the rest is its text";
}

// With no menu to name, the first part is already a line of the first entry: "Two:2" follows line
// index 1 and lands on the second line of "two". A bare ":2" means the first entry itself, which
// has two lines, so ":3" fails.
TEST(ResolvePlace, AGuideWithoutMenusStartsAtItsFirstEntry) {
  GuideBuilder guide;
  guide.Title("No Menus");
  guide.Short("first").Line("One", "one").Line("Two", "two");
  guide.Long("one").Text("one text");
  guide.Long("two").Text("two a").Text("two b");
  test::DocumentMachine m(guide);
  LoadMenus(m.engine);
  const PlaceResolution found = ResolvePlaceText(m.engine, "Two:2");
  ASSERT_TRUE(found.found) << found.reason;
  EXPECT_EQ(found.entry, m.At("two"));
  EXPECT_EQ(found.walk.slot, 0);
  EXPECT_EQ(found.walk.steps, Lines({1}));
  EXPECT_EQ(found.walk.line, 1);
  EXPECT_TRUE(ResolvePlaceText(m.engine, ":2").found);
  EXPECT_FALSE(ResolvePlaceText(m.engine, ":3").found);
}

// ---------------------------------------------------------------- the walk and the way back

struct Snapshot {
  // The viewer state that two routes must agree on; the defaulted comparison covers each field, so
  // a field added here is compared as well.
  std::uint32_t entry;
  ViewMode mode;
  int selected;
  int current;
  bool exited;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(const test::Viewer& v) {
  return {v.engine.entry.entryOffset, v.engine.entry.viewMode, v.engine.navigation.selectedLine,
          v.engine.entryWindow.currentLine, v.engine.viewer.exitRequested};
}

void PrintTo(const Snapshot& s, std::ostream* out) {
  *out << "entry " << s.entry << " mode " << static_cast<int>(s.mode) << " selected " << s.selected
       << " current " << s.current << (s.exited ? " exited" : "");
}

struct WalkCase {
  const char* name;
  const char* place;
  std::vector<KeyCode> keys;  // what a user types from the start to get there
};

// The keys must match the order of items and lines in Guide(). One Right opens "Topics" and two
// open "More". In "Loop", Up wraps from the first item to the last, index 3, which saves three
// Downs. The number of closing Downs is one less than the written line, as lines start at 1 and
// the selection at 0.
const WalkCase WalkCases[] = {
    {"DeepLongEntry",
     "Topics > Keys > Deeper > Deep:2",
     {key::Right, key::Enter, key::Down, key::Down, key::Down, key::Down, key::Enter, key::Enter,
      key::Down}},
    // A long entry reached from a short entry that is not its parent: the way back goes to
    // where it was reached from.
    {"LongEntryOfAnotherParent",
     "More > Other > Alpha again:3",
     {key::Right, key::Right, key::Enter, key::Enter, key::Down, key::Down}},
    {"ShortEntryLine",
     "Topics > Keys:4",
     {key::Right, key::Enter, key::Down, key::Down, key::Down}},
    {"Loop",
     "Topics > Loop > Again > Out",
     {key::Right, key::Up, key::Enter, key::Enter, key::Down, key::Enter}},
};

void PrintTo(const WalkCase& c, std::ostream* out) {
  *out << c.name;
}

class WalkTest : public testing::TestWithParam<WalkCase> {};

// Runs two viewers side by side, one driven by keys and one by TakeWalk. Equal screens on arrival
// are not enough: the walk must also leave the same way back, so both are compared again after
// each Esc.
TEST_P(WalkTest, EscGoesBackAsFromTheWalkByHand) {
  const WalkCase& c = GetParam();
  test::Viewer byHand(Guide());
  for (const KeyCode k : c.keys)
    byHand.Keys({k});
  // The place is found before the viewer starts, as qx does it.
  Resolver resolver;
  const PlaceResolution found = resolver.Resolve(c.place);
  ASSERT_TRUE(found.found) << found.reason;
  // The walk was resolved on another machine; it fits this one because both are built from the
  // same Guide().
  test::Viewer walked(Guide());
  TakeWalk(walked.engine, found.walk);
  ASSERT_EQ(Take(walked), Take(byHand));
  // The prompt is turned off in both viewers so that leaving needs no answer.
  byHand.engine.settings.exitPrompt = false;
  walked.engine.settings.exitPrompt = false;
  // Stops once the viewer driven by hand asks to exit; eight presses are the upper limit if it
  // does not.
  for (int step = 0; step < 8 && !byHand.engine.viewer.exitRequested; ++step) {
    byHand.Keys({key::Esc});
    walked.Keys({key::Esc});
    ASSERT_EQ(Take(walked), Take(byHand)) << "after Esc " << step + 1;
    EXPECT_EQ(walked.Row(0), byHand.Row(0));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkTest, testing::ValuesIn(WalkCases),
                         [](const testing::TestParamInfo<WalkCase>& p) {
                           return std::string(p.param.name);
                         });

// "Topics:4" means item index 3, "Loop". The pull-down stays open there without following the
// item, and Enter then does so.
TEST(Walk, AMenuPlaceLeavesThePullDownOpenAtTheItem) {
  Resolver resolver;
  const PlaceResolution found = resolver.Resolve("Topics:4");
  ASSERT_TRUE(found.found) << found.reason;
  test::Viewer v(Guide());
  TakeWalk(v.engine, found.walk);
  EXPECT_EQ(v.engine.menuBar.openSlot, 1);
  EXPECT_EQ(v.engine.menuBar.highlightedItem, 3);
  v.Keys({key::Enter});
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("loop"));
}

// ---------------------------------------------------------------- the real guides

// Every entry the walk of --find reaches, with the place it prints, is found again by the
// resolver: the same entry, or (for a name two lines share) the one the first line leads to.
class RealGuidePlaces : public testing::TestWithParam<std::string> {};

// Collects the places first and resolves them afterwards, since the file is opened again and its
// menus loaded between the two.
TEST_P(RealGuidePlaces, EveryPlaceTheWalkNamesResolves) {
  test::DocumentMachine machine(test::ReadAll(std::string(QX_REAL_GUIDES) + "/" + GetParam()));
  struct Named {
    std::string place;
    std::uint32_t offset;
    bool menu;
  };
  std::vector<Named> named;
  const WalkReport report = WalkGuide(machine.engine, "C:\\NG\\TEST.NG", [&](const WalkedEntry& e) {
    // The place asks for the entry's last line, the highest number the resolver must accept. An
    // empty entry asks for 1, because FormatPlace leaves out a line of 0.
    const int last = static_cast<int>(e.lines.size());
    named.push_back({FormatPlace(e.parts, std::max(last, 1)), e.offset, e.kind == EntryKind::Menu});
    return true;
  });
  ASSERT_TRUE(report.opened) << report.message;
  ASSERT_GT(named.size(), 1U);
  ASSERT_TRUE(OpenHelpFile(machine.engine, false));
  LoadMenus(machine.engine);
  std::set<std::string> earlier;
  std::size_t shared = 0;
  for (const Named& n : named) {
    const PlaceResolution found = ResolvePlaceText(machine.engine, n.place);
    EXPECT_TRUE(found.found) << n.place << ": " << found.reason;
    // Menus are left out because a menu place resolves to the entry of an item, not to the menu's
    // own record.
    if (found.found && !n.menu && found.entry != n.offset) {
      // Another entry is accepted only if the same text came earlier. The text includes the last
      // line's number, so such a pair also has the same line count.
      EXPECT_TRUE(earlier.contains(n.place)) << n.place;
      ++shared;
    }
    earlier.insert(n.place);
  }
  // Fewer than a tenth may be shared: of 100 places, at most 9.
  EXPECT_LT(shared * 10, named.size()) << "most places name their own entry";
}

INSTANTIATE_TEST_SUITE_P(Guides, RealGuidePlaces,
                         testing::Values("areacode.ng", "cl5ie101.ng", "dos-dk.ng", "perl.ng",
                                         "sbguide.ng"),
                         [](const testing::TestParamInfo<std::string>& p) {
                           std::string name = p.param.substr(0, p.param.find('.'));
                           // A dash is not allowed in a test name, so "dos-dk.ng" becomes "dosdk".
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

// ---------------------------------------------------------------- the guide of --goto

// With -F, a leading FILE: is dropped when it names that guide, and kept as a part otherwise.
TEST(ChooseGotoGuide, DropsTheFileOfTheGuideGiven) {
  struct Case {
    const char* place;
    const char* rest;
  };
  // The guide's bare name and a path with "./" in front both count as the guide given. "other.ng"
  // does not, and "Intro" is no file name, so those places come back unchanged.
  const Case cases[] = {
      {"guides/perl.ng:PERL > Commands:3: x", "PERL > Commands:3: x"},
      {"perl.ng:PERL > Commands:3: x", "PERL > Commands:3: x"},
      {"./guides/perl.ng:PERL:2: y", "PERL:2: y"},
      {"other.ng:PERL > Commands", "other.ng:PERL > Commands"},
      {"PERL > Commands:3", "PERL > Commands:3"},
      {"Intro: start > x", "Intro: start > x"},
  };
  for (const Case& c : cases) {
    // A new engine for each case keeps one case's settings from reaching the next; the help file
    // name must come out as it went in.
    SimPlatform machine;
    Engine engine(machine.platform());
    engine.settings.helpFileName = "guides/perl.ng";
    EXPECT_EQ(ChooseGotoGuide(engine, c.place, true, "guides/perl.ng"), c.rest) << c.place;
    EXPECT_EQ(engine.settings.helpFileName, "guides/perl.ng");
  }
}

}  // namespace
}  // namespace qx
