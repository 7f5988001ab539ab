// The terminal and the locale qx is given: what it writes follows them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// The bytes qx -N writes until its window is up, with variables set for it.
std::string Written(const std::string& variables) {
  test::TerminalRun run(80, 25);
  const std::filesystem::path recorded = run.Directory() / "written";
  run.terminal.RecordOutput(recorded.string());
  run.Run(variables + " " + QX_BINARY + " -N");
  EXPECT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture() << run.StandardError();
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
  return test::FileContents(recorded);
}

// Every parameter of every SGR sequence that sets a colour: 30-49 and 90-107.
std::vector<std::string> ColourSequences(const std::string& bytes) {
  std::vector<std::string> found;
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), sgr);
       it != std::sregex_iterator(); ++it) {
    std::stringstream parameters((*it)[1].str());
    std::string parameter;
    while (std::getline(parameters, parameter, ';')) {
      if (parameter.empty()) continue;
      const int value = std::stoi(parameter);
      if ((value >= 30 && value <= 49) || (value >= 90 && value <= 107)) {
        found.push_back(it->str().substr(1));
        break;
      }
    }
  }
  return found;
}

// A terminal whose terminfo entry has no colours gets the monochrome set, as NO_COLOR does.
TEST(TerminalKinds, AColourlessTerminfoEntryGetsNoColourSequences) {
  const std::string colour = Written("TERM=xterm");
  ASSERT_FALSE(ColourSequences(colour).empty()) << "xterm's window is in colour";
  const std::string mono = Written("TERM=xterm-mono");
  const auto sequences = ColourSequences(mono);
  EXPECT_TRUE(sequences.empty()) << sequences.size() << " colour sequences, the first "
                                 << (sequences.empty() ? "" : sequences.front());
  EXPECT_NE(mono.find("\x1b[0;7m"), std::string::npos) << "the highlights are reverse video";
}

// In a locale whose character set is not UTF-8 no byte above 0x7F is written: the frames come
// from the terminal's line-drawing set, between ESC ( 0 and ESC ( B.
TEST(TerminalKinds, ANonUtf8LocaleGetsAsciiAndTheTerminalsLineDrawing) {
  const std::string utf8 = Written("LANG=C.UTF-8 LC_ALL=");
  ASSERT_NE(utf8.find("\u2554"), std::string::npos) << "a UTF-8 locale gets the frame's glyphs";
  const std::string ascii = Written("LANG=C LC_ALL=");
  for (const char c : ascii) {
    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "no byte above 0x7F";
  }
  EXPECT_NE(ascii.find("\x1b(0lqqq"), std::string::npos) << "the frame's corner and top border";
  EXPECT_NE(ascii.find("\x1b(B"), std::string::npos);
  EXPECT_NE(ascii.find("Quexa Guide"), std::string::npos);
}

}  // namespace
}  // namespace qx
