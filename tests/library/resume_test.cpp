/*
 * Checks that a viewer reopened on a guide returns to the entry, line and screen it was left at,
 * and that it starts at the top when it cannot. The tests drive a simulated viewer by keys, store
 * the current place, then wipe the navigation state and start the viewer again on the same engine,
 * whose settings and disk carry over. Other tests alter the stored place or the guide file between
 * storing and restarting, and compare where the viewer opens. Stored lines count from 0.
 */
#include "library/resume.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/key_codes.h"
#include "tests/support/viewer_fixture.h"
#include "tools/place.h"

namespace qx {
namespace {

using build::GuideBuilder;

GuideBuilder Guide() {
  GuideBuilder guide;
  guide.Title("Resume").Menu("Topics").Item("Start", "top").Item("Other", "other");
  // The hex escape ends at the s, which is no hex digit, so the line holds the single byte 0x01
  // before "sub".
  guide.Short("top").Line("Intro", "intro").Line("Go \x01sub", "sub");
  guide.Long("intro").Text("intro text");
  guide.Short("other").Line("Nothing");
  guide.Short("sub").Line("first", "one").Line("second", "two");
  guide.Long("one").Text("one");
  guide.Long("two");
  for (int line = 1; line <= 60; ++line)
    guide.Text("line " + std::to_string(line));
  return guide;
}

struct Resumed : test::Viewer {
  Resumed() : Viewer(Guide()) {
    engine.settings.resume = true;
    InstallResumeHooks(engine);
  }
  // The viewer started again on the guide, as the next run starts it.
  void StartAgain() {
    // These three hold where the viewer stands. Without clearing them a restart could seem to
    // resume merely because the old position was still in memory.
    engine.navigation = Navigation{};
    engine.entry = Entry{};
    engine.entryWindow = EntryWindow{};
    StartViewer(engine);
  }
  // Three levels down by the keys: the starting entry's second line, the sub-entry's second,
  // then on in the long entry.
  void WalkDown() {
    Keys({key::Down, key::Enter, key::Down, key::Enter});
    for (int i = 0; i < 30; ++i)
      Keys({key::Down});
    Keys({key::Up, key::Up});
  }
  std::string Screen() const {
    std::string rows;
    // The four extra rows take in what surrounds the text, which starts at screen row 3.
    for (int row = 0; row < engine.window.textRows + 4; ++row)
      rows += Row(row) + "\n";
    return rows;
  }
};

TEST(Resume, TheScreenLeftIsWalkedToAgainWithTheWayBack) {
  Resumed v;
  v.WalkDown();
  ASSERT_EQ(v.engine.entry.entryOffset, v.At("two"));
  const std::string left = v.Screen();
  // A copy, since StartAgain replaces the engine's window.
  const EntryWindow bar = v.engine.entryWindow;
  RememberCurrentPlace(v.engine);
  const std::optional<GuidePlace> place = RecallPlace(v.engine, "C:\\NG\\TEST.NG");
  ASSERT_TRUE(place.has_value());
  // The menu and its item come first, then one part for each line chosen on the way down.
  EXPECT_EQ(place->parts, (std::vector<std::string>{"Topics", "Start", "Go sub", "second"}))
      << "control codes are no part of a part";
  EXPECT_EQ(place->line, 28);

  v.StartAgain();
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("two"));
  EXPECT_EQ(v.engine.entryWindow.currentLine, bar.currentLine);
  EXPECT_EQ(v.engine.entryWindow.barRow, bar.barRow);
  EXPECT_EQ(v.Screen(), left);
  // Going back out shows that the levels above were rebuilt too, each with its second line (index
  // 1) still selected.
  v.Keys({key::Esc});
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("sub"));
  EXPECT_EQ(v.engine.navigation.selectedLine, 1);
  v.Keys({key::Esc});
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("top"));
  EXPECT_EQ(v.engine.navigation.selectedLine, 1);
}

// The parts are written in the guide's code page, as --find writes them and --goto resolves
// them: 0x9B is o with a stroke in 865 (a cent sign in 437).
TEST(Resume, ThePlaceIsWrittenInTheGuidesCodePageThatGotoResolves) {
  GuideBuilder guide;
  guide.Title("Danish").Menu("Kommandoer").Item("S\x9Bgesti", "top");
  guide.Short("top").Line("APPEND   S\x9Bgesti", "append");
  guide.Long("append").Text("one").Text("two");
  test::Viewer v(guide);
  v.engine.settings.resume = true;
  v.engine.settings.codePage = CodePage::Cp865;
  InstallResumeHooks(v.engine);
  v.Keys({key::Enter, key::Down});
  ASSERT_EQ(v.engine.entry.entryOffset, v.At("append"));
  RememberCurrentPlace(v.engine);
  const std::optional<GuidePlace> place = RecallPlace(v.engine, "C:\\NG\\TEST.NG");
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->parts,
            (std::vector<std::string>{"Kommandoer", "S\u00F8gesti", "APPEND   S\u00F8gesti"}));
  const PlaceResolution found = ResolvePlace(v.engine, place->parts, place->line + 1);
  EXPECT_TRUE(found.found) << found.reason;
  EXPECT_EQ(found.entry, v.At("append"));
}

TEST(Resume, WithoutTheOptionTheGuideStartsAtItsStartAndNothingIsWritten) {
  Resumed v;
  v.WalkDown();
  RememberCurrentPlace(v.engine);
  v.engine.settings.resume = false;
  v.WalkDown();
  RememberCurrentPlace(v.engine);
  v.StartAgain();
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("top"));
  EXPECT_EQ(v.engine.entryWindow.currentLine, 0);
  v.engine.settings.resume = true;
  EXPECT_EQ(RecallPlace(v.engine, "C:\\NG\\TEST.NG")->line, 28) << "the first walk's place";
}

struct Hostile {
  const char* name;
  // The viewer is passed along so that a change can look up a real entry offset.
  std::function<void(GuidePlace&, const test::Viewer&)> change;
  const char* entry;  // where the viewer opens
  int line;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const Hostile& hostile, std::ostream* os) {
  *os << hostile.name;
}

class AKeptPlaceThatDoesNotFit : public testing::TestWithParam<Hostile> {};

// A record that fits the guide's stamp but not its entries: the walk is not taken (or ends
// within the entry), never read outside it.
TEST_P(AKeptPlaceThatDoesNotFit, OpensAtTheStartOrWithinTheEntry) {
  Resumed v;
  v.WalkDown();
  // Starting from a genuine capture keeps the rest of the record valid, so the outcome depends on
  // the changed fields alone.
  std::optional<GuidePlace> place = CaptureCurrentPlace(v.engine);
  ASSERT_TRUE(place.has_value());
  GetParam().change(*place, v);
  ASSERT_EQ(RememberPlace(v.engine, *place), DosError::None);
  v.StartAgain();
  EXPECT_EQ(v.engine.entry.entryOffset, v.At(GetParam().entry));
  EXPECT_EQ(v.engine.entryWindow.currentLine, GetParam().line);
  // Text row 0 is screen row 3. The bar must lie inside the text area even when the stored top
  // line made no sense.
  const int row = v.engine.entryWindow.barRow - 3;
  EXPECT_GE(row, 0);
  EXPECT_LT(row, v.engine.window.textRows);
}

INSTANTIATE_TEST_SUITE_P(
    Resume, AKeptPlaceThatDoesNotFit,
    testing::Values(
        Hostile{"MenuBeyondTheBar", [](GuidePlace& p, const auto&) { p.menu = 9; }, "top", 0},
        Hostile{"ItemBeyondTheMenu", [](GuidePlace& p, const auto&) { p.item = 7; }, "top", 0},
        Hostile{"LineBeyondTheEntry",
                [](GuidePlace& p, const auto&) {
                  // The first step is good and leads to "sub", but that entry has two lines, so
                  // step 40 fails. The viewer must open at "top", not halfway at "sub".
                  p.steps = {1, 40};
                },
                "top", 0},
        Hostile{"StepsThroughALongEntry",
                [](GuidePlace& p, const auto&) {
                  // Step 0 leads from "top" to the long entry "intro", which has no lines leading
                  // further, so the remaining steps cannot be taken.
                  p.steps = {0, 0, 0};
                },
                "top", 0},
        Hostile{"AnotherEntryReached",
                [](GuidePlace& p, const auto& v) { p.entryOffset = v.At("one"); }, "top", 0},
        Hostile{"LineBeyondTheLongEntry", [](GuidePlace& p, const auto&) { p.line = 65535; }, "two",
                59},
        Hostile{"TopBelowTheLine",
                [](GuidePlace& p, const auto&) {
                  p.topLine = 65535;
                  p.line = 3;
                },
                "two", 3}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Resume, AGuideChangedSinceOpensAtItsStart) {
  Resumed v;
  v.WalkDown();
  RememberCurrentPlace(v.engine);
  auto bytes = v.machine.disk.FileBytes("C:\\NG\\TEST.NG");
  // A byte added at the end moves no entry, so the stored walk would still fit. Opening at "top"
  // therefore shows that the change to the file itself was noticed.
  bytes.push_back(0);
  v.machine.disk.AddFile("C:\\NG\\TEST.NG", bytes, {0x5A21, 0x6000});
  v.StartAgain();
  EXPECT_EQ(v.engine.entry.entryOffset, v.At("top"));
}

}  // namespace
}  // namespace qx
