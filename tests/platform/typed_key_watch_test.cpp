// The watch over what the user types to a hosted application: the hot key is taken out, every
// other byte goes on at once and unchanged, pasted text is never a key.
#include "platform/posix/host/typed_key_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

constexpr std::uint8_t F1 = 0x3B;

bool TakesShiftF1(std::uint8_t makeCode, std::uint8_t shifts) {
  return makeCode == F1 && (shifts & 0x0F) == 0x02;
}

struct WatchCase {
  const char* name;
  std::string typed;
  std::string forward;
  bool taken;
  std::string rest;
};

TEST(TypedKeyWatch, TakesTheHotKeyAndPassesEverythingElse) {
  const WatchCase cases[] = {
      {"text", "ls -la\r", "ls -la\r", false, ""},
      {"other keys", "\x1b[A\x1bOP\x1b[1;5P\x1b[15~", "\x1b[A\x1bOP\x1b[1;5P\x1b[15~", false, ""},
      {"the hot key", "ab\x1b[1;2Pcd", "ab", true, "cd"},
      {"a lone Esc", "\x1b", "\x1b", false, ""},
      {"UTF-8", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", false, ""},
      {"pasted", "\x1b[200~x\x1b[1;2Py\x1b[201~", "\x1b[200~x\x1b[1;2Py\x1b[201~", false, ""},
      {"after a paste", "\x1b[200~x\x1b[201~\x1b[1;2P", "\x1b[200~x\x1b[201~", true, ""},
  };
  for (const WatchCase& c : cases) {
    TypedKeyWatch watch;
    const TypedKeyWatch::Result result = watch.Feed(c.typed, 0, TakesShiftF1);
    EXPECT_EQ(result.forward, c.forward) << c.name;
    EXPECT_EQ(result.taken, c.taken) << c.name;
    EXPECT_EQ(result.rest, c.rest) << c.name;
    EXPECT_EQ(watch.Deadline(), 0U) << c.name << ": nothing held";
  }
}

// Mouse reports go on to an application that asked for them in their form; those it did not
// ask for (the pop-up's own, still on their way when it ended) are dropped whole, even cut.
TEST(TypedKeyWatch, PassesOnlyTheMouseReportsTheApplicationAskedFor) {
  constexpr std::uint16_t Plain = 0x01;         // 1000
  constexpr std::uint16_t Sgr = 0x01 | 0x10;    // 1000 and 1006
  constexpr std::uint16_t Urxvt = 0x04 | 0x20;  // 1003 and 1015
  struct Case {
    const char* name;
    std::uint16_t modes;
    std::string typed;
    std::string forward;
  };
  const Case cases[] = {
      {"no mouse: an sgr report is dropped", 0, "a\x1b[<35;3;4Mb", "ab"},
      {"no mouse: an x10 report is dropped", 0, "a\x1b[M !!b", "ab"},
      {"plain tracking gets x10 reports", Plain, "\x1b[M !!", "\x1b[M !!"},
      {"plain tracking gets no sgr report", Plain, "\x1b[<0;3;4Mx\x1b[<0;3;4m", "x"},
      {"sgr tracking gets sgr reports", Sgr, "\x1b[<0;3;4M\x1b[<0;3;4m",
       "\x1b[<0;3;4M\x1b[<0;3;4m"},
      {"urxvt's form", Urxvt, "\x1b[67;3;4M", "\x1b[67;3;4M"},
      {"keys go on as ever", 0, "\x1b[A\x1b[1;5P", "\x1b[A\x1b[1;5P"},
  };
  for (const Case& c : cases) {
    TypedKeyWatch watch;
    watch.SetApplicationMouse(c.modes);
    EXPECT_EQ(watch.Feed(c.typed, 0, TakesShiftF1).forward, c.forward) << c.name;
  }
  // A report cut short when the pop-up ended is held, then dropped when its time is up.
  TypedKeyWatch watch;
  EXPECT_EQ(watch.Feed("\x1b[<35;3", 0, TakesShiftF1).forward, "");
  EXPECT_EQ(watch.Expire(1000), "");
  EXPECT_EQ(watch.Feed("z", 1001, TakesShiftF1).forward, "z");
}

// The hot key as each family of terminal sends it, with the shift flags the kernel's port sees.
TEST(TypedKeyWatch, TakesTheHotKeyAsEveryFamilySendsIt) {
  struct Case {
    const char* name;
    KeypadFamily family;
    std::string typed;
    bool taken;
    std::uint8_t makeCode;
    std::uint8_t shifts;
  };
  const Case cases[] = {
      {"xterm's shift f1", KeypadFamily::Xterm, "\x1b[1;2P", true, F1, 0x02},
      {"rxvt's shift f1 is f11's bytes", KeypadFamily::Rxvt, "\x1b[23~", true, F1, 0x02},
      {"so is the linux console's", KeypadFamily::Linux, "\x1b[23~", true, F1, 0x02},
      {"xterm's f11 is f11", KeypadFamily::Xterm, "\x1b[23~", false, 0x57, 0},
      {"rxvt's shift f11 is no shift f1", KeypadFamily::Rxvt, "\x1b[23$", false, 0x57, 0x02},
      {"a grey key with the prefix's flags", KeypadFamily::Xterm, "\x1b[1;2H", true, 0x47, 0x03},
      {"rxvt's shift home", KeypadFamily::Rxvt, "\x1b[7$", true, 0x47, 0x03},
      {"rxvt's alt f2", KeypadFamily::Rxvt, "\x1b\x1b[12~", true, 0x3C, 0x08},
  };
  for (const Case& c : cases) {
    TypedKeyWatch watch(c.family);
    std::uint8_t seenMake = 0;
    std::uint8_t seenShifts = 0;
    const TypedKeyWatch::Result result =
        watch.Feed(c.typed, 0, [&](std::uint8_t makeCode, std::uint8_t shifts) {
          seenMake = makeCode;
          seenShifts = shifts;
          return c.taken;
        });
    EXPECT_EQ(seenMake, c.makeCode) << c.name;
    EXPECT_EQ(seenShifts, c.shifts) << c.name;
    EXPECT_EQ(result.taken, c.taken) << c.name;
    EXPECT_EQ(result.forward, c.taken ? "" : c.typed) << c.name;
    if (c.taken) {
      EXPECT_EQ(result.key.shifts, c.shifts) << c.name;
    }
  }
}

TEST(TypedKeyWatch, HoldsACutSequenceOnlyUntilItsTime) {
  TypedKeyWatch watch;
  TypedKeyWatch::Result first = watch.Feed("x\x1b[1;", 100, TakesShiftF1);
  EXPECT_EQ(first.forward, "x");
  EXPECT_NE(watch.Deadline(), 0U);
  const TypedKeyWatch::Result second = watch.Feed("2P", 105, TakesShiftF1);
  EXPECT_TRUE(second.taken) << "the rest came in time: the hot key";
  EXPECT_EQ(second.forward, "");

  TypedKeyWatch late;
  late.Feed("\x1b[1;", 100, TakesShiftF1);
  EXPECT_EQ(late.Expire(110), "") << "not yet";
  EXPECT_EQ(late.Expire(100 + KeyDecoder::DefaultEscapeTimeout), "\x1b[1;") << "goes on as typed";
  EXPECT_EQ(late.Deadline(), 0U);
  const TypedKeyWatch::Result after = late.Feed("2P", 200, TakesShiftF1);
  EXPECT_FALSE(after.taken);
  EXPECT_EQ(after.forward, "2P");
}

// The terminal's late answer to qx's own cursor question is taken out of what goes to the
// application, once; any other report is the application's own answer and goes on.
TEST(TypedKeyWatch, TakesOutOnlyTheAnswerToItsOwnCursorQuestion) {
  struct Case {
    const char* name;
    bool asked;
    std::vector<std::string> reads;  // one a millisecond from time 100
    std::string forward;
  };
  const Case cases[] = {
      {"the answer, then typing", true, {"\x1b[1;1Rls\r"}, "ls\r"},
      {"the answer in two reads", true, {"\x1b[1;", "1Rls"}, "ls"},
      {"typing, then the answer", true, {"ab", "\x1b[3;7R"}, "ab"},
      {"only one answer", true, {"\x1b[1;1R\x1b[5;1R"}, "\x1b[5;1R"},
      {"not asked: the application's answer", false, {"\x1b[1;1R"}, "\x1b[1;1R"},
  };
  for (const Case& c : cases) {
    TypedKeyWatch watch;
    if (c.asked) watch.ExpectCursorReport(100);
    std::string forward;
    std::uint64_t now = 100;
    for (const std::string& read : c.reads) {
      const TypedKeyWatch::Result result = watch.Feed(read, now++, TakesShiftF1);
      EXPECT_FALSE(result.taken) << c.name;
      forward += result.forward;
    }
    forward += watch.Expire(now + KeyDecoder::DefaultEscapeTimeout);
    EXPECT_EQ(forward, c.forward) << c.name;
  }
  TypedKeyWatch late;
  late.ExpectCursorReport(100);
  const std::uint64_t after = 100 + KeyDecoder::CursorReportWait + 1;
  EXPECT_EQ(late.Feed("\x1b[1;1R", after, TakesShiftF1).forward, "\x1b[1;1R")
      << "after the wait a report is the application's";
}

}  // namespace
}  // namespace qx
