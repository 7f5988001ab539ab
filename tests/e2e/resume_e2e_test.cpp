// --resume in a real terminal on a real guide: the screen left with F10 comes back on the next
// start, with the way back as walked; a guide changed since opens at its start; --history
// prints the place as --goto takes it; the resident copy reopens the place on its pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

constexpr const char* GuideName = "sbguide.ng";
// The window's first row of text, below its title, menu bar and rule.
constexpr int FirstTextRow = 3;
// Three levels down: a menu item's short entry, a short entry under it, a long entry.
const std::vector<std::string> FirstLevel{"Down", "Enter"};
const std::vector<std::string> SecondLevel{"Down", "Down", "Enter"};
const std::vector<std::string> LinesOn{"Down", "Down", "Down"};

struct Resume : test::TerminalRun {
  Resume() : TerminalRun(Options{80, 25, {"SHELL=/bin/bash"}}) {
    fs::copy_file(fs::path(QX_REAL_GUIDES) / GuideName, Guide());
  }
  fs::path Guide() const { return Directory() / GuideName; }
  std::string Viewer(const std::string& options) {
    return std::string(QX_BINARY) + " -N " + options + " -F " + Guide().string();
  }
  // The rows of the viewer's window, from its top border to its bottom one.
  std::string Window() {
    std::string rows;
    for (const std::string& row : test::ScreenLines(terminal.Capture())) {
      rows += row + "\n";
      if (row.starts_with("\u255A")) break;
    }
    return rows;
  }
  // The position indicator "line/lines" in the bottom border; empty without one.
  std::string Position() {
    const std::string window = Window();
    const std::size_t bottom = window.rfind("\u255A");
    if (bottom == std::string::npos) return {};
    const std::string row = window.substr(bottom);
    const std::size_t slash = row.rfind('/');
    if (slash == std::string::npos) return {};
    const std::size_t start = row.find_last_not_of("0123456789", slash - 1) + 1;
    const std::size_t end = std::min(row.find_first_not_of("0123456789", slash + 1), row.size());
    return row.substr(start, end - start);
  }
  // The text of a row of the window, between its borders (or the light bar's marker).
  std::string RowText(int row) {
    std::string text = Row(row);
    for (const std::string& first : {std::string("\u2551"), std::string("\u25BA")}) {
      if (text.starts_with(first)) text.erase(0, first.size());
    }
    text = text.substr(0, text.rfind("\u2551"));
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
  }
  // The text under the light bar of an entry whose first line is in the first row.
  std::string BarText() { return RowText(FirstTextRow + LineShown() - 1); }
  int LineShown() { return std::atoi(Position().c_str()); }
  bool Shows(const std::string& position) {
    return terminal.WaitUntil([&](const std::string&) { return Position() == position; });
  }
  // Opens the guide, goes three levels down and a few lines on; the texts followed on the
  // way (the place's parts after the menu and item), the window then.
  std::vector<std::string> WalkDown() {
    std::vector<std::string> followed;
    EXPECT_TRUE(terminal.WaitFor("F10 Exit")) << terminal.Capture();
    EXPECT_TRUE(Shows("1/16")) << terminal.Capture();
    Keys({FirstLevel.front()});
    EXPECT_TRUE(Shows("2/16")) << terminal.Capture();
    followed.push_back(BarText());
    Keys({FirstLevel.back()});
    EXPECT_TRUE(Shows("1/9")) << terminal.Capture();
    Keys({SecondLevel[0], SecondLevel[1]});
    EXPECT_TRUE(Shows("3/9")) << terminal.Capture();
    followed.push_back(BarText());
    Keys({SecondLevel.back()});
    EXPECT_TRUE(Shows("1/33")) << terminal.Capture();
    Keys(LinesOn);
    EXPECT_TRUE(Shows("4/33")) << terminal.Capture();
    return followed;
  }
  void Leave() {
    Keys({"F10"});
    EXPECT_TRUE(Exited()) << terminal.Capture() << StandardError();
    Type("clear");
    EXPECT_TRUE(terminal.WaitUntil(
        [](const std::string& screen) { return screen.find("EXIT=") == std::string::npos; }));
  }
  fs::path PlacesFile() const { return Settings() / "QX.PLC"; }
};

TEST(ResumeInATerminal, TheScreenLeftComesBackWithTheWayBackAsWalked) {
  Resume qx;
  qx.Type("clear");
  qx.Run(qx.Viewer("--resume"));
  qx.WalkDown();
  const std::string left = qx.Window();
  qx.Leave();
  ASSERT_TRUE(fs::exists(qx.PlacesFile()));

  qx.Run(qx.Viewer("--resume"));
  ASSERT_TRUE(qx.Shows("4/33")) << qx.terminal.Capture();
  EXPECT_EQ(qx.Window(), left);
  // Esc goes back the way the user walked: the short entry with the line followed, then the
  // menu item's entry with its own.
  qx.Keys({"Escape"});
  EXPECT_TRUE(qx.Shows("3/9")) << qx.terminal.Capture();
  qx.Keys({"Escape"});
  EXPECT_TRUE(qx.Shows("2/16")) << qx.terminal.Capture();
  qx.Leave();
}

TEST(ResumeInATerminal, WithoutTheOptionNothingIsKeptOrReopened) {
  Resume qx;
  qx.Run(qx.Viewer(""));
  qx.WalkDown();
  qx.Leave();
  EXPECT_FALSE(fs::exists(qx.PlacesFile())) << "no file written without --resume";

  qx.Run(qx.Viewer("--resume"));
  qx.WalkDown();
  qx.Leave();
  qx.Run(qx.Viewer(""));
  EXPECT_TRUE(qx.terminal.WaitFor("F10 Exit"));
  EXPECT_TRUE(qx.Shows("1/16")) << qx.terminal.Capture();
  qx.Leave();
}

struct Change {
  const char* name;
  const char* command;  // GUIDE: the guide's path
};

void PrintTo(const Change& change, std::ostream* os) {
  *os << change.name;
}

class AChangedGuide : public testing::TestWithParam<Change> {};

TEST_P(AChangedGuide, OpensAtItsStart) {
  Resume qx;
  qx.Run(qx.Viewer("--resume"));
  qx.WalkDown();
  qx.Leave();
  std::string command = GetParam().command;
  for (std::size_t at = command.find("GUIDE"); at != std::string::npos; at = command.find("GUIDE"))
    command.replace(at, 5, qx.Guide().string());
  qx.Run(command);
  ASSERT_TRUE(qx.Exited()) << qx.terminal.Capture();
  qx.Run(qx.Viewer("--resume"));
  ASSERT_TRUE(qx.terminal.WaitFor("F10 Exit"));
  EXPECT_TRUE(qx.Shows("1/16")) << qx.terminal.Capture();
  qx.Leave();
}

INSTANTIATE_TEST_SUITE_P(Resume, AChangedGuide,
                         // The size alone: the time is put back as it was.
                         testing::Values(Change{"ItsTime", "touch -d '2001-02-03 04:05:06' GUIDE"},
                                         Change{"ItsSize",
                                                "cp -p GUIDE GUIDE.was && printf x >> GUIDE && "
                                                "touch -r GUIDE.was GUIDE"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(ResumeInATerminal, HistoryPrintsThePlaceWithItsGuide) {
  Resume qx;
  qx.Run(qx.Viewer("--resume"));
  const std::vector<std::string> followed = qx.WalkDown();
  qx.Keys({"Up"});  // the light bar on the entry's third line
  ASSERT_TRUE(qx.Shows("3/33")) << qx.terminal.Capture();
  qx.Leave();
  const fs::path printed = qx.Directory() / "history.txt";
  qx.Run(std::string(QX_BINARY) + " --history > " + printed.string());
  ASSERT_TRUE(qx.Exited()) << qx.terminal.Capture() << qx.StandardError();
  ASSERT_EQ(followed.size(), 2U);
  // The menu and its item, as the title shows them, then the two lines followed.
  const std::string expected = qx.Guide().string() + ":Functions > CM/S Interface > " +
                               followed[0] + " > " + followed[1] + ":3\n";
  EXPECT_EQ(test::FileContents(printed), expected);

  // The line printed, given to --goto as it is, opens the guide there.
  qx.Type("clear");
  qx.Run(qx.Viewer("--goto \"$(head -n 1 " + printed.string() + ")\""));
  ASSERT_TRUE(qx.terminal.WaitFor("F10 Exit")) << qx.terminal.Capture() << qx.StandardError();
  EXPECT_TRUE(qx.Shows("3/33")) << qx.terminal.Capture();
  qx.Keys({"Escape"});
  EXPECT_TRUE(qx.Shows("3/9")) << qx.terminal.Capture();
}

TEST(ResumeInATerminal, TheResidentCopyReopensThePlaceOnItsPopUp) {
  Resume qx;
  qx.Run(qx.Viewer("--resume"));
  qx.WalkDown();
  const std::string bar = qx.BarText();
  qx.Leave();
  qx.StartResident(std::string(QX_BINARY) + " --resume -F " + qx.Guide().string());
  qx.Keys({"S-F1"});
  ASSERT_TRUE(qx.terminal.WaitFor("F10 Exit")) << qx.terminal.Capture();
  EXPECT_TRUE(qx.Shows("4/33")) << qx.terminal.Capture();
  EXPECT_EQ(qx.BarText(), bar);
  // The copy keeps the place it is left at, for the next viewer.
  qx.Keys({"Escape"});
  ASSERT_TRUE(qx.Shows("3/9")) << qx.terminal.Capture();
  qx.Keys({"F10"});
  ASSERT_TRUE(qx.terminal.WaitForGone("F10 Exit")) << qx.terminal.Capture();
  qx.Run(qx.Viewer("--resume -S"));
  ASSERT_TRUE(qx.terminal.WaitFor("F10 Exit")) << qx.terminal.Capture();
  EXPECT_TRUE(qx.Shows("3/9")) << qx.terminal.Capture();
}

}  // namespace
}  // namespace qx
