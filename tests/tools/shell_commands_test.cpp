// The shell commands of the library on the simulated PC: what --list, --find and --dump print
// and the status they end with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/library_fixture.h"
#include "tools/commands.h"

namespace qx {
namespace {

using build::GuideBuilder;

// A guide where "chmod" stands in a menu item, in a short entry's line, in styled lines of a
// long entry and twice in one line.
GuideBuilder Functions() {
  // Runs find, list and dump requests through RunTool on a simulated machine and compares what
  // reaches standard output and standard error, and the returned status, with fixed expectations.
  // Functions builds the guide that Shell stores in the library directory before the first
  // command. A test fills a ToolRequest itself or goes through Find, and then reads the console
  // text that the run left. Places and line numbers in the expected strings follow from the order
  // of items and texts in Functions, so a change to that guide has to be carried into them.
  GuideBuilder guide;
  guide.Title("Functions guide");
  guide.Menu("Functions").Item("All", "all").Item("chmod", "chmod");
  guide.Short("all").Line("chmod  change modes", "chmod").Line("Chown", "chown");
  guide.Long("chmod")
      .Text("^Bchmod^B LIST")
      .Text("CHMOD chmod twice")
      .Text("nothing")
      .SeeAlso("Chown", "chown");
  guide.Long("chown").Text("chown LIST");
  return guide;
}

struct Shell : test::LibraryMachine {
  Shell() : LibraryMachine("C:\\NG\\") {
    machine.disk.AddDirectory("C:\\NG\\");
    machine.disk.AddFile("C:\\NG\\FUNCS.NG", Functions().Build().bytes, test::GuideStamp);
  }
  // Both streams are emptied first because a test may run several commands on one Shell, and
  // Output and Errors must then hold the last one alone.
  int Run(ToolRequest request) {
    machine.console.output.clear();
    machine.console.errors.clear();
    return RunTool(engine, request);
  }
  // With no guides named the whole library is searched. The text is matched as plain text with
  // case folded unless regex is set.
  int Find(std::string text, std::vector<std::string> guides = {}, bool regex = false) {
    ToolRequest request;
    request.command = ToolCommand::Find;
    request.text = std::move(text);
    request.guides = std::move(guides);
    request.regex = regex;
    return Run(request);
  }
  const std::string& Output() const { return machine.console.output; }
  const std::string& Errors() const { return machine.console.errors; }
};

TEST(FindCommand, EveryLineOfMenusShortAndLongEntriesWithItsPlaceCaseFoldedAsTheViewerFolds) {
  Shell shell;
  EXPECT_EQ(shell.Find("chMOD"), ToolFound);
  EXPECT_EQ(shell.Output(),
            "FUNCS.NG:Functions:2: chmod\n"
            "FUNCS.NG:Functions > All:1: chmod  change modes\n"
            "FUNCS.NG:Functions > All > chmod  change modes:1: chmod LIST\n"
            "FUNCS.NG:Functions > All > chmod  change modes:2: CHMOD chmod twice\n");
  EXPECT_EQ(shell.Errors(), "");
}

TEST(FindCommand, TheStylesOfALineAreNotPartOfItsText) {
  Shell shell;
  // The line is stored "^Bchmod^B LIST": its text is "chmod LIST", and "b" is nowhere in it.
  EXPECT_EQ(shell.Find("chmod list"), ToolFound);
  EXPECT_EQ(shell.Output(), "FUNCS.NG:Functions > All > chmod  change modes:1: chmod LIST\n");
  // In a plain search "^" is an ordinary character, so with case folded "^b" would match the
  // stored codes if they were still there when the line is compared.
  EXPECT_EQ(shell.Find("^b"), ToolNotFound);
  EXPECT_EQ(shell.Output(), "");
}

struct StatusCase {
  const char* name;
  const char* text;
  // Empty searches the whole library. A named guide may be given by path, by file name or by name
  // without its extension.
  std::vector<std::string> guides;
  int status;
  const char* error;  // the start of what standard error holds
};

// GoogleTest finds this overload through the namespace of the type and uses it in failure
// messages; without it the parameter would be shown as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name;
}

class FindStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(FindStatus, IsFoundNotFoundOrTrouble) {
  const StatusCase& c = GetParam();
  Shell shell;
  // Present in every case, but it is no *.NG guide of the library, so the cases that name no guide
  // still end as found or not found rather than as trouble.
  shell.machine.disk.AddFile("C:\\NG\\JUNK.TXT", std::vector<std::uint8_t>(600, 'x'));
  EXPECT_EQ(shell.Find(c.text, c.guides), c.status);
  // As many characters are compared as the row gives, so a row can stop before the wording: "qx:
  // NONE.NG" checks the first 11.
  EXPECT_EQ(shell.Errors().substr(0, std::string(c.error).size()), c.error) << shell.Errors();
}

// One guide that cannot be opened outweighs matches in another, which is why FoundAndTrouble
// expects ToolTrouble. The case names become test names unchanged, so they must be unique and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindStatus,
    testing::Values(
        StatusCase{"Found", "chown", {}, ToolFound, ""},
        StatusCase{"NotFound", "zzzmissing", {}, ToolNotFound, ""},
        StatusCase{"GuideByPath", "chown", {"C:\\NG\\FUNCS.NG"}, ToolFound, ""},
        StatusCase{"GuideByNameWithoutItsExtension", "chown", {"funcs"}, ToolFound, ""},
        StatusCase{"GuideOfTheLibrary", "chown", {"FUNCS.NG"}, ToolFound, ""},
        StatusCase{"NoSuchGuide",
                   "chown",
                   {"NONE.NG"},
                   ToolTrouble,
                   "qx: NONE.NG: no such help file, here or in the library"},
        StatusCase{"NotAHelpFile",
                   "chown",
                   {"C:\\NG\\JUNK.TXT"},
                   ToolTrouble,
                   "qx: C:\\NG\\JUNK.TXT: is not a help file"},
        StatusCase{
            "FoundAndTrouble", "chown", {"FUNCS.NG", "NONE.NG"}, ToolTrouble, "qx: NONE.NG"}),
    [](const auto& param) { return std::string(param.param.name); });

struct RegexCase {
  const char* expression;
  std::vector<std::string> lines;  // the places and numbers printed, in order
};

void PrintTo(const RegexCase& c, std::ostream* os) {
  *os << c.expression;
}

class FindRegex : public testing::TestWithParam<RegexCase> {};

// Cuts each line at its first ": ", which comes after the line number, since the colons before it
// have no space behind them: "FUNCS.NG:Functions:2: chmod" gives "FUNCS.NG:Functions:2". The
// output must end in a newline, because the next line is taken to start just past one.
std::vector<std::string> PlacesOf(const std::string& output) {
  std::vector<std::string> places;
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end - at);
    places.push_back(line.substr(0, line.find(": ")));
    at = end + 1;
  }
  return places;
}

TEST_P(FindRegex, MatchesTheLinesTextAnchoredAtItsEnds) {
  Shell shell;
  const int status = shell.Find(GetParam().expression, {}, true);
  EXPECT_EQ(PlacesOf(shell.Output()), GetParam().lines);
  // The expected status comes from the row itself: no lines, as for "^list", means ToolNotFound.
  EXPECT_EQ(status, GetParam().lines.empty() ? ToolNotFound : ToolFound);
}

// "^list" finds nothing although two long entries hold "LIST", because there it follows "chmod "
// or "chown ". "^chmod list" matches a line stored with style codes in front, so the anchor
// applies to the text without them, and case is folded here too.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindRegex,
    testing::Values(RegexCase{"^chmod$", {"FUNCS.NG:Functions:2"}},
                    RegexCase{"^chmod list", {"FUNCS.NG:Functions > All > chmod  change modes:1"}},
                    RegexCase{"twice$", {"FUNCS.NG:Functions > All > chmod  change modes:2"}},
                    RegexCase{"^ch(own|mod)  c", {"FUNCS.NG:Functions > All:1"}},
                    RegexCase{"^list", {}}),
    [](const auto& param) {
      // Test names allow no punctuation, so "^chmod$" becomes "_chmod_". Expressions that differ
      // in punctuation alone would end up with the same name.
      std::string name;
      for (const char c : std::string(param.param.expression))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(FindCommand, ABadExpressionIsTrouble) {
  Shell shell;
  EXPECT_EQ(shell.Find("ch(mod", {}, true), ToolTrouble);
  // The 18 characters are "qx: --regex " (12) and the expression "ch(mod" (6); the explanation
  // after them is left open.
  EXPECT_EQ(shell.Errors().substr(0, 18), "qx: --regex ch(mod") << shell.Errors();
  EXPECT_EQ(shell.Output(), "");
}

TEST(FindCommand, CountsPerGuideOrForTheOneGuideNamed) {
  Shell shell;
  shell.machine.disk.AddFile("C:\\NG\\OTHER.NG", test::GuideBytes("Other"), test::GuideStamp);
  ToolRequest request;
  request.command = ToolCommand::Find;
  request.text = "chmod";
  request.count = true;
  EXPECT_EQ(shell.Run(request), ToolFound);
  // Lines are counted, not occurrences: "CHMOD chmod twice" adds one to the 4. A guide without a
  // match is still listed, with 0, and does not change the found status.
  EXPECT_EQ(shell.Output(), "FUNCS.NG:4\nOTHER.NG:0\n");
  request.guides = {"FUNCS.NG"};
  EXPECT_EQ(shell.Run(request), ToolFound);
  // With a single guide named, the count stands alone without the file name.
  EXPECT_EQ(shell.Output(), "4\n");
}

TEST(FindCommand, JsonRecordsHoldTheFileThePlaceItsPartsTheLineAndTheText) {
  Shell shell;
  ToolRequest request;
  request.command = ToolCommand::Find;
  request.text = "chown list";
  request.json = true;
  EXPECT_EQ(shell.Run(request), ToolFound);
  // The place carries the line number, while parts holds the path split at " > " without it. The
  // last part is the label of the line that leads to the entry, "Chown", not text from the entry.
  EXPECT_EQ(shell.Output(),
            "[\n  {\"file\": \"FUNCS.NG\", \"place\": \"Functions > All > Chown:1\", \"parts\": "
            "[\"Functions\", \"All\", \"Chown\"], \"line\": 1, \"kind\": \"long\", \"text\": "
            "\"chown LIST\"}\n]\n");
  request.text = "zzzmissing";
  EXPECT_EQ(shell.Run(request), ToolNotFound);
  // No match still prints a complete, empty array, so a reader of the output can parse it in
  // either case.
  EXPECT_EQ(shell.Output(), "[\n]\n");
}

TEST(FindCommand, ProgressOnlyOnATerminalAndOnlyOnceASecondHasPassed) {
  for (const bool terminal : {false, true}) {
    Shell shell;
    shell.machine.console.errorIsTerminal = terminal;
    shell.machine.clock.stepPerRead = 300;  // every look at the clock: 0.3 s later
    shell.Find("chmod");
    if (!terminal) {
      EXPECT_TRUE(shell.machine.console.progress.empty());
      continue;
    }
    // At least two texts are needed: one that names the guide being searched and the empty one
    // that clears it.
    ASSERT_GE(shell.machine.console.progress.size(), 2u);
    EXPECT_EQ(shell.machine.console.progress.front(), "qx: searching FUNCS.NG (1 of 1)");
    EXPECT_EQ(shell.machine.console.progress.back(), "") << "the line is taken away at the end";
  }
  // The clock keeps its default step here, so a terminal by itself is not enough to bring up the
  // progress line.
  Shell quick;
  quick.machine.console.errorIsTerminal = true;
  quick.Find("chmod");
  EXPECT_TRUE(quick.machine.console.progress.empty()) << "a search under a second shows none";
}

TEST(ListCommand, TheLibraryWithTitlesAndSizesBuiltAgainWhenAGuideCameOrWent) {
  Shell shell;
  ToolRequest request;
  request.command = ToolCommand::List;
  EXPECT_EQ(shell.Run(request), ToolFound);
  // The size is taken from building the same guide again, so it follows changes to Functions
  // without a number to update.
  const std::string size = std::to_string(Functions().Build().bytes.size());
  EXPECT_EQ(shell.Output(), "C:\\NG\\FUNCS.NG\tFunctions guide\t" + size + "\n");
  // QX.HF is sound, but no longer what the directory holds.
  shell.machine.disk.AddFile("C:\\NG\\ALPHA.NG", test::GuideBytes("Alpha"), test::GuideStamp);
  EXPECT_EQ(shell.Run(request), ToolFound);
  const std::string alpha = std::to_string(test::GuideBytes("Alpha").size());
  EXPECT_EQ(shell.Output(), "C:\\NG\\ALPHA.NG\tAlpha\t" + alpha +
                                "\nC:\\NG\\FUNCS.NG\tFunctions guide\t" + size + "\n");
  request.json = true;
  EXPECT_EQ(shell.Run(request), ToolFound);
  // A backslash is escaped once for JSON and once more for C++, so four in this source stand for
  // one in the path.
  EXPECT_EQ(shell.Output(),
            "[\n  {\"path\": \"C:\\\\NG\\\\ALPHA.NG\", \"title\": \"Alpha\", \"size\": " + alpha +
                ", \"codePage\": 437},\n  {\"path\": \"C:\\\\NG\\\\FUNCS.NG\", \"title\": "
                "\"Functions guide\", \"size\": " +
                size + ", \"codePage\": 437}\n]\n");
}

// Starts from LibraryMachine because Shell would already have put a guide in the directory. The
// advice goes to standard error, which leaves standard output empty for a program that reads the
// list.
TEST(ListCommand, ALibraryWithoutGuidesSaysWhereToPutThem) {
  test::LibraryMachine empty("C:\\NG\\");
  ToolRequest request;
  request.command = ToolCommand::List;
  EXPECT_EQ(RunTool(empty.engine, request), ToolNotFound);
  EXPECT_EQ(empty.machine.console.output, "");
  EXPECT_EQ(empty.machine.console.errors,
            "qx: no help files found. Quexa looks for guides (*.ng) in:\n  C:\\QX\\\n  C:\\NG\\\n"
            "Put guides in one of them, or name their directory in QXFILES.\n");
}

TEST(DumpCommand, EntryByEntryUnderItsPlaceStylesDropped) {
  Shell shell;
  ToolRequest request;
  request.command = ToolCommand::Dump;
  request.guides = {"FUNCS.NG"};
  EXPECT_EQ(shell.Run(request), ToolFound);
  // The underline is as long as its heading, and a blank line closes each entry. The chmod entry
  // is printed once although the menu and All both lead to it, and its See Also reference becomes
  // the "Related Topics:" line.
  EXPECT_EQ(shell.Output(),
            "Functions\n=========\nAll\nchmod\n\n"
            "Functions > All\n===============\nchmod  change modes\nChown\n\n"
            "Functions > All > chmod  change modes\n=====================================\n"
            "chmod LIST\nCHMOD chmod twice\nnothing\nRelated Topics: Chown\n\n"
            "Functions > All > Chown\n=======================\nchown LIST\n\n");
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

struct DumpGoto {
  const char* place;
  int status;
  std::vector<std::string> headings;  // of the entries printed, in order
  const char* error;
};

void PrintTo(const DumpGoto& c, std::ostream* os) {
  *os << c.place;
}

class DumpAtAPlace : public testing::TestWithParam<DumpGoto> {};

TEST_P(DumpAtAPlace, PrintsTheEntryAndWhatItsLinesLeadTo) {
  const DumpGoto& c = GetParam();
  Shell shell;
  ToolRequest request;
  request.command = ToolCommand::Dump;
  request.guides = {"FUNCS.NG"};
  request.place = c.place;
  request.gotoGiven = true;
  EXPECT_EQ(shell.Run(request), c.status);
  std::vector<std::string> headings;
  std::string previous;
  for (std::size_t at = 0; at < shell.Output().size();) {
    const std::size_t end = shell.Output().find('\n', at);
    const std::string line = shell.Output().substr(at, end - at);
    // A heading is known by the line below it: 15 equals signs under the 15 characters of
    // "Functions > All". The check for an empty line is needed because an empty previous line
    // would otherwise match a blank one.
    if (!line.empty() && line == std::string(previous.size(), '=')) headings.push_back(previous);
    previous = line;
    at = end + 1;
  }
  EXPECT_EQ(headings, c.headings);
  EXPECT_EQ(shell.Errors(), c.error);
}

// A place may be typed in another case, and the heading then repeats it as typed without the line
// number. A whole line of Find's output works too. "Functions:2" still prints the entire menu, so
// the number does not narrow the dump, and the chmod row shows that related topics are not
// followed.
INSTANTIATE_TEST_SUITE_P(
    Places, DumpAtAPlace,
    testing::Values(
        DumpGoto{
            "Functions > All",
            ToolFound,
            {"Functions > All", "Functions > All > chmod  change modes", "Functions > All > Chown"},
            ""},
        DumpGoto{"functions > all > CHOWN:1", ToolFound, {"functions > all > CHOWN"}, ""},
        DumpGoto{"FUNCS.NG:Functions > All > chmod  change modes:2: CHMOD chmod twice",
                 ToolFound,
                 {"Functions > All > chmod  change modes"},
                 ""},
        DumpGoto{"Functions:2",
                 ToolFound,
                 {"Functions", "Functions > All", "Functions > All > chmod  change modes",
                  "Functions > All > Chown"},
                 ""},
        DumpGoto{"Nowhere > All", ToolTrouble, {}, "qx: FUNCS.NG: no menu \"Nowhere\"\n"}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

}  // namespace
}  // namespace qx
