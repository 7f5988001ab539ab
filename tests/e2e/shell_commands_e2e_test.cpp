// The real qx's shell commands on the real guides: qx --list, --find and --dump as a user runs
// them in a terminal, their output read from the file it went to and their status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/json.h"
#include "tests/support/record_walk.h"
#include "tests/support/terminal_run.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// This path must stay above the other namespace-scope constants built from it, because such
// objects are initialised in the order they are defined in the file.
const fs::path Guides = QX_REAL_GUIDES;

// A status of -1 means the shell line did not run to its end. It matches none of the 0, 1 or 2 the
// tests expect, so an aborted run cannot pass for a result.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// qx with the arguments (shell words), the real guides as the library.
Result Qx(const std::string& arguments, const std::string& before = "") {
  // Each call has a terminal run of its own, so two commands that must share remembered state have
  // to go into one call by way of the second argument, or into a run the test holds itself.
  test::TerminalRun run(test::TerminalRun::Options{120, 30, {"QXFILES=" + Guides.string()}});
  // The preparation text is pasted in front as it stands, so it has to end with its own "; ". The
  // echo comes directly after qx, so $? is the status of qx and not of the preparation. Only
  // standard output is redirected here.
  run.Run(before + std::string(QX_BINARY) + " " + arguments + " >out.txt; echo $? >status.txt");
  Result result;
  // The last command on the line is the echo, so 0 is expected here even when qx fails; the status
  // of qx itself is the one read from status.txt.
  if (!run.Exited(0)) return result;
  result.status = std::atoi(test::FileContents(run.Directory() / "status.txt").c_str());
  result.out = test::FileContents(run.Directory() / "out.txt");
  result.err = run.StandardError();
  return result;
}

// A closing newline adds no empty element: "a\nb\n" gives two lines and an empty text gives none,
// while blank lines in the middle are kept. The tests rely on this when they compare numbers of
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<fs::path> RealGuides() {
  std::vector<fs::path> guides;
  for (const auto& entry : fs::directory_iterator(Guides)) {
    if (entry.path().extension() == ".ng") guides.push_back(entry.path());
  }
  // A directory is read in no particular order; sorting makes the checks and their messages come
  // in the same order on each run.
  std::sort(guides.begin(), guides.end());
  return guides;
}

// The title of a guide's header as a person reads it: UTF-8, trimmed.
std::string TitleOf(const fs::path& guide) {
  const std::vector<std::uint8_t> bytes = test::ReadAll(guide.string());
  std::string title;
  // The title ends at the first zero byte, or at the full width of the field when there is none.
  for (std::size_t i = TitleOffset; i < TitleOffset + TitleSize && bytes[i] != 0; ++i)
    title.push_back(static_cast<char>(bytes[i]));
  // For a title of nothing but spaces find_last_not_of returns npos, and npos + 1 is 0, so the
  // whole string is erased as wanted.
  title.erase(title.find_last_not_of(' ') + 1);
  return Cp437ToUtf8(title);
}

// Both arguments are taken by value because they are lowered in place. The comparison ignores
// case, as the searches in these tests are expected to.
bool Holds(std::string text, std::string word) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  std::transform(word.begin(), word.end(), word.begin(), ::tolower);
  return text.find(word) != std::string::npos;
}

TEST(ShellCommands, ListFindsTheRealGuidesWithTheirTitlesAndSizes) {
  const Result list = Qx("--list");
  ASSERT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> lines = Lines(list.out);
  for (const fs::path& guide : RealGuides()) {
    // The size is the last column here. A guide with a remembered code page is expected to end its
    // line differently, so this comparison needs a run in which nothing has been remembered.
    const std::string line =
        guide.string() + "\t" + TitleOf(guide) + "\t" + std::to_string(fs::file_size(guide));
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << list.out;
  }
  const Result json = Qx("--list --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto parsed = test::JsonReader(json.out).Read();
  ASSERT_TRUE(parsed && parsed->kind == test::Json::Kind::Array) << json.out;
  // Equal counts show that the JSON form neither drops nor adds a guide compared with the plain
  // lines.
  EXPECT_EQ(parsed->array.size(), lines.size());
  for (const fs::path& guide : RealGuides()) {
    // The record is looked up by its path, so the test does not depend on the order of the array.
    // The null check lets a record without a path be passed over and not dereferenced.
    const auto record = std::find_if(parsed->array.begin(), parsed->array.end(), [&](auto& r) {
      return r.Member("path") != nullptr && r.Member("path")->string == guide.string();
    });
    ASSERT_NE(record, parsed->array.end()) << guide;
    EXPECT_EQ(record->Member("title")->string, TitleOf(guide));
    EXPECT_EQ(record->Member("size")->number, static_cast<double>(fs::file_size(guide)));
  }
}

// A guide's file name paired with a word that must occur in it. The word goes into single quotes
// on the command line, so it may hold spaces.
struct Known {
  const char* guide;
  const char* word;
};

// GoogleTest finds this function through the namespace of the type and uses it to print the
// parameter; without it a failure would show the raw bytes of the two pointers.
void PrintTo(const Known& known, std::ostream* os) {
  *os << known.guide;
}

class FindsInEachGuide : public testing::TestWithParam<Known> {};

// The word is searched for twice, in the whole library and then in the one guide, and both
// searches must agree on how many lines that guide holds.
TEST_P(FindsInEachGuide, AWordItHoldsWithTheFileAndThePlaceOfEachLine) {
  const Known& known = GetParam();
  const Result all = Qx("--find '" + std::string(known.word) + "'");
  ASSERT_EQ(all.status, 0) << all.err;
  // In a search of the library a line starts with the bare file name, so this prefix picks out one
  // guide's lines. With -F the same lines start with the path given.
  const std::string prefix = std::string(known.guide) + ":";
  int theirs = 0;
  for (const std::string& line : Lines(all.out)) {
    // FILE:PLACE:N: TEXT, and TEXT holds the word.
    const std::size_t text = line.find(": ");
    // The first ": " ends the place, since the colons before it have no space after them. In
    // "perl.ng:A > B:12: some text" it is the one after 12, and the text starts two characters
    // further on.
    ASSERT_NE(text, std::string::npos) << line;
    EXPECT_TRUE(Holds(line.substr(text + 2), known.word)) << line;
    if (line.starts_with(prefix)) ++theirs;
  }
  // Without a hit of its own the later comparison could succeed as 0 against 0.
  EXPECT_GT(theirs, 0) << all.out;
  // Named with -F, the lines carry the path as given.
  const std::string path = (Guides / known.guide).string();
  const Result one = Qx("--find '" + std::string(known.word) + "' -F " + path);
  ASSERT_EQ(one.status, 0) << one.err;
  const std::vector<std::string> lines = Lines(one.out);
  EXPECT_EQ(static_cast<int>(lines.size()), theirs);
  for (const std::string& line : lines)
    EXPECT_TRUE(line.starts_with(path + ":")) << line;
}

INSTANTIATE_TEST_SUITE_P(RealGuides, FindsInEachGuide,
                         testing::Values(Known{"perl.ng", "chmod"}, Known{"dos-dk.ng", "attrib"},
                                         Known{"sbguide.ng", "Sound Blaster"},
                                         Known{"areacode.ng", "Alabama"},
                                         Known{"cl5ie101.ng", "internal error"}),
                         [](const auto& param) {
                           std::string name = param.param.guide;
                           // Test names may hold only letters, digits and underscores, so the name
                           // stops at the first dot or dash: "dos-dk.ng" becomes "dos". A new
                           // guide must differ from the others before that point, or two tests
                           // would share a name.
                           return name.substr(0, name.find_first_of(".-"));
                         });

TEST(ShellCommands, AWordThatIsNowhereFindsNothingWithStatusOne) {
  const Result result = Qx("--find zzqxnowhere");
  // Finding nothing has a status of its own, apart from the 2 given for errors, and is silent on
  // both outputs so that a script can tell the two cases apart.
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

TEST(ShellCommands, ARegexAnchoredAtTheLineStartTakesOnlyTheLinesThatBeginSo) {
  const std::string perl = "-F " + (Guides / "perl.ng").string();
  const Result plain = Qx("--find chmod " + perl);
  const Result anchored = Qx("--find --regex '^ *chmod' " + perl);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(anchored.status, 0) << anchored.err;
  // The expected result is made by filtering the plain search with the same pattern. It ignores
  // case to match the search under test.
  const std::regex start("^ *chmod", std::regex::icase);
  std::vector<std::string> expected;
  for (const std::string& line : Lines(plain.out)) {
    const std::size_t text = line.find(": ");
    // The pattern is tried on the text after the place, so ^ means the start of the guide's line
    // and not the start of the printed one.
    if (std::regex_search(line.substr(text + 2), start)) expected.push_back(line);
  }
  EXPECT_FALSE(expected.empty());
  // Some lines must drop out; if all of them began with the word, an ignored anchor would give the
  // same output.
  EXPECT_LT(expected.size(), Lines(plain.out).size()) << "some lines hold chmod further on";
  EXPECT_EQ(Lines(anchored.out), expected);
}

TEST(ShellCommands, JsonRecordsAndCountsSayWhatTheLinesSay) {
  const std::string perl = "-F " + (Guides / "perl.ng").string();
  const Result plain = Qx("--find chmod " + perl);
  const Result json = Qx("--find chmod --json " + perl);
  const Result count = Qx("--find chmod --count " + perl);
  ASSERT_EQ(json.status, 0) << json.err;
  const auto parsed = test::JsonReader(json.out).Read();
  ASSERT_TRUE(parsed && parsed->kind == test::Json::Kind::Array) << json.out;
  std::vector<std::string> rebuilt;
  for (const test::Json& record : parsed->array) {
    ASSERT_EQ(record.kind, test::Json::Kind::Object);
    // These checks come before the members are dereferenced below; a missing one ends the test
    // with its name and not with a null pointer.
    for (const char* member : {"file", "place", "parts", "line", "kind", "text"})
      ASSERT_NE(record.Member(member), nullptr) << member;
    std::string parts;
    for (const test::Json& part : record.Member("parts")->array)
      parts += (parts.empty() ? "" : " > ") + part.string;
    // JSON numbers are read as floating point; without the cast to_string would give "12.000000".
    const std::string number = std::to_string(static_cast<int>(record.Member("line")->number));
    EXPECT_EQ(record.Member("place")->string, parts + ":" + number);
    rebuilt.push_back(record.Member("file")->string + ":" + record.Member("place")->string + ": " +
                      record.Member("text")->string);
  }
  // The comparison covers the order as well as the content, so records and lines must come in the
  // same sequence.
  EXPECT_EQ(rebuilt, Lines(plain.out));
  EXPECT_EQ(count.out, std::to_string(rebuilt.size()) + "\n");
}

class DumpsEachGuide : public testing::TestWithParam<std::string> {};

// The first entry a reader meets: the first item's of the first menu, or the first record of
// a guide without menus.
std::vector<std::string> FirstEntryLines(const fs::path& guide) {
  const std::vector<std::uint8_t> bytes = test::ReadAll(guide.string());
  std::uint32_t offset = HelpHeaderSize;
  const auto first = test::RecordAt(bytes, HelpHeaderSize);
  // When the guide opens with a menu, the first item's target replaces the offset just after the
  // header. A menu without items makes at(0) throw, which GoogleTest reports as a failure.
  if (first && first->header.recordType == 2) offset = test::MenuOf(*first).items.at(0).target;
  const auto record = test::RecordAt(bytes, offset);
  std::vector<std::string> lines;
  // An unreadable record gives an empty list, which the caller must refuse before it searches.
  if (!record) return lines;
  for (std::string line : test::EntryLines(*record)) {
    line = Cp437ToUtf8(line);
    // Trailing blanks are cut as in the dump it is compared with; a line of blanks only becomes
    // empty, because npos + 1 is 0.
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return lines;
}

TEST_P(DumpsEachGuide, HoldsTheTextOfItsFirstEntry) {
  const fs::path guide = Guides / GetParam();
  const Result dump = Qx("--dump " + guide.string());
  ASSERT_EQ(dump.status, 0) << dump.err;
  const std::vector<std::string> expected = FirstEntryLines(guide);
  // An empty sequence is found at the start of any other, so without this check the search below
  // would succeed with nothing compared.
  ASSERT_FALSE(expected.empty());
  const std::vector<std::string> lines = Lines(dump.out);
  // The entry's lines must stand together and in order, not merely occur somewhere in the dump.
  const auto at = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
  EXPECT_NE(at, lines.end()) << "the first entry's " << expected.size() << " lines, from \""
                             << expected.front() << "\"";
}

INSTANTIATE_TEST_SUITE_P(RealGuides, DumpsEachGuide,
                         testing::Values("perl.ng", "dos-dk.ng", "sbguide.ng", "areacode.ng",
                                         "cl5ie101.ng"),
                         [](const auto& param) {
                           return param.param.substr(0, param.param.find_first_of(".-"));
                         });

TEST(ShellCommands, ABrokenGuideGivesAMessageAndStatusTwo) {
  // A file that is no guide, and the largest real guide cut in half.
  const Result junk = Qx("--find chmod -F junk.ng", "head -c 600 /dev/zero >junk.ng; ");
  EXPECT_EQ(junk.status, 2);
  EXPECT_EQ(junk.err, "qx: junk.ng: is not a help file\n");
  const std::string cut = "head -c 100000 " + (Guides / "perl.ng").string() + " >cut.ng; ";
  const Result half = Qx("--find chmod -F cut.ng", cut);
  EXPECT_EQ(half.status, 2);
  EXPECT_TRUE(half.err.starts_with("qx: cut.ng: is damaged: ")) << half.err;
  // The cut file is made again because this call has a run of its own.
  const Result dump = Qx("--dump cut.ng", cut);
  EXPECT_EQ(dump.status, 2);
  EXPECT_TRUE(dump.err.starts_with("qx: cut.ng: is damaged: ")) << dump.err;
  EXPECT_FALSE(dump.out.empty()) << "what could be read is printed";
}

// ---------------------------------------------------------------- the guide's code page

// The Danish guide is written on code page 865: its "søgesti" is a cent sign in 437.
const std::string Danish = (Guides / "dos-dk.ng").string();
// The two texts differ in one letter, which is the same byte in the guide: 9B is the o with a
// stroke in code page 865 and the cent sign in 437.
constexpr std::string_view In865 = "S\u00F8gesti for datafiler.";
constexpr std::string_view In437 = "S\u00A2gesti for datafiler.";

// What a command left remembered, for the command that follows it in the same run.
std::string First(const std::string& arguments) {
  // The output is thrown away so that only the second command's is read, and the closing "; " is
  // what Qx needs of its preparation.
  return std::string(QX_BINARY) + " " + arguments + " >/dev/null; ";
}

TEST(ShellCodePage, DumpReadsTheGuideInTheCodePageGivenAndRemembersIt) {
  const Result plain = Qx("--dump " + Danish);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find(In437), std::string::npos) << plain.out;
  const Result given = Qx("--dump " + Danish + " -CP865");
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_NE(given.out.find(In865), std::string::npos) << given.out;
  // No cent sign may be left anywhere in the dump, so the page has to be applied to all of the
  // text.
  EXPECT_EQ(given.out.find("\u00A2"), std::string::npos);
  // Given once, as to the viewer, the page stays the guide's.
  const Result kept = Qx("--dump " + Danish, First("--dump " + Danish + " -cp865"));
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.out.find(In865), std::string::npos) << kept.out;
  const Result refused = Qx("--dump " + Danish + " -CP999");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("-CP takes a code page"), std::string::npos) << refused.err;
}

TEST(ShellCodePage, ThePageTheViewerWasGivenIsTheOneDumped) {
  // The viewer and the dump share this one run, since the second command depends on what the first
  // left remembered.
  test::TerminalRun run(80, 25);
  run.Run(std::string(QX_BINARY) + " -N -CP865 -F " + Danish);
  ASSERT_TRUE(run.terminal.WaitFor(std::string(In865))) << run.terminal.Capture();
  run.Keys({"F10"});
  ASSERT_TRUE(run.Exited(0)) << run.terminal.Capture();
  // The screen cleared first, so that the status waited for is this command's.
  run.Type("clear");
  ASSERT_TRUE(run.terminal.WaitForGone("EXIT=0")) << run.terminal.Capture();
  run.Run(std::string(QX_BINARY) + " --dump " + Danish + " >out.txt");
  ASSERT_TRUE(run.Exited(0)) << run.StandardError();
  const std::string out = test::FileContents(run.Directory() / "out.txt");
  EXPECT_NE(out.find(In865), std::string::npos) << out;
}

TEST(ShellCodePage, FindWritesThePlaceInThePageThatGotoResolves) {
  const std::string guide = " -F " + Danish;
  // Read as 437 the guide has a cent sign in that place, so the Danish letter is not found and the
  // status is 1.
  const Result missed = Qx("--find 'S\u00F8gesti'" + guide);
  EXPECT_EQ(missed.status, 1) << missed.out << missed.err;
  const Result found = Qx("--find 'S\u00F8gesti'" + guide + " -CP865");
  ASSERT_EQ(found.status, 0) << found.err;
  const std::vector<std::string> lines = Lines(found.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find(In865), std::string::npos) << lines.front();
  // A line whose place goes through a line that holds the letter, pasted to --goto, names its
  // place in the guide: the dump from there holds the line.
  const auto deep = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    // Only what stands before the first ": " is looked at, so a line that holds the word in its
    // text alone does not count.
    return line.substr(0, line.find(": ")).find("S\u00F8gesti") != std::string::npos;
  });
  ASSERT_NE(deep, lines.end()) << found.out;
  const std::string text = deep->substr(deep->find(": ") + 2);
  // The whole line is pasted, text included. The quotes keep its spaces and any > from being read
  // by the shell.
  const Result from = Qx("--dump " + Danish + " -CP865 --goto '" + *deep + "'");
  ASSERT_EQ(from.status, 0) << *deep << "\n" << from.err;
  EXPECT_NE(from.out.find(text), std::string::npos) << *deep << "\n" << from.out;
  // Remembered for the guide, the page is the one the pasted place is resolved in.
  const Result kept =
      Qx("--dump " + Danish + " --goto '" + *deep + "'", First("--find x" + guide + " -CP865"));
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.out.find(text), std::string::npos) << kept.out;
}

// The viewer's --goto compares the place's parts in the page remembered for the guide.
TEST(ShellCodePage, TheViewerOpensAFoundPlaceInTheRememberedPage) {
  test::TerminalRun run(120, 30);
  run.Run(std::string(QX_BINARY) + " --find 'S\u00F8gesti' -F " + Danish + " -CP865 >found.txt");
  ASSERT_TRUE(run.Exited(0)) << run.StandardError();
  const std::vector<std::string> lines = Lines(test::FileContents(run.Directory() / "found.txt"));
  const auto deep = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.substr(0, line.find(": ")).find("S\u00F8gesti") != std::string::npos;
  });
  ASSERT_NE(deep, lines.end());
  // The clear wipes what the first command left on the screen, so that what is waited for next
  // comes from the viewer.
  run.Run("clear; " + std::string(QX_BINARY) + " -N -F " + Danish + " --goto '" + *deep + "'");
  ASSERT_TRUE(run.terminal.WaitFor(deep->substr(deep->find(": ") + 2)))
      << run.terminal.Capture() << run.StandardError();
  run.Keys({"F10"});
  ASSERT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

TEST(ShellCodePage, ExportWritesThePagesInTheCodePageGiven) {
  test::TerminalRun run(80, 25);
  run.Run(std::string(QX_BINARY) + " --export html " + Danish + " site -CP865");
  ASSERT_TRUE(run.Exited(0)) << run.StandardError();
  bool seen = false;
  for (const auto& page : fs::directory_iterator(run.Directory() / "site")) {
    const std::string text = test::FileContents(page.path());
    // One page with the Danish letter is enough, while the check after it applies to each page.
    seen = seen || text.find(In865) != std::string::npos;
    EXPECT_EQ(text.find(In437), std::string::npos) << page.path();
  }
  EXPECT_TRUE(seen) << "a page holds the text in code page 865";
}

TEST(ShellCodePage, ListShowsAPageRememberedForAGuide) {
  const Result list = Qx("--list", First("--dump " + Danish + " -CP865"));
  ASSERT_EQ(list.status, 0) << list.err;
  for (const std::string& line : Lines(list.out)) {
    // The two sides must be equal, so the Danish guide's line has to end in the page and no other
    // line may.
    EXPECT_EQ(line.starts_with(Danish + "\t"), line.ends_with("\t865")) << line;
  }
  const Result json = Qx("--list --json", First("--dump " + Danish + " -CP865"));
  ASSERT_EQ(json.status, 0) << json.err;
  const auto parsed = test::JsonReader(json.out).Read();
  ASSERT_TRUE(parsed && parsed->kind == test::Json::Kind::Array) << json.out;
  ASSERT_FALSE(parsed->array.empty());
  for (const test::Json& record : parsed->array) {
    ASSERT_NE(record.Member("codePage"), nullptr) << json.out;
    const bool danish = record.Member("path")->string == Danish;
    // Unlike the plain lines, JSON states a page for each guide: 437 where none has been
    // remembered.
    EXPECT_EQ(record.Member("codePage")->number, danish ? 865 : 437) << json.out;
  }
}

}  // namespace
}  // namespace qx
