// The help-file list in a real terminal: the first start builds it on the console, F2 shows
// it sorted by title, the chosen file is loaded and is the one the next start opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/tmux.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using test::TmuxSession;

struct GuideDirectories {
  fs::path root;
  GuideDirectories() {
    root = fs::path(testing::TempDir()) / ("qx-library-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(root / "settings");
    fs::create_directories(root / "guides");
    const fs::path real = QX_REAL_GUIDES;
    fs::copy_file(real / "perl.ng", root / "guides" / "perl.ng");
    fs::copy_file(real / "areacode.ng", root / "guides" / "AREACODE.NG");
    // A name longer than 8.3: the list holds an alias of it.
    fs::copy_file(real / "sbguide.ng", root / "guides" / "sound-blaster-reference.ng");
  }
  ~GuideDirectories() { fs::remove_all(root); }
  // qx -N with the list, the settings and the data directory all in the test's own place.
  std::string Command() const {
    const std::string settings = (root / "settings").string();
    return "clear; QXINI=" + settings + " XDG_DATA_HOME=" + settings +
           " QXFILES=" + (root / "guides").string() + " " + QX_BINARY + " -N; echo EXIT=$?";
  }
};

void StartQx(TmuxSession& terminal, const GuideDirectories& guides) {
  terminal.SendKeys({guides.Command()}, true);
  terminal.SendKeys({"Enter"});
}

TEST(LibraryInATerminal, BuildsListsChoosesAndRemembers) {
  GuideDirectories guides;
  TmuxSession terminal("sh", 80, 25);
  StartQx(terminal, guides);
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
  EXPECT_EQ(fs::status(guides.root / "settings" / "QX.HF").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  StartQx(terminal, guides);
  ASSERT_TRUE(terminal.WaitFor("PERL 4.0 Reference Guide \u00BB")) << terminal.Capture();
  terminal.SendKeys({"F10"});
  ASSERT_TRUE(terminal.WaitFor("EXIT=0")) << terminal.Capture();
  EXPECT_EQ(terminal.Capture().find("Rebuilding"), std::string::npos) << "the list was reused";
}

TEST(LibraryInATerminal, RescanShowsANewGuide) {
  GuideDirectories guides;
  TmuxSession terminal("sh", 80, 25);
  StartQx(terminal, guides);
  ASSERT_TRUE(terminal.WaitFor("F10 Exit")) << terminal.Capture();
  fs::copy_file(fs::path(QX_REAL_GUIDES) / "dos-dk.ng", guides.root / "guides" / "dosdk.ng");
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
