// The command lines of the shell commands: read from the arguments, never from the DOS tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/command_line.h"

namespace qx {
namespace {

// One command line and what reading it must give. For a refused line only the message counts: the
// test returns before it compares command, text, guides and flags, so ViewerOption leaves text
// empty although its line gives x.
struct LineCase {
  const char* name;
  // Views of string literals, which live as long as the program; a view of a temporary string
  // would dangle by the time the registered case runs.
  std::vector<std::string_view> arguments;
  ToolCommand command;
  std::string text;
  std::vector<std::string> guides;
  std::string flags;    // r: --regex, j: --json, c: --count, g: --goto, pNNN: -CPNNN
  std::string refusal;  // empty: taken
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's bytes, so it has to stay in the namespace of LineCase.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

// Folds the options into one string, so a single comparison catches an option that is missing and
// one that is set unasked. The letters come in this fixed order, not in that of the arguments:
// FindOptionsFirst gives rc, DumpCodePage p865.
std::string Flags(const ToolRequest& request) {
  // The first operand has to be a std::string, as two char pointers cannot be added; codePage is
  // read only once it is known to hold a value.
  return std::string(request.regex ? "r" : "") + (request.json ? "j" : "") +
         (request.count ? "c" : "") + (request.gotoGiven ? "g" : "") +
         (request.codePage ? "p" + std::to_string(CodePageNumber(*request.codePage)) : "");
}

class ToolLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ToolLineTest, ReadsTheCommandItsValuesAndOptions) {
  const LineCase& c = GetParam();
  const auto line = ReadToolCommand(c.arguments);
  // A refused line still yields a value, with the message inside; no value at all means the line
  // is not a shell command's. The check is fatal because the lines below dereference the result.
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->refusal.value_or(""), c.refusal);
  EXPECT_EQ(CheckArguments(c.arguments).value_or(""), c.refusal);
  if (!c.refusal.empty()) return;
  EXPECT_EQ(line->request.command, c.command);
  EXPECT_EQ(line->request.text, c.text);
  EXPECT_EQ(line->request.guides, c.guides);
  EXPECT_EQ(Flags(line->request), c.flags);
  // The viewer's option table never sees it.
  EXPECT_EQ(BuildCommandTail(c.arguments), "");
}

using C = ToolCommand;
// A leading dash alone does not decide what an argument is: right after --find, -U is taken as the
// text, while --json there is read as an option and leaves the text missing. After the text, -N is
// refused. The case names become test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolLineTest,
    testing::Values(
        LineCase{"List", {"--list"}, C::List, "", {}, "", ""},
        LineCase{"ListJson", {"--json", "--list"}, C::List, "", {}, "j", ""},
        LineCase{"Find", {"--find", "chmod"}, C::Find, "chmod", {}, "", ""},
        LineCase{"FindGuides",
                 {"--find", "x", "-F", "a.ng", "-f", "b"},
                 C::Find,
                 "x",
                 {"a.ng", "b"},
                 "",
                 ""},
        LineCase{"FindOptionsFirst",
                 {"--find", "--regex", "^a", "--count"},
                 C::Find,
                 "^a",
                 {},
                 "rc",
                 ""},
        LineCase{"FindTextLikeAnOption", {"--find", "-U"}, C::Find, "-U", {}, "", ""},
        LineCase{"FindTextWithAQuestionMark", {"--find", "why?"}, C::Find, "why?", {}, "", ""},
        LineCase{"FindAfterTwoDashes",
                 {"--find", "--json", "--", "--count"},
                 C::Find,
                 "--count",
                 {},
                 "j",
                 ""},
        LineCase{"Dump", {"--dump", "perl"}, C::Dump, "", {"perl"}, "", ""},
        LineCase{
            "DumpGoto", {"--dump", "perl", "--goto", "A > B:3"}, C::Dump, "", {"perl"}, "g", ""},
        LineCase{"FindWithoutText",
                 {"--find"},
                 C::Find,
                 "",
                 {},
                 "",
                 "qx: --find needs the text to find"},
        LineCase{"FindOnlyOptions",
                 {"--find", "--json"},
                 C::Find,
                 "",
                 {},
                 "",
                 "qx: --find needs the text to find"},
        LineCase{
            "DumpWithoutGuide", {"--dump"}, C::Dump, "", {}, "", "qx: --dump needs a help file"},
        LineCase{"TwoCommands",
                 {"--list", "--dump", "x"},
                 C::List,
                 "",
                 {},
                 "",
                 "qx: one of --list, --find and --dump at a time, not --dump"},
        LineCase{"OptionOfAnother",
                 {"--list", "--regex"},
                 C::List,
                 "",
                 {},
                 "",
                 "qx: --regex does not go with --list"},
        LineCase{"ViewerOption",
                 {"--find", "x", "-N"},
                 C::Find,
                 "",
                 {},
                 "",
                 "qx: -N does not go with --find"},
        LineCase{"FileWithoutName",
                 {"--find", "x", "-F"},
                 C::Find,
                 "",
                 {},
                 "",
                 "qx: -F needs a help file"},
        LineCase{
            "SecondText", {"--find", "x", "y"}, C::Find, "", {}, "", "qx: --find does not take y"},
        LineCase{"DumpCodePage", {"--dump", "dk", "-CP865"}, C::Dump, "", {"dk"}, "p865", ""},
        LineCase{"FindCodePageInLowerCase",
                 {"--find", "x", "-cp850", "-F", "a"},
                 C::Find,
                 "x",
                 {"a"},
                 "p850",
                 ""},
        LineCase{"CodePageUnknown",
                 {"--dump", "dk", "-CP999"},
                 C::Dump,
                 "",
                 {},
                 "",
                 "qx: -CP takes a code page: 437, 850, 852, 865 or 866 (-CP865), not -CP999"},
        LineCase{"CodePageWithList",
                 {"--list", "-CP865"},
                 C::List,
                 "",
                 {},
                 "",
                 "qx: -CP865 does not go with --list"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ToolLine, OtherCommandLinesAreTheViewers) {
  const std::vector<std::string_view> viewer{"-N", "-F", "perl.ng", "chmod"};
  // No value, rather than a refusal, leaves the line to the viewer, whose tail must then not be
  // empty: the reverse of what the table's accepted lines give.
  EXPECT_FALSE(ReadToolCommand(viewer).has_value());
  EXPECT_NE(BuildCommandTail(viewer), "");
  // After "--" a command's name is text.
  const std::vector<std::string_view> text{"-N", "--", "--list"};
  EXPECT_FALSE(ReadToolCommand(text).has_value());
}

}  // namespace
}  // namespace qx
