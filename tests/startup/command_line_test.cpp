/*
 * Checks how a command line becomes engine state, in the order the pieces depend on each other:
 * CheckArguments refuses an argument list that breaks the rules, BuildCommandTail joins a list
 * into one string, and ParseCommandLine reads that string from engine.startup.commandTail. The
 * parser's results are spread over engine.settings, engine.search and engine.startup, so the
 * checks look in all three. Tests that parse use a fresh SimPlatform and Engine, so one case
 * cannot leak settings into the next. The tail and the platform traits have to be in place before
 * the parser is called.
 */
#include "startup/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine.h"
#include "platform/sim/sim_platform.h"

namespace qx {
namespace {

// One row of the option table. The tail is the raw string as the parser gets it, so it starts with
// the blank that an option needs in front of it.
struct OptionCase {
  const char* name;
  const char* tail;
  // Called with the engine after parsing. It holds the expectations of the row, so a row can look
  // at several settings, including ones that must stay untouched.
  std::function<void(const Engine&)> check;
  bool onLinux = false;  // run on the Linux traits instead of the DOS ones
};

// The traits are switched before parsing because they decide the case of file names and of the
// added extension: " -F/tmp/Manual" gives "/tmp/Manual.ng" with the Linux traits. The engine is
// already built at this point, so this works only while the traits are read from the platform at
// parse time and not copied by the constructor.
void Parse(const OptionCase& c, SimPlatform& machine, Engine& engine) {
  if (c.onLinux) machine.platform().traits = LinuxTraits;
  engine.startup.commandTail = c.tail;
  ParseCommandLine(engine);
}

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter.
// Without it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.name;
}

class OptionTable : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionTable, SetsWhatTheTableSays) {
  // The machine is declared first because the engine is built on its platform; destruction runs in
  // reverse, so the platform outlives the engine.
  SimPlatform machine;
  Engine engine(machine.platform());
  Parse(GetParam(), machine, engine);
  GetParam().check(engine);
}

// Copies the text up to its terminating NUL, so the comparison also fails if the parser leaves old
// characters behind the end without terminating it.
std::string Lookup(const Engine& e) {
  return e.search.searchText.data();
}

// Each row becomes a test of its own, named after its first field. Names must therefore be unique
// and use only letters, digits and underscores. Several rows expect a default to survive: paste
// speed 1, mouse sensitivity 12, printer port 0, resident mode on.
const OptionCase OptionCases[] = {
    {"too_short_sets_nothing", " ?", [](const Engine& e) { EXPECT_FALSE(e.settings.showUsage); }},
    {"one_letter_sets_nothing", " N",
     [](const Engine& e) { EXPECT_TRUE(e.settings.residentMode); }},
    {"lower_case_lpt2", " -lpt2",
     [](const Engine& e) {
       // Hiding works by marking the tail: once -LPT is recognised its L is overwritten with X, so
       // " -LPT2" reads " -XPT2" when the parser looks for " -L".
       EXPECT_EQ(e.settings.printerPort, 2);
       EXPECT_FALSE(e.settings.reentryLock) << "the L of -LPT is hidden from -L";
     }},
    {"lpt2_and_l", " -LPT2 -L",
     [](const Engine& e) {
       // Marking touches only the L that belongs to -LPT, so a separate -L in the same tail still
       // counts.
       EXPECT_EQ(e.settings.printerPort, 2);
       EXPECT_TRUE(e.settings.reentryLock);
     }},
    {"lpt_other_digit", " -LPT7", [](const Engine& e) { EXPECT_EQ(e.settings.printerPort, 0); }},
    {"code_page_is_no_conventional_memory", " -CP850",
     [](const Engine& e) {
       EXPECT_EQ(e.settings.codePage, CodePage::Cp850);
       EXPECT_TRUE(e.settings.codePageGiven);
       EXPECT_FALSE(e.settings.conventionalOnly) << "the C of -CP is hidden from -C";
       EXPECT_EQ(e.settings.pasteSpeed, 1) << "nor its P from -P";
     }},
    {"conventional_memory_leaves_the_code_page", " -C -P3",
     [](const Engine& e) {
       EXPECT_TRUE(e.settings.conventionalOnly);
       // Cp437 is also the default page, so the page alone cannot tell whether the user chose one.
       // codePageGiven carries that difference.
       EXPECT_FALSE(e.settings.codePageGiven);
       EXPECT_EQ(e.settings.codePage, CodePage::Cp437);
       EXPECT_EQ(e.settings.pasteSpeed, 3);
     }},
    {"both_in_either_order", " -cp865 -c",
     [](const Engine& e) {
       // The longer option is matched and hidden whether it stands before or after the plain -C;
       // the next row has them the other way round.
       EXPECT_EQ(e.settings.codePage, CodePage::Cp865);
       EXPECT_TRUE(e.settings.conventionalOnly);
     }},
    {"code_page_after_c", " -C -CP866 -N",
     [](const Engine& e) {
       EXPECT_EQ(e.settings.codePage, CodePage::Cp866);
       EXPECT_TRUE(e.settings.conventionalOnly);
       EXPECT_FALSE(e.settings.residentMode);
     }},
    {"each_code_page", " -CP852",
     [](const Engine& e) { EXPECT_EQ(e.settings.codePage, CodePage::Cp852); }},
    {"default_code_page_given", " -CP437",
     [](const Engine& e) {
       EXPECT_EQ(e.settings.codePage, CodePage::Cp437);
       // The only visible effect of naming the default page, since codePage would hold Cp437
       // anyway.
       EXPECT_TRUE(e.settings.codePageGiven);
     }},
    {"unknown_code_page_sets_nothing", " -CP861",
     [](const Engine& e) {
       // An unknown number is ignored as a page but must not fall back to being read as -C either.
       // CheckArguments is the place where the same argument gets an error message.
       EXPECT_FALSE(e.settings.codePageGiven);
       EXPECT_FALSE(e.settings.conventionalOnly);
     }},
    {"fs_alone", " -FS",
     [](const Engine& e) {
       // -FS has to win over -F, or the S would be taken as the name of a help file.
       EXPECT_TRUE(e.settings.fullScreen);
       EXPECT_FALSE(e.settings.helpFileGiven);
     }},
    {"fs_then_f", " -FS -Fhelp",
     [](const Engine& e) {
       // The F of -FS is marked as well, so the search for " -F" goes on to the second option and
       // reads "help", which gets upper case and an extension.
       EXPECT_TRUE(e.settings.fullScreen);
       EXPECT_TRUE(e.settings.helpFileGiven);
       EXPECT_EQ(e.settings.helpFileName, "HELP.NG");
     }},
    {"f_with_other_extension", " -Fc:\\docs\\manual.txt",
     [](const Engine& e) { EXPECT_EQ(e.settings.helpFileName, "C:\\DOCS\\MANUAL.TXT.NG"); }},
    {"f_with_ng", " -Fmy.ng", [](const Engine& e) { EXPECT_EQ(e.settings.helpFileName, "MY.NG"); }},
    {"f_at_the_end", " -N -F",
     [](const Engine& e) {
       // An empty name is accepted here and still gets its extension, leaving just ".NG". A lone
       // -F at the end of an argument list is refused earlier, by CheckArguments.
       EXPECT_TRUE(e.settings.helpFileGiven);
       EXPECT_EQ(e.settings.helpFileName, ".NG");
     }},
    {"f_keeps_case_on_linux", " -F/home/Ann/Guides/Perl.Ng",
     [](const Engine& e) { EXPECT_EQ(e.settings.helpFileName, "/home/Ann/Guides/Perl.Ng"); }, true},
    {"f_appends_lower_case_on_linux", " -F/tmp/Manual",
     [](const Engine& e) { EXPECT_EQ(e.settings.helpFileName, "/tmp/Manual.ng"); }, true},
    {"f_up_to_the_blank", " -Fa.ng -N",
     [](const Engine& e) {
       // The name ends at the blank, so the -N behind it is still seen as an option.
       EXPECT_EQ(e.settings.helpFileName, "A.NG");
       EXPECT_FALSE(e.settings.residentMode);
     }},
    {"m5", " -M5", [](const Engine& e) { EXPECT_EQ(e.settings.mouseSensitivity, 5); }},
    {"m12", " -M12", [](const Engine& e) { EXPECT_EQ(e.settings.mouseSensitivity, 12); }},
    {"m123", " -M123", [](const Engine& e) { EXPECT_EQ(e.settings.mouseSensitivity, 12); }},
    {"m45", " -M45", [](const Engine& e) { EXPECT_EQ(e.settings.mouseSensitivity, 45); }},
    {"m0", " -M0", [](const Engine& e) { EXPECT_EQ(e.settings.mouseSensitivity, 12); }},
    {"m_letter", " -Mx", [](const Engine& e) { EXPECT_EQ(e.settings.mouseSensitivity, 12); }},
    {"m_letter_digit", " -Mx7", [](const Engine& e) { EXPECT_EQ(e.settings.mouseSensitivity, 7); }},
    {"mc_first_hides_m", " -MC -M30",
     [](const Engine& e) {
       // The M of -MC stays in the tail, unlike the letters of -LPT, -CP and -FS. The value is
       // then looked for behind that first -M, where "C" and a blank give no digit, and the
       // default 12 remains although -M30 follows.
       EXPECT_TRUE(e.settings.emsCodeOnly);
       EXPECT_EQ(e.settings.mouseSensitivity, 12) << "the first -M is the one of -MC";
     }},
    {"p0", " -P0", [](const Engine& e) { EXPECT_EQ(e.settings.pasteSpeed, 1); }},
    {"p_letter", " -Px", [](const Engine& e) { EXPECT_EQ(e.settings.pasteSpeed, 1); }},
    {"p9", " -P9", [](const Engine& e) { EXPECT_EQ(e.settings.pasteSpeed, 9); }},
    {"u_stops_parsing", " -U -H",
     [](const Engine& e) {
       // Parsing ends once -U is found, so the -H behind it has no effect.
       EXPECT_TRUE(e.settings.unloadRequested);
       EXPECT_FALSE(e.settings.showUsage);
     }},
    {"s_before_u", " -U -S",
     [](const Engine& e) {
       // -S counts although it stands behind -U in the tail: the parser looks for options in its
       // own fixed order, and -S comes before the stop at -U. Startup needs both flags to refuse
       // the combination.
       EXPECT_TRUE(e.settings.unloadRequested);
       EXPECT_TRUE(e.settings.noMemoryScan);
     }},
    {"n_without_text", " -N",
     [](const Engine& e) {
       EXPECT_FALSE(e.settings.residentMode);
       EXPECT_FALSE(e.settings.lookupPending);
     }},
    {"n_with_text", " -N \"Abc Def\"",
     [](const Engine& e) {
       // Quoted text is what sets lookupPending; -N alone leaves it off. The text is stored in
       // lower case.
       EXPECT_TRUE(e.settings.lookupPending);
       EXPECT_EQ(Lookup(e), "abc def");
     }},
    {"quote_before_n", " \"Open\" -N",
     [](const Engine& e) {
       // The text is found by its quotes and not by its place, so it may come before the option.
       EXPECT_TRUE(e.settings.lookupPending);
       EXPECT_EQ(Lookup(e), "open");
     }},
    {"text_without_closing_quote", " -N \"tail",
     [](const Engine& e) { EXPECT_EQ(Lookup(e), "tail"); }},
    {"text_cut_at_61", " -N \"aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffffffffffXYZ\"",
     [](const Engine& e) {
       // The limit is 61 characters: six groups of ten letters make 60, then the X is kept in
       // lower case as the last one and "YZ" is dropped.
       EXPECT_EQ(Lookup(e), "aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffffffffffx");
     }},
    {"question_mark_in_file_name", " -Fwhat?.ng",
     [](const Engine& e) { EXPECT_TRUE(e.settings.showUsage); }},
    {"h", " -h", [](const Engine& e) { EXPECT_TRUE(e.settings.showUsage); }},
    {"long_help", " --help",
     [](const Engine& e) {
       // The second dash keeps the h of --help from being read as -H, because the blank that an
       // option needs stands before the first dash.
       EXPECT_TRUE(e.settings.showHelp);
       EXPECT_FALSE(e.settings.showUsage) << "--help is plain text, -H the usage screen";
     }},
    {"resume", " -N --resume -Fperl.ng",
     [](const Engine& e) {
       EXPECT_TRUE(e.settings.resume);
       EXPECT_FALSE(e.settings.showHistory);
       // This comes from -N; the row also shows that a long option in the middle disturbs neither
       // the short option before it nor the one after it.
       EXPECT_FALSE(e.settings.residentMode);
       EXPECT_EQ(e.settings.helpFileName, "PERL.NG");
     }},
    {"history", " --history",
     [](const Engine& e) {
       EXPECT_TRUE(e.settings.showHistory);
       EXPECT_FALSE(e.settings.resume);
       EXPECT_FALSE(e.settings.showUsage);
     }},
    {"long_version", " --version",
     [](const Engine& e) {
       EXPECT_TRUE(e.settings.showVersion);
       EXPECT_FALSE(e.settings.showUsage);
     }},
    {"switches", " -E -C -I -B3 -V -BW -O -BS",
     [](const Engine& e) {
       // The options -B3, -BW and -BS share their first letter and are mixed with others here, to
       // show that each sets its own field only.
       const Settings& s = e.settings;
       EXPECT_FALSE(s.exitPrompt);
       EXPECT_TRUE(s.conventionalOnly);
       EXPECT_FALSE(s.blinkEnabled);
       EXPECT_TRUE(s.briefIndent);
       EXPECT_TRUE(s.vectorSwapping);
       EXPECT_TRUE(s.monochrome);
       EXPECT_FALSE(s.outdent);
       EXPECT_FALSE(s.sortFileList);
       // The last two expectations are for settings whose options, -MC and -N, are not in this
       // tail.
       EXPECT_FALSE(s.emsCodeOnly);
       EXPECT_TRUE(s.residentMode);
     }},
    {"slash_is_no_option", " /N /E",
     [](const Engine& e) {
       // Both settings keep their defaults, since only a dash starts an option.
       EXPECT_TRUE(e.settings.residentMode);
       EXPECT_TRUE(e.settings.exitPrompt);
     }},
    {"option_needs_a_blank_before", " x-N",
     [](const Engine& e) { EXPECT_TRUE(e.settings.residentMode); }},
    {"beyond_127_bytes",
     " -N                                                                                        "
     "                                                    -P5",
     [](const Engine& e) { EXPECT_EQ(e.settings.pasteSpeed, 5); }},
};

// The generator turns the row name into the test name, so one row can be run alone with a filter
// such as Cases/OptionTable.SetsWhatTheTableSays/m12.
INSTANTIATE_TEST_SUITE_P(Cases, OptionTable, testing::ValuesIn(OptionCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The parser works on commandTail in place, so code that needs what the user really typed has to
// read originalTail.
TEST(ParseCommandLine, UpperCasesAndMarksTheTailButKeepsTheOriginal) {
  SimPlatform machine;
  Engine engine(machine.platform());
  engine.startup.commandTail = " -lpt1 -fs -fx.ng";
  ParseCommandLine(engine);
  // The L of -LPT1 and the F of -FS have become X, while the F of -FX.NG stays because it is the
  // real -F. The rest is in upper case, as the DOS traits are active.
  EXPECT_EQ(engine.startup.commandTail, " -XPT1 -XS -FX.NG");
  EXPECT_EQ(engine.startup.originalTail, " -lpt1 -fs -fx.ng");
}

// Every argument gets a leading blank, which the parser needs in order to see an option. Arguments
// that are not options are put in quotes, with or without blanks in them.
TEST(BuildCommandTail, RebuildsWhatTheUserTyped) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* expected;
  };
  // A path given separately after -F is joined to it in quotes, so {"-F", "my guide.ng"} becomes
  // -F"my guide.ng". A joined -Fx.ng passes unquoted, and a bare ? is quoted like any other text.
  const Case cases[] = {
      {{}, ""},
      {{"-N"}, " -N"},
      {{"-N", "abc def"}, " -N \"abc def\""},
      {{"-N", "printf"}, " -N \"printf\""},
      {{"-N", "-F", "my guide.ng"}, " -N -F\"my guide.ng\""},
      {{"-F", "/tmp/x.ng", "-N"}, " -F\"/tmp/x.ng\" -N"},
      {{"-Fx.ng"}, " -Fx.ng"},
      {{"?"}, " \"?\""},
      {{"-F"}, " -F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildCommandTail(c.arguments), c.expected);
  }
}

TEST(BuildCommandTail, GivesTheLookupTextAndFileToTheParser) {
  SimPlatform machine;
  // Needed for the path to keep its case; the DOS traits would give upper case.
  machine.platform().traits = LinuxTraits;
  Engine engine(machine.platform());
  // The tail holds two quoted strings, the path joined to -F and the text behind it. The parser
  // must take the first as the file name only and still find the second as the lookup text.
  const std::vector<std::string_view> arguments = {"-N", "-F", "/Guides/C.ng", "Abc Def"};
  engine.startup.commandTail = BuildCommandTail(arguments);
  ParseCommandLine(engine);
  EXPECT_EQ(engine.settings.helpFileName, "/Guides/C.ng");
  EXPECT_EQ(std::string(engine.search.searchText.data()), "abc def");
  EXPECT_FALSE(engine.settings.residentMode);
}

// What follows a lone -F is the path, whatever it looks like; the joined form keeps its rules.
TEST(BuildCommandTail, TheArgumentAfterALoneFIsThePath) {
  struct Case {
    std::vector<std::string_view> arguments;
    // The expected helpFileName with its added extension. An empty string means the name is not
    // checked for this row.
    const char* path;
    bool fullScreen;
  };
  // The row with "-E" is the critical one: the path looks like an option, yet it has to end up as
  // "-E.ng" and leave exitPrompt on. In the joined row the case-blind match sees " -FS" in
  // "-Fsbguide.ng", so full screen is set.
  const Case cases[] = {
      {{"-N", "-F", "sbguide.ng"}, "sbguide.ng", false},
      {{"-N", "-f", "Sound.NG"}, "Sound.NG", false},
      {{"-N", "-F", "my guides/a b.ng"}, "my guides/a b.ng", false},
      {{"-N", "-F", "-E"}, "-E.ng", false},
      {{"-N", "-FS", "-F", "x"}, "x.ng", true},
      {{"-N", "-Fsbguide.ng"}, "", true},  // joined: " -FS" matches first, as specified
  };
  for (const auto& c : cases) {
    SimPlatform machine;
    machine.platform().traits = LinuxTraits;
    Engine engine(machine.platform());
    engine.startup.commandTail = BuildCommandTail(c.arguments);
    ParseCommandLine(engine);
    if (c.path[0] != '\0') {
      EXPECT_EQ(engine.settings.helpFileName, c.path) << c.path;
    }
    EXPECT_EQ(engine.settings.fullScreen, c.fullScreen) << c.path;
    EXPECT_TRUE(engine.settings.exitPrompt) << "no option is read from the path";
  }
}

// Every argument that starts with "-" is an option of the table with its value in range, or
// the command line is refused with the first that is not; text and what follows "--" pass.
TEST(CheckArguments, RefusesWhatIsNoOptionAndValuesOutOfRange) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* refusal;  // empty: taken
  };
  // The check is stricter than the parser: " -M123" parses as 12, but -M100 is refused here. Short
  // options match in either case, long ones only in lower case. Messages repeat the argument as
  // typed, so -m1x is quoted with its small m.
  const Case cases[] = {
      {{}, ""},
      {{"-N", "abc"}, ""},
      {{"-n", "-s", "-e", "-fs", "-l", "-h", "-c", "-i", "-b3", "-mc", "-v", "-bw", "-o", "-bs"},
       ""},
      {{"-LPT1"}, ""},
      {{"-CP437"}, ""},
      {{"-cp850"}, ""},
      {{"-CP852", "-C"}, ""},
      {{"-CP865"}, ""},
      {{"-CP866"}, ""},
      {{"-CP861"}, "qx: -CP takes a code page: 437, 850, 852, 865 or 866 (-CP865), not -CP861"},
      {{"-CP"}, "qx: -CP takes a code page: 437, 850, 852, 865 or 866 (-CP865), not -CP"},
      {{"-CP8650"}, "qx: -CP takes a code page: 437, 850, 852, 865 or 866 (-CP865), not -CP8650"},
      {{"-Cx"}, "qx: unknown option -Cx"},
      {{"-lpt3"}, ""},
      {{"-M1"}, ""},
      {{"-M99"}, ""},
      {{"-P9"}, ""},
      {{"-F", "-X"}, ""},  // the name after a lone -F, whatever it looks like
      {{"-Fguide.ng"}, ""},
      {{"-?"}, ""},
      {{"?"}, ""},
      {{"--help"}, ""},
      {{"--version"}, ""},
      {{"-N", "--", "-text", "-X"}, ""},
      {{"-X"}, "qx: unknown option -X"},
      {{"-N", "-x"}, "qx: unknown option -x"},
      {{"-"}, "qx: unknown option -"},
      {{"-NS"}, "qx: unknown option -NS"},
      {{"--helps"}, "qx: unknown option --helps"},
      {{"-B"}, "qx: unknown option -B"},
      {{"-M100"}, "qx: -M takes a mouse sensitivity from 1 to 99 (-M12), not -M100"},
      {{"-M0"}, "qx: -M takes a mouse sensitivity from 1 to 99 (-M12), not -M0"},
      {{"-M"}, "qx: -M takes a mouse sensitivity from 1 to 99 (-M12), not -M"},
      {{"-m1x"}, "qx: -M takes a mouse sensitivity from 1 to 99 (-M12), not -m1x"},
      {{"-P0"}, "qx: -P takes a paste speed from 1 to 9 (-P1), not -P0"},
      {{"-P10"}, "qx: -P takes a paste speed from 1 to 9 (-P1), not -P10"},
      {{"-LPT4"}, "qx: -LPT takes a printer port from 1 to 3 (-LPT1 to -LPT3), not -LPT4"},
      {{"-LPT"}, "qx: -LPT takes a printer port from 1 to 3 (-LPT1 to -LPT3), not -LPT"},
      {{"-N", "-F"}, "qx: -F needs the name of a help file"},
      {{"-N", "--goto", "A > B:3"}, ""},
      {{"--goto", "-X"}, ""},  // the place after --goto, whatever it looks like
      {{"--goto=A > B"}, ""},
      {{"-N", "--goto"}, "qx: --goto needs a place in the help file"},
      {{"--goto="}, "qx: --goto needs a place in the help file"},
      {{"--GOTO", "x"}, "qx: unknown option --GOTO"},
      {{"-N", "--resume", "-F", "perl.ng"}, ""},
      {{"--history"}, ""},
      {{"--RESUME"}, "qx: unknown option --RESUME"},
      {{"--resumes"}, "qx: unknown option --resumes"},
      {{"--histor"}, "qx: unknown option --histor"},
      {{"-X", "-M0"}, "qx: unknown option -X"},  // the first one refused is named
  };
  for (const auto& c : cases) {
    const auto refusal = CheckArguments(c.arguments);
    // front() on an empty vector is undefined, and the first row has no arguments, so the label
    // falls back to an empty string.
    const std::string first = c.arguments.empty() ? "" : std::string(c.arguments.front());
    // An accepted list returns no value, which value_or turns into the empty string used in the
    // table.
    EXPECT_EQ(refusal.value_or(""), c.refusal) << first;
  }
}

// The place of --goto reaches the parser as typed, its case kept, and nothing in it is read as
// an option or as the lookup text.
TEST(BuildCommandTail, TheGotoPlaceReachesTheParserAsTyped) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* place;
  };
  // The second row packs a question mark, several options and a quoted word into the place, each
  // of which would change a setting if the parser read it. The row with Caf\xC3\xA9 has bytes
  // above 127, which must come through unchanged.
  const Case cases[] = {
      {{"-N", "-F", "perl.ng", "--goto", "Functions > chmod:3"}, "Functions > chmod:3"},
      {{"-N", "--goto", "What? -E -FS -S \"q\" -N x -M5"}, "What? -E -FS -S \"q\" -N x -M5"},
      {{"--goto=perl.ng:PERL > chmod:3: chmod LIST"}, "perl.ng:PERL > chmod:3: chmod LIST"},
      {{"-N", "--goto", "Caf\xC3\xA9 > x"}, "Caf\xC3\xA9 > x"},
      {{"-N", "--goto", "-- > --help"}, "-- > --help"},
  };
  for (const auto& c : cases) {
    SimPlatform machine;
    machine.platform().traits = LinuxTraits;
    Engine engine(machine.platform());
    engine.startup.commandTail = BuildCommandTail(c.arguments);
    ParseCommandLine(engine);
    EXPECT_TRUE(engine.startup.gotoGiven) << c.place;
    EXPECT_EQ(engine.startup.gotoPlace, c.place);
    // The row with the joined --goto= has no -N, so the place itself has to switch resident mode
    // off.
    EXPECT_FALSE(engine.settings.residentMode) << "a place opens the viewer";
    EXPECT_TRUE(engine.settings.exitPrompt) << c.place;
    EXPECT_FALSE(engine.settings.fullScreen) << c.place;
    // Guards the "What?" row: a question mark elsewhere in the tail, even inside a file name, asks
    // for the usage screen.
    EXPECT_FALSE(engine.settings.showUsage) << c.place;
    EXPECT_FALSE(engine.settings.showHelp) << c.place;
    EXPECT_FALSE(engine.settings.noMemoryScan) << c.place;
    // Guards the quoted "q" in the second row, which would otherwise be taken as lookup text.
    EXPECT_FALSE(engine.settings.lookupPending) << c.place;
  }
}

// After "--" every argument is text: "-text" is looked up and sets no option.
TEST(BuildCommandTail, EverythingAfterTwoDashesIsText) {
  SimPlatform machine;
  machine.platform().traits = LinuxTraits;
  Engine engine(machine.platform());
  const std::vector<std::string_view> arguments = {"-N", "--", "-s"};
  engine.startup.commandTail = BuildCommandTail(arguments);
  // The two dashes themselves are dropped; only the quotes carry the information that "-s" is
  // text.
  EXPECT_EQ(engine.startup.commandTail, " -N \"-s\"");
  ParseCommandLine(engine);
  EXPECT_EQ(std::string(engine.search.searchText.data()), "-s");
  EXPECT_TRUE(engine.settings.lookupPending);
  // In the tail a quote, not a blank, stands before -s, so it does not match as an option.
  EXPECT_FALSE(engine.settings.noMemoryScan);
}

}  // namespace
}  // namespace qx
