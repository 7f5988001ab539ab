// Mark & Save, the Options / Help screen and the colour dialog in a real terminal, on the
// bundled guide.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// qx -N on the bundled guide, in the run's own directory, where Mark & Save writes.
struct Guide : test::TerminalRun {
  Guide() {
    const std::string guide = (fs::path(QX_BINARY).parent_path() / "quexa.ng").string();
    Run(std::string(QX_BINARY) + " -N -F " + guide);
  }
  // Row text between the window's side borders, trailing blanks removed.
  std::string TextRow(int row) {
    const auto lines = test::ScreenLines(terminal.Capture());
    if (row >= static_cast<int>(lines.size())) return {};
    std::string text = lines[static_cast<std::size_t>(row)];
    const std::string border = "\u2551";
    // The first column holds the border, or the light bar's marker.
    for (const std::string& first : {border, std::string("\u25BA")}) {
      if (text.rfind(first, 0) == 0) text.erase(0, first.size());
    }
    if (text.size() >= border.size() &&
        text.compare(text.size() - border.size(), border.size(), border) == 0) {
      text.erase(text.size() - border.size());
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST(OptionsInATerminal, MarkAndSaveWritesThePlainTextOfTheLines) {
  Guide g;
  ASSERT_TRUE(g.terminal.WaitFor("F10 Exit")) << g.terminal.Capture();
  g.Keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(g.terminal.WaitFor("Related Topics:")) << g.terminal.Capture();
  std::string expected;
  for (int row = 3; row <= 7; ++row)
    expected += g.TextRow(row) + "\n";  // UTF-8 with LF: the characters the screen shows
  ASSERT_NE(expected.find("What Quexa is"), std::string::npos) << expected;
  g.Keys({"F8", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(g.terminal.WaitFor("5/16")) << g.terminal.Capture();
  g.Keys({"Enter"});
  ASSERT_TRUE(g.terminal.WaitFor(" Save Text To ")) << g.terminal.Capture();
  EXPECT_NE(g.terminal.Capture().find("Save toPRN"), std::string::npos) << "the default printer";
  g.Keys({"DC", "DC", "DC"});
  g.terminal.SendKeys({"marked.txt"}, true);
  g.Keys({"Enter"});
  ASSERT_TRUE(g.terminal.WaitFor("Status: Finished!")) << g.terminal.Capture();
  g.Keys({"Enter"});
  ASSERT_TRUE(g.terminal.WaitForGone(" Save Text To ")) << g.terminal.Capture();
  std::ifstream in(g.Directory() / "marked.txt", std::ios::binary);
  const std::string saved{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(saved, expected);

  // Saving again to the same file: the warning, and A appends.
  g.Keys({"F8", "Enter"});
  ASSERT_TRUE(g.terminal.WaitFor(" Save Text To "));
  g.Keys({"DC", "DC", "DC"});
  g.terminal.SendKeys({"marked.txt"}, true);
  g.Keys({"Enter"});
  ASSERT_TRUE(g.terminal.WaitFor("Warning File Exists!")) << g.terminal.Capture();
  g.Keys({"a"});
  ASSERT_TRUE(g.terminal.WaitFor("Status: Finished!")) << g.terminal.Capture();
  g.Keys({"Enter", "F10"});
  ASSERT_TRUE(g.terminal.WaitFor("EXIT=0")) << g.terminal.Capture();
  std::ifstream again(g.Directory() / "marked.txt", std::ios::binary);
  const std::string appended{std::istreambuf_iterator<char>(again), {}};
  EXPECT_EQ(appended.substr(0, saved.size()), saved) << "what the file held is kept";
  EXPECT_GT(appended.size(), saved.size());
}

// A FIFO whose reader never reads takes 64 KB of the 250 KB and then nothing: Esc while the save
// waits for it
// gives the error status (with Retry) at once, never "Finished!".
TEST(OptionsInATerminal, EscDuringASaveToAFifoNobodyReadsReturnsToTheDialog) {
  test::TerminalRun run;
  const fs::path dir = run.Directory();
  {
    std::ofstream source(dir / "big.ngs");
    source << "title Big\nlong big\n";
    // Runs of blanks are stored in two bytes each: a small entry, a lot of text to save.
    for (int i = 0; i < 1000; ++i)
      source << "|" << std::string(250, ' ') << i << "\n";
  }
  int status = -1;
  test::RunCommand({QX_NGBUILD, (dir / "big.ngs").string(), (dir / "big.ng").string()}, &status);
  ASSERT_EQ(status, 0);
  run.Type("mkfifo slow && sleep 30 <> slow &");  // holds it open, reads nothing
  run.Run(std::string(QX_BINARY) + " -N -F big.ng");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  run.Keys({"F8", "End"});
  ASSERT_TRUE(run.terminal.WaitFor("1000/1000")) << run.terminal.Capture();
  run.Keys({"Enter"});
  ASSERT_TRUE(run.terminal.WaitFor(" Save Text To "));
  run.Keys({"DC", "DC", "DC"});
  run.terminal.SendKeys({"slow"}, true);
  run.Keys({"Enter"});
  ASSERT_TRUE(run.terminal.WaitFor("Warning File Exists!")) << run.terminal.Capture();
  run.Keys({"a"});
  ASSERT_TRUE(run.terminal.WaitFor("Status: Saving Text!")) << run.terminal.Capture();
  const auto start = std::chrono::steady_clock::now();
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitFor("Status: Error While Saving Text!", 3000))
      << run.terminal.Capture();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_NE(run.terminal.Capture().find("[R = Retry]"), std::string::npos);
  EXPECT_EQ(run.terminal.Capture().find("Finished!"), std::string::npos);
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone(" Save Text To ")) << run.terminal.Capture();
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
  run.Type("kill %1");
}

TEST(OptionsInATerminal, F1ShowsTheOptionsAndTheGuidesCredits) {
  Guide g;
  ASSERT_TRUE(g.terminal.WaitFor("F10 Exit"));
  g.Keys({"F1"});
  ASSERT_TRUE(g.terminal.WaitFor(" File Credits ")) << g.terminal.Capture();
  const std::string screen = g.terminal.Capture();
  EXPECT_NE(screen.find(" Options "), std::string::npos);
  EXPECT_NE(screen.find("Select File     F2, Alt-D"), std::string::npos);
  EXPECT_NE(screen.find("Quexa - the pop-up hypertext help engine"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Written for Quexa 1.33; free to copy and change."), std::string::npos);
  EXPECT_NE(screen.find(" Quexa v1.33"), std::string::npos);
  g.Keys({"Escape"});
  ASSERT_TRUE(g.terminal.WaitForGone(" File Credits ")) << g.terminal.Capture();
  g.Keys({"F10"});
  EXPECT_TRUE(g.terminal.WaitFor("EXIT=0"));
}

// Save Options where QX.INI is a directory: the settings cannot be written, and the screen
// says so and why until a key is pressed.
TEST(OptionsInATerminal, SaveOptionsThatCannotWriteSaysSo) {
  test::TerminalRun run;
  fs::create_directories(run.Settings() / "QX.INI");
  const std::string guide = (fs::path(QX_BINARY).parent_path() / "quexa.ng").string();
  run.Run(std::string(QX_BINARY) + " -N -F " + guide);
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  run.Keys({"F1"});
  ASSERT_TRUE(run.terminal.WaitFor(" File Credits ")) << run.terminal.Capture();
  run.Keys({"Up", "Enter"});  // the last option, Save Options
  ASSERT_TRUE(run.terminal.WaitFor("Options Not Saved")) << run.terminal.Capture();
  const std::string screen = run.terminal.Capture();
  EXPECT_NE(screen.find("The file or its directory may not be written."), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("QX.INI"), std::string::npos) << screen;
  run.Keys({"Space"});
  ASSERT_TRUE(run.terminal.WaitForGone("Options Not Saved")) << run.terminal.Capture();
  EXPECT_TRUE(fs::is_directory(run.Settings() / "QX.INI"));
  run.Keys({"F10"});
  EXPECT_TRUE(run.terminal.WaitFor("EXIT=0")) << run.terminal.Capture();
}

TEST(OptionsInATerminal, AColourChangedAndConfirmedShowsInTheWindow) {
  Guide g;
  ASSERT_TRUE(g.terminal.WaitFor("F10 Exit"));
  // The entry's text is white on blue (SGR 44); nothing is on green (42).
  const auto screen = [&] { return g.terminal.Capture(true); };
  ASSERT_NE(screen().find("44m"), std::string::npos) << screen();
  ASSERT_EQ(screen().find("42m"), std::string::npos) << screen();
  g.Keys({"F1"});
  ASSERT_TRUE(g.terminal.WaitFor(" File Credits "));
  for (int i = 0; i < 8; ++i)
    g.Keys({"Down"});
  g.Keys({"Enter"});
  ASSERT_TRUE(g.terminal.WaitFor(" Color Selection ")) << g.terminal.Capture();
  g.Keys({"Down", "F10"});  // normal text: background one up, from blue to green
  ASSERT_TRUE(g.terminal.WaitForGone(" Color Selection ")) << g.terminal.Capture();
  ASSERT_TRUE(g.terminal.WaitForGone(" File Credits "));
  const auto green = screen().find("42m");
  ASSERT_NE(green, std::string::npos) << screen();
  EXPECT_NE(screen().find("Quexa manual", green), std::string::npos) << "the window's text";
  g.Keys({"F10"});
  EXPECT_TRUE(g.terminal.WaitFor("EXIT=0"));
}

}  // namespace
}  // namespace qx
