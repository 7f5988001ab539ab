// A guide written in another code page than 437, in the real qx: its text shows, is saved and
// is remembered in the code page chosen for it, while the engine's frames stay frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

const std::string Guide = std::string(QX_REAL_GUIDES) + "/dos-dk.ng";
// Its Danish "søgesti" written on code page 865, where 437 has a cent sign.
constexpr std::string_view In865 = "APPEND           S\u00F8gesti for datafiler.";
constexpr std::string_view In437 = "APPEND           S\u00A2gesti for datafiler.";

void Open(test::TerminalRun& run, const std::string& options, std::string_view shown) {
  run.Run(std::string(QX_BINARY) + " -N " + options + " -F " + Guide);
  ASSERT_TRUE(run.terminal.WaitFor(std::string(shown)))
      << run.terminal.Capture() << run.StandardError();
}

void Leave(test::TerminalRun& run) {
  run.Keys({"F10"});
  ASSERT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

// The window's frame and its line under the menu bar as code page 437 draws them.
void ExpectFrames(test::TerminalRun& run) {
  EXPECT_TRUE(run.Row(0).starts_with("\u2554\u2550")) << run.terminal.Capture();
  EXPECT_TRUE(run.Row(1).starts_with("\u2551")) << run.terminal.Capture();
  EXPECT_TRUE(run.Row(2).starts_with("\u255F\u2500\u2500")) << run.terminal.Capture();
  EXPECT_NE(run.Row(2).find("\u2562"), std::string::npos) << run.terminal.Capture();
  EXPECT_TRUE(run.Row(11).starts_with("\u255A\u2550")) << run.terminal.Capture();
  EXPECT_NE(run.Row(11).find("\u255D"), std::string::npos) << run.terminal.Capture();
}

TEST(CodePageInATerminal, TheGuidesTextInItsCodePageIsSavedAndRemembered) {
  test::TerminalRun run(80, 25);
  Open(run, "", In437);
  Leave(run);

  Open(run, "-CP865", In865);
  EXPECT_EQ(run.terminal.Capture().find("\u00A2"), std::string::npos) << run.terminal.Capture();
  ExpectFrames(run);
  // Mark & Save of the line under the light bar (the third).
  run.Keys({"Down", "Down", "F8", "Enter"});
  ASSERT_TRUE(run.terminal.WaitFor(" Save Text To ")) << run.terminal.Capture();
  run.Keys({"DC", "DC", "DC"});
  run.terminal.SendKeys({"saved.txt"}, true);
  run.Keys({"Enter"});
  ASSERT_TRUE(run.terminal.WaitFor("Status: Finished!")) << run.terminal.Capture();
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone(" Save Text To ")) << run.terminal.Capture();
  Leave(run);
  const std::string saved = test::FileContents(run.Directory() / "saved.txt");
  EXPECT_NE(saved.find("S\u00F8gesti for datafiler."), std::string::npos) << saved;

  // Without the option the guide keeps the code page it was given.
  Open(run, "", In865);
  Leave(run);
  Open(run, "-CP437", In437);
  Leave(run);
}

// Code page 850 has letters on bytes that 437 draws frames with (0xC7, 0xB6 and the check mark
// 0xFB): the engine's frames, and a pull-down over the text, stay code page 437.
TEST(CodePageInATerminal, FramesStayFramesInCodePage850) {
  test::TerminalRun run(80, 25);
  Open(run, "-CP850", In865);
  ExpectFrames(run);
  run.Keys({"Right", "Down"});
  ASSERT_TRUE(run.terminal.WaitFor("\u221A DOS kommandoer")) << run.terminal.Capture();
  EXPECT_TRUE(run.Row(2).starts_with("\u255F\u2500")) << run.terminal.Capture();
  EXPECT_NE(run.Row(2).find("\u250C\u2500"), std::string::npos) << run.terminal.Capture();
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone("\u221A DOS kommandoer")) << run.terminal.Capture();
  EXPECT_NE(run.terminal.Capture().find(std::string(In865)), std::string::npos)
      << "the text under the pull-down comes back in its code page" << run.terminal.Capture();
  Leave(run);
}

// The text keeps its code page when what covered it is gone, when the window moves and when
// the terminal changes its size.
TEST(CodePageInATerminal, TheTextKeepsItsCodePageWhereverItIsDrawnAgain) {
  test::TerminalRun run(80, 25);
  Open(run, "-CP865", In865);
  const auto row = [&](int at) { return run.Row(at).find(std::string(In865)); };
  ASSERT_NE(row(5), std::string::npos) << run.terminal.Capture();
  run.Keys({"F2"});
  ASSERT_TRUE(run.terminal.WaitFor(" File Selection ")) << run.terminal.Capture();
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone(" File Selection ")) << run.terminal.Capture();
  EXPECT_NE(row(5), std::string::npos) << "after the file selection" << run.terminal.Capture();
  run.Keys({"S-Down", "S-Down"});
  EXPECT_TRUE(run.terminal.WaitUntil([&](const std::string&) {
    return row(7) != std::string::npos;
  })) << "the window moved down two rows"
      << run.terminal.Capture();
  run.terminal.Resize(100, 40);
  EXPECT_TRUE(run.terminal.WaitFor(std::string(In865))) << run.terminal.Capture();
  EXPECT_EQ(run.terminal.Capture().find("\u00A2"), std::string::npos) << run.terminal.Capture();
  Leave(run);
}

// The file selection shows the code page remembered for a guide at the end of its row.
TEST(CodePageInATerminal, TheFileSelectionShowsARememberedCodePage) {
  test::TerminalRun run(80, 25);
  const std::filesystem::path guides = run.Directory() / "guides";
  std::filesystem::create_directories(guides);
  std::filesystem::copy_file(Guide, guides / "dos-dk.ng");
  std::filesystem::copy_file(std::string(QX_REAL_GUIDES) + "/perl.ng", guides / "perl.ng");
  const std::string qx = "QXFILES=" + guides.string() + " " + QX_BINARY + " -N";
  // The first guide of the list by title opens, in the code page given.
  run.Run(qx + " -CP865");
  ASSERT_TRUE(run.terminal.WaitFor(std::string(In865))) << run.terminal.Capture();
  Leave(run);
  run.Run("clear; " + qx);
  ASSERT_TRUE(run.terminal.WaitFor(std::string(In865))) << run.terminal.Capture();
  run.Keys({"F2"});
  ASSERT_TRUE(run.terminal.WaitFor(" File Selection ")) << run.terminal.Capture();
  ASSERT_TRUE(run.terminal.WaitFor("PERL 4.0")) << run.terminal.Capture();
  std::string dos;
  std::string perl;
  for (int row = 0; row < 25; ++row) {
    if (run.Row(row).find("DOS kommando database.") != std::string::npos) dos = run.Row(row);
    if (run.Row(row).find("PERL 4.0") != std::string::npos) perl = run.Row(row);
  }
  EXPECT_NE(dos.find(" 865 "), std::string::npos) << dos;
  EXPECT_EQ(perl.find("865"), std::string::npos) << perl;
  EXPECT_EQ(perl.find("437"), std::string::npos) << "437 is not shown: " << perl;
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone(" File Selection ")) << run.terminal.Capture();
  Leave(run);
}

}  // namespace
}  // namespace qx
