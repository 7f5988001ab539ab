// qx --goto in a real terminal: places of the real guides open the viewer with their line under
// the light bar, the way back is the walked one, an unknown place is refused before anything is
// drawn, and the ways to reach qx from an editor and from tmux that the README gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

const std::vector<std::string> RealGuides = {"areacode.ng", "cl5ie101.ng", "dos-dk.ng", "perl.ng",
                                             "sbguide.ng"};

std::string GuidePath(const std::string& name) {
  return std::string(QX_REAL_GUIDES) + "/" + name;
}

// A line that qx --find printed: FILE:PLACE:N: TEXT.
struct FoundLine {
  std::string whole;
  std::string place;
  int line = 0;
  std::string text;
  std::size_t depth = 0;  // the separators in the place
};

std::optional<FoundLine> ReadFoundLine(const std::string& whole, const std::string& file) {
  if (!whole.starts_with(file + ":")) return std::nullopt;
  const std::string rest = whole.substr(file.size() + 1);
  // The first ":N: " ends the place (no place of the real guides holds one).
  for (std::size_t at = rest.find(':'); at != std::string::npos; at = rest.find(':', at + 1)) {
    std::size_t end = at + 1;
    while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end])) != 0)
      ++end;
    if (end == at + 1 || rest.compare(end, 2, ": ") != 0) continue;
    FoundLine found{whole, rest.substr(0, at), std::stoi(rest.substr(at + 1, end - at - 1)),
                    rest.substr(end + 2), 0};
    for (std::size_t p = found.place.find(" > "); p != std::string::npos;
         p = found.place.find(" > ", p + 1))
      ++found.depth;
    return found;
  }
  return std::nullopt;
}

// What qx --find prints for a text in one guide, line by line.
std::vector<FoundLine> FindLines(const std::string& path, const std::string& text) {
  std::vector<FoundLine> lines;
  const std::string output = test::RunCommand({QX_BINARY, "--find", text, "-F", path});
  std::size_t start = 0;
  for (std::size_t end = output.find('\n'); end != std::string::npos;
       start = end + 1, end = output.find('\n', start)) {
    if (auto found = ReadFoundLine(output.substr(start, end - start), path)) {
      lines.push_back(std::move(*found));
    }
  }
  return lines;
}

// A menu's own line (its title and the item's number) opens the menu pulled down.
bool IsMenuLine(const FoundLine& line) {
  return !line.place.empty() && line.depth == 0;
}

// A few lines of each guide, chosen the same way every run: the deepest, a menu's item, and
// three spread over the output.
std::vector<FoundLine> Sample(const std::vector<FoundLine>& lines) {
  std::vector<FoundLine> sample;
  if (lines.empty()) return sample;
  sample.push_back(
      *std::max_element(lines.begin(), lines.end(),
                        [](const FoundLine& a, const FoundLine& b) { return a.depth < b.depth; }));
  const auto menu = std::find_if(lines.begin(), lines.end(), IsMenuLine);
  if (menu != lines.end()) sample.push_back(*menu);
  for (const std::size_t quarter : {1, 2, 3})
    sample.push_back(lines[lines.size() * quarter / 4]);
  return sample;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The visible text of an attributed row from a byte on: the SGR sequences taken out.
std::string Visible(const std::string& row, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < row.size(); ++i) {
    if (row[i] == '\x1b') {
      const std::size_t end = row.find('m', i);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    text += row[i];
  }
  return text;
}

// Blanks, the light bar's marker and the pull-down's check mark taken out.
std::string Squeezed(std::string text) {
  for (const std::string& mark : {std::string(" "), std::string("\u25BA"), std::string("\u221A")}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
      text.erase(at, mark.size());
  }
  return text;
}

// The start of a line's text as the window shows it: up to 12 characters, blanks taken out,
// ASCII only (the rest depends on how the terminal shows the code page's glyphs).
std::string Fragment(const std::string& text) {
  std::string fragment;
  for (const char c : Squeezed(text)) {
    if (static_cast<unsigned char>(c) >= 0x80 || fragment.size() == 12) break;
    fragment += c;
  }
  return fragment;
}

// The colour the viewer gives its light bar: that of "F1" in the key legend.
std::string HighlightColour(const std::vector<std::string>& rows) {
  for (const std::string& row : rows) {
    const std::size_t f1 = row.find("F1\x1b");
    if (f1 == std::string::npos) continue;
    const std::size_t sgr = row.rfind("\x1b[", f1);
    if (sgr != std::string::npos) return row.substr(sgr, f1 - sgr);
  }
  return {};
}

// Whether a row of the screen shows the light bar on the line: in the bar's colour, the text.
bool BarOn(const std::string& screen, const std::string& text) {
  const std::vector<std::string> rows = Lines(screen);
  const std::string colour = HighlightColour(rows);
  if (colour.empty()) return false;
  const std::string fragment = Fragment(text);
  // The text rows: below the menu bar's rule, above the key legend.
  const auto legend = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
    return row.find("F1\x1b") != std::string::npos;
  });
  const auto last = static_cast<std::size_t>(legend - rows.begin());
  for (std::size_t r = 3; r < last; ++r) {
    for (std::size_t at = rows[r].find(colour); at != std::string::npos;
         at = rows[r].find(colour, at + 1)) {
      if (Squeezed(Visible(rows[r], at)).starts_with(fragment)) return true;
    }
  }
  return false;
}

struct Qx : test::TerminalRun {
  explicit Qx(const std::string& arguments, const Options& options = {}) : TerminalRun(options) {
    Run(std::string(QX_BINARY) + " -N " + arguments);
  }
  bool Ready() { return terminal.WaitFor("F10 Exit"); }
};

class GotoRealGuide : public testing::TestWithParam<std::string> {};

// Every line --find prints can be given to --goto as it is (a sample of them, to keep the run
// short): the viewer opens with that line under the light bar.
TEST_P(GotoRealGuide, FoundLinesOpenWithTheirLineUnderTheLightBar) {
  const std::string path = GuidePath(GetParam());
  const std::vector<FoundLine> sample = Sample(FindLines(path, "e"));
  ASSERT_GE(sample.size(), 4U);
  for (const FoundLine& found : sample) {
    Qx qx("-F " + path + " --goto " + test::ShellQuoted(found.whole));
    ASSERT_TRUE(qx.Ready()) << found.whole << "\n" << qx.terminal.Capture() << qx.StandardError();
    const std::string screen = qx.terminal.Capture(true);
    EXPECT_TRUE(BarOn(screen, found.text)) << found.whole << "\n" << qx.terminal.Capture();
    const bool menu = IsMenuLine(found);
    if (!menu) {
      char position[16];
      std::snprintf(position, sizeof position, "%4d/", found.line);
      EXPECT_NE(qx.Row(11).find(position), std::string::npos) << found.whole << qx.Row(11);
    }
    if (menu) qx.Keys({"Escape"});  // F10 leaves once the pull-down is closed
    qx.Keys({"F10"});
    EXPECT_TRUE(qx.Exited()) << found.whole;
  }
}

INSTANTIATE_TEST_SUITE_P(Guides, GotoRealGuide, testing::ValuesIn(RealGuides),
                         [](const testing::TestParamInfo<std::string>& p) {
                           std::string name = p.param.substr(0, p.param.find('.'));
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

TEST(Goto, EscGoesBackTheWayWalked) {
  Qx qx("-F " + GuidePath("perl.ng") + " --goto 'PERL > Commands > chmod:3'");
  ASSERT_TRUE(qx.Ready()) << qx.terminal.Capture() << qx.StandardError();
  EXPECT_TRUE(BarOn(qx.terminal.Capture(true), "")) << qx.terminal.Capture();
  EXPECT_NE(qx.Row(11).find("   3/"), std::string::npos) << qx.Row(11);
  qx.Keys({"Escape"});
  ASSERT_TRUE(qx.terminal.WaitFor("Change permissions")) << qx.terminal.Capture();
  EXPECT_TRUE(BarOn(qx.terminal.Capture(true), "chmod Change permissions"))
      << qx.terminal.Capture();
  EXPECT_NE(qx.Row(0).find("PERL \u00BB Commands"), std::string::npos) << qx.Row(0);
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.Exited());
}

TEST(Goto, APastedFindLineOpensItsGuideOfTheLibrary) {
  test::TerminalRun::Options options;
  options.environment = {"QXFILES=" + std::string(QX_REAL_GUIDES)};
  Qx qx("--goto " + test::ShellQuoted("perl.ng:PERL > Commands > chmod:3:     chmod LIST"),
        options);
  ASSERT_TRUE(qx.Ready()) << qx.terminal.Capture() << qx.StandardError();
  EXPECT_NE(qx.Row(11).find("   3/"), std::string::npos) << qx.terminal.Capture();
  EXPECT_NE(qx.terminal.Capture().find("chmod LIST"), std::string::npos);
  qx.Keys({"F10"});
  EXPECT_TRUE(qx.Exited());
}

TEST(Goto, AnUnknownPlaceIsRefusedNamingThePartBeforeAnythingIsDrawn) {
  struct Case {
    const char* place;
    const char* named;
  };
  for (const Case c : {Case{"PERL > Comands > chmod", "no item \"Comands\" in the menu \"PERL\""},
                       Case{"Perl5 > Commands", "no menu \"Perl5\""},
                       Case{"PERL > Commands > chmod:99", "no line 99"},
                       // Typed letters come back as they were typed, not as their bytes.
                       Case{"Übersicht > chmod", "no menu \"Übersicht\""}}) {
    test::TerminalRun run;
    const std::string command = std::string(QX_BINARY) + " -N -F " + GuidePath("perl.ng") +
                                " --goto " + test::ShellQuoted(c.place);
    run.Run("clear; " + command, true);
    ASSERT_TRUE(run.Exited(2)) << c.place << run.terminal.Capture();
    EXPECT_NE(run.StandardError().find(c.named), std::string::npos) << run.StandardError();
    EXPECT_EQ(run.terminal.Capture().find("F10 Exit"), std::string::npos);
  }
}

// The README's vim setting: K runs qx -N with the word under the cursor, looked up at once.
TEST(Editors, VimKeywordprgLooksUpTheWordUnderTheCursor) {
  test::TerminalRun run;
  const std::filesystem::path file = run.Directory() / "notes.txt";
  std::ofstream(file) << "see chown for owners\n";
  const std::string keywordprg = std::string(QX_BINARY) + "\\ -N\\ -F\\ " + GuidePath("perl.ng");
  // Typed as it is: vim draws on its standard error when that is no terminal.
  run.Type("vim -u NONE -N -i NONE -c " + test::ShellQuoted("set keywordprg=" + keywordprg) +
           " -c " + test::ShellQuoted("normal! 5|") + " " + file.string() + "; echo EXIT=$?");
  ASSERT_TRUE(run.terminal.WaitFor("see chown")) << run.terminal.Capture();
  run.Keys({"K"});
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  EXPECT_TRUE(BarOn(run.terminal.Capture(true), "chown Change owner")) << run.terminal.Capture();
  run.Keys({"F10"});
  ASSERT_TRUE(run.terminal.WaitFor("Press ENTER")) << run.terminal.Capture();
  run.Keys({"Enter"});
  run.Type(":qa!");
  EXPECT_TRUE(run.Exited());
}

// The README's tmux binding: a prefix key opens qx -N in a pop-up over the panes. A tmux of
// the test's own runs in the terminal, so that the pop-up it draws is on the screen captured.
TEST(Editors, TmuxDisplayPopupShowsTheViewer) {
  test::TerminalRun run(100, 32);
  const std::filesystem::path socket = run.Directory() / "inner.sock";
  const std::filesystem::path config = run.Directory() / "inner.conf";
  std::ofstream(config) << "set -g status off\n"
                        << "bind-key H display-popup -E -w 80% -h 80% '" << QX_BINARY << " -N'\n";
  run.Run("env -u TMUX tmux -S " + socket.string() + " -f " + config.string() +
          " new-session 'printf \"inner %s\\n\" shell; exec sh'");
  ASSERT_TRUE(run.terminal.WaitFor("inner shell")) << run.terminal.Capture();
  run.Keys({"C-b", "H"});
  const bool shown = run.terminal.WaitFor("F10 Exit");
  const std::string screen = run.terminal.Capture();
  run.Keys({"F10"});
  const bool closed = run.terminal.WaitForGone("F10 Exit");
  test::RunCommand({"tmux", "-S", socket.string(), "kill-server"});
  ASSERT_TRUE(shown) << screen;
  EXPECT_NE(screen.find("Quexa Guide"), std::string::npos) << screen;
  EXPECT_NE(screen.find("inner shell"), std::string::npos) << "the pane stays under the pop-up";
  EXPECT_TRUE(closed) << run.terminal.Capture();
}

}  // namespace
}  // namespace qx
