// The help-file list in a real terminal: the first start builds it on the console, F2 shows
// it sorted by title, the chosen file is loaded and is the one the next start opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using test::TmuxSession;

// A run whose guides are three real ones, in a directory named by QXFILES.
struct GuideRun : test::TerminalRun {
  fs::path guides = Directory() / "guides";
  GuideRun() {
    fs::create_directories(guides);
    const fs::path real = QX_REAL_GUIDES;
    fs::copy_file(real / "perl.ng", guides / "perl.ng");
    fs::copy_file(real / "areacode.ng", guides / "AREACODE.NG");
    // A name longer than 8.3: the list holds an alias of it.
    fs::copy_file(real / "sbguide.ng", guides / "sound-blaster-reference.ng");
  }
  void StartQx() { Run("clear; QXFILES=" + guides.string() + " " + QX_BINARY + " -N"); }
};

TEST(LibraryInATerminal, BuildsListsChoosesAndRemembers) {
  GuideRun run;
  TmuxSession& terminal = run.terminal;
  run.StartQx();
  // The first entry of the new list is the default: the guide with the long file name.
  ASSERT_TRUE(terminal.WaitFor("AdLib and Sound Blaster")) << terminal.Capture();
  ASSERT_TRUE(terminal.WaitFor("F10 Exit"));
  terminal.SendKeys({"F2"});
  ASSERT_TRUE(terminal.WaitFor(" File Selection ")) << terminal.Capture();
  ASSERT_TRUE(terminal.WaitFor("1/4")) << terminal.Capture();
  const std::string list = terminal.Capture();
  const auto at = [&](const char* title) { return list.find(title); };
  EXPECT_LT(at("\u221A AdLib and Sound Blaster"), at("  Area Codes")) << list;
  EXPECT_LT(at("  Area Codes"), at("  PERL 4.0 Reference Guide")) << list;
  EXPECT_LT(at("  PERL 4.0 Reference Guide"), at("  Quexa Guide")) << list;
  EXPECT_NE(at("[ALT R = Rescan File List]"), std::string::npos);
  terminal.SendKeys({"P"});
  ASSERT_TRUE(terminal.WaitFor("3/4")) << terminal.Capture();
  terminal.SendKeys({"Enter"});
  ASSERT_TRUE(terminal.WaitForGone(" File Selection ")) << terminal.Capture();
  ASSERT_TRUE(terminal.WaitFor("PERL 4.0 Reference Guide \u00BB")) << terminal.Capture();
  terminal.SendKeys({"F10"});
  ASSERT_TRUE(terminal.WaitFor("EXIT=0")) << terminal.Capture();
  // The build's progress stays in the terminal after the run.
  const std::string console = terminal.Capture();
  EXPECT_NE(console.find("Rebuilding Help File List."), std::string::npos) << console;
  EXPECT_NE(console.find("Locating Help Files:4"), std::string::npos) << console;
  EXPECT_NE(console.find("Sorting Files:4"), std::string::npos) << console;
  EXPECT_EQ(fs::status(run.Settings() / "QX.HF").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  run.StartQx();
  ASSERT_TRUE(terminal.WaitFor("PERL 4.0 Reference Guide \u00BB")) << terminal.Capture();
  terminal.SendKeys({"F10"});
  ASSERT_TRUE(terminal.WaitFor("EXIT=0")) << terminal.Capture();
  EXPECT_EQ(terminal.Capture().find("Rebuilding"), std::string::npos) << "the list was reused";
}

TEST(LibraryInATerminal, RescanShowsANewGuide) {
  GuideRun run;
  TmuxSession& terminal = run.terminal;
  run.StartQx();
  ASSERT_TRUE(terminal.WaitFor("F10 Exit")) << terminal.Capture();
  fs::copy_file(fs::path(QX_REAL_GUIDES) / "dos-dk.ng", run.guides / "dosdk.ng");
  terminal.SendKeys({"F2"});
  ASSERT_TRUE(terminal.WaitFor("1/4")) << "the list is the cached one";
  terminal.SendKeys({"M-r"});
  ASSERT_TRUE(terminal.WaitFor("1/5")) << terminal.Capture();
  EXPECT_NE(terminal.Capture().find("DOS kommando database."), std::string::npos);
  terminal.SendKeys({"Escape"});
  ASSERT_TRUE(terminal.WaitForGone(" File Selection ")) << terminal.Capture();
  terminal.SendKeys({"F10"});
  EXPECT_TRUE(terminal.WaitFor("EXIT=0")) << terminal.Capture();
}

}  // namespace
}  // namespace qx
