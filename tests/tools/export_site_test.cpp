/*
 * Checks the export inside the test process, with guides built in code and a simulated disk. The
 * first tests hand text and styled lines straight to the renderers, the middle ones run
 * ExportGuide on a whole guide, and the last ones check how the --export arguments are accepted
 * and read. Exported serves the tests that look at page contents: it runs the export and collects
 * the files by name, so a test only has to search strings. The disk keeps names in capitals while
 * the links are in lower case, so links are raised with Upper before they are looked up.
 */
#include "tools/export_site.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/sim/sim_platform.h"
#include "startup/command_line.h"
#include "tests/support/document_fixture.h"
#include "tests/support/site_links.h"
#include "tools/site_writer.h"

namespace qx {
namespace {

using build::GuideBuilder;
using build::Target;
using test::DocumentMachine;

// A view of the same characters, not a copy, so the text must outlive it. A C string passed here
// ends at its first zero byte.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Guide text reaches a page as characters, never as markup.
TEST(SiteWriter, EscapesGuideTextForEachFormat) {
  struct Case {
    const char* guide;
    const char* html;
    const char* markdown;
  };
  // HTML needs only the angle brackets, the ampersand and both quotes replaced, so Markdown's own
  // signs pass through. Markdown gets a backslash before its punctuation, including the dot that
  // would turn "1. item" into a list. In the last case the bytes are characters of code page 437:
  // 0x01 is a smiling face and 0xB3 a vertical line, not control codes.
  const Case cases[] = {
      {"a<b>c", "a&lt;b&gt;c", "a\\<b\\>c"},
      {"x & y", "x &amp; y", "x \\& y"},
      {"say \"hi\" 'o'", "say &quot;hi&quot; &#39;o&#39;", "say \\\"hi\\\" \\'o\\'"},
      {"*em* _u_ [l](x) #h `c` |t| !i", "*em* _u_ [l](x) #h `c` |t| !i",
       "\\*em\\* \\_u\\_ \\[l\\]\\(x\\) \\#h \\`c\\` \\|t\\| \\!i"},
      {"1. item", "1. item", "1\\. item"},
      {"\x01\x1b\x7f\xb3\xfe", "\u263a\u2190\u2302\u2502\u25a0", "\u263a\u2190\u2302\u2502\u25a0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HtmlText(GuideText(c.guide)), c.html) << c.guide;
    EXPECT_EQ(MarkdownText(GuideText(c.guide)), c.markdown) << c.guide;
    // None of these texts holds a caret, so the renderer for styled lines must give the same
    // result as plain escaping.
    EXPECT_EQ(HtmlLine(Bytes(c.guide)), c.html) << c.guide;
  }
}

// The styles of a line become classes the way the viewer draws them: one style at a time, a
// toggle of the style that is on ends it.
TEST(SiteWriter, StylesBecomeClasses) {
  struct Case {
    const char* line;
    const char* html;
  };
  // After ^A come two hex digits, background then foreground: 1E gives g1 and f14. ^N returns to
  // normal, ^^ is a caret, and ^C41 is the character with code 0x41, an A. A new style closes the
  // span before it, so spans never nest, and one still open at the end of the line is closed
  // there. Switching a style on and off with nothing between writes no span.
  const Case cases[] = {
      {"^Bbold^B plain", "<span class=\"b\">bold</span> plain"},
      {"^Uund^U", "<span class=\"u\">und</span>"},
      {"^Rrev^R", "<span class=\"r\">rev</span>"},
      {"^A1Ecol^Nn", "<span class=\"f14 g1\">col</span>n"},
      {"^Bb^Uu^U.", "<span class=\"b\">b</span><span class=\"u\">u</span>."},
      {"^A4Fa^Bb^B", "<span class=\"f15 g4\">a</span><span class=\"b\">b</span>"},
      {"^B<&>^B", "<span class=\"b\">&lt;&amp;&gt;</span>"},
      {"^^ and ^C41", "^ and A"},
      {"^Bcut at the end", "<span class=\"b\">cut at the end</span>"},
      {"^B^B", ""},
      {"a\xff\x03z", "a   z"},  // a run of three blanks
  };
  for (const Case& c : cases)
    EXPECT_EQ(HtmlLine(Bytes(c.line)), c.html) << c.line;
}

// The entry's first line is four backticks, which would close a fence of four or fewer and let the
// rest of the entry out as Markdown. The expected fence therefore has five.
TEST(SiteWriter, AFenceIsLongerThanAnyRunOfBackticksInTheEntry) {
  EntryPage page;
  page.title = "t";
  page.lines = {{'`', '`', '`', '`'}, {'x'}};
  const std::string md = RenderEntryPage(page, SiteFormat::Markdown);
  EXPECT_NE(md.find("\n`````\n````\nx\n`````\n"), std::string::npos) << md;
}

// The pages written for a guide built in code, on the simulated disk.
struct Exported {
  DocumentMachine d;
  ExportResult result;
  std::map<std::string, std::string> files;  // name (as the disk keeps it) to text

  Exported(const GuideBuilder& guide, SiteFormat format) : d(guide) {
    d.machine.environment.directories.push_back("C:\\OUT");
    result = ExportGuide(d.engine, {format, "C:\\NG\\TEST.NG", "C:\\OUT"});
    // Lists whatever the directory holds and not just the expected names, so a stray or temporary
    // file shows up when a test compares the set of names.
    FindData found;
    for (bool more = d.engine.platform.dos.FindFirst("C:\\OUT\\*.*", found); more;
         more = d.engine.platform.dos.FindNext(found)) {
      const std::string name = found.name.data();
      const auto bytes = d.machine.disk.FileBytes("C:\\OUT\\" + name);
      files[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  // Finds a page through the label its entry has in the builder: the page's name is the letter E
  // and the entry's file offset in decimal. A page that was not written gives an empty string, so
  // a search in it fails and its absence can be tested too.
  std::string Page(const std::string& label, const char* extension = ".HTML") const {
    const auto found = files.find("E" + std::to_string(d.At(label)) + extension);
    return found == files.end() ? std::string{} : found->second;
  }
};

// Collects every href of the page, including those the export adds around the guide's own links.
std::vector<std::string> Hrefs(const std::string& html) {
  return test::Between(html, "href=\"", "\"");
}

// Changes ASCII letters only, which is enough for names made of a letter, digits and an extension.
std::string Upper(std::string text) {
  for (char& c : text)
    c = UpperAscii(c);
  return text;
}

// start leads to entry, and entry leads back to start and to itself, so following links without
// remembering visited entries would not end. Both are also menu items. The line "Nowhere" has a
// target far beyond the end of this small file. Tests may add further menus and entries to the
// returned builder.
GuideBuilder Cycle() {
  GuideBuilder guide;
  guide.Title("Cycle");
  guide.Menu("Topics").Item("Start", "start").Item("Also the entry", "entry");
  guide.Short("start").Line("To the entry", "entry").Line("Nowhere", Target::Raw(0x7FFFFFF0));
  guide.Long("entry").Text("text").SeeAlso("Back", "start").SeeAlso("Itself", "entry");
  return guide;
}

// A cycle of links (and two menu items to one entry) writes each entry once, and every link of
// every page leads to a file that was written.
TEST(ExportGuide, WritesEachEntryOnceAndEveryLinkResolves) {
  const Exported out(Cycle(), SiteFormat::Html);
  ASSERT_TRUE(out.result.ok()) << out.result.error;
  std::set<std::string> names;
  for (const auto& [name, text] : out.files)
    names.insert(name);
  const std::set<std::string> expected = {"INDEX.HTML", "STYLE.CSS",
                                          "E" + std::to_string(out.d.At("start")) + ".HTML",
                                          "E" + std::to_string(out.d.At("entry")) + ".HTML"};
  // Comparing whole sets catches a surplus file as well as a missing one.
  EXPECT_EQ(names, expected);
  // Only entries are counted, so the result is 2 although four files were written.
  EXPECT_EQ(out.result.pages, 2U);
  std::size_t links = 0;
  for (const auto& [name, text] : out.files) {
    for (const std::string& href : Hrefs(text)) {
      ++links;
      EXPECT_EQ(out.files.count(Upper(href)), 1U) << name << " links to " << href;
    }
  }
  // The guide accounts for five links: two menu items, one line of start and two topics of entry.
  // The rest are added by the export itself.
  EXPECT_GE(links, 7U);
  EXPECT_NE(out.Page("entry").find("<a href=\"e" + std::to_string(out.d.At("start")) +
                                   ".html\">Back</a>"),
            std::string::npos);
}

// A line, topic or item whose entry the file does not hold is written as text, not a link.
TEST(ExportGuide, ALinkToAnEntryTheFileCannotReadIsText) {
  GuideBuilder guide = Cycle();
  // 0x00FFFFFF is about 16.7 million, far past the end of this guide, while "None" has no target
  // at all. Both must come out as plain list items.
  guide.Menu("More").Item("Broken", Target::Raw(0x00FFFFFF)).Item("None");
  // No menu, line or topic names this entry. The export finds entries by following links, so it
  // gets no page.
  guide.Long("lonely").Text("x").SeeAlso("Gone", Target::Raw(0x7FFFFFF0));
  const Exported out(guide, SiteFormat::Html);
  ASSERT_TRUE(out.result.ok()) << out.result.error;
  const std::string start = out.Page("start");
  // The expected text runs from the end of the linked first line to the end of the block, which
  // shows that no anchor was opened for "Nowhere".
  EXPECT_NE(start.find("</a>\nNowhere</pre>"), std::string::npos) << start;
  const std::string index = out.files.at("INDEX.HTML");
  EXPECT_NE(index.find("<li>Broken</li>"), std::string::npos) << index;
  EXPECT_NE(index.find("<li>None</li>"), std::string::npos) << index;
  EXPECT_EQ(out.Page("lonely"), "") << "no link reaches it";
}

TEST(ExportGuide, GuideTextOnThePagesIsEscaped) {
  GuideBuilder guide;
  guide.Title("<T & \"t\">").Credit("by <script>");
  // This item already looks like an HTML entity. Its ampersand has to be escaped again, giving
  // &amp;amp;, or the browser would show a bare & where the guide says &amp;.
  guide.Menu("M<e>nu").Item("<b>&amp;", "entry");
  guide.Long("entry").Text("if a < b && c > \"d\"").SeeAlso("<see>", "entry");
  const Exported out(guide, SiteFormat::Html);
  ASSERT_TRUE(out.result.ok()) << out.result.error;
  const std::string index = out.files.at("INDEX.HTML");
  EXPECT_NE(index.find("<title>&lt;T &amp; &quot;t&quot;&gt;</title>"), std::string::npos);
  EXPECT_NE(index.find("by &lt;script&gt;"), std::string::npos);
  EXPECT_NE(index.find("<h2>M&lt;e&gt;nu</h2>"), std::string::npos);
  EXPECT_NE(index.find("&lt;b&gt;&amp;amp;</a>"), std::string::npos);
  const std::string page = out.Page("entry");
  EXPECT_NE(page.find("if a &lt; b &amp;&amp; c &gt; &quot;d&quot;"), std::string::npos);
  EXPECT_NE(page.find("&lt;see&gt;</a>"), std::string::npos);
  // These must be absent from the whole page, so the export's own markup may not use them either.
  // The search minds case: "<T" does not match the page's own <title>.
  for (const char* raw : {"<script", "<b>", "<e>", "<see>", "<T"}) {
    EXPECT_EQ(index.find(raw), std::string::npos) << raw;
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  }
}

TEST(ExportGuide, MarkdownLinksThePagesAndEscapesTheText) {
  GuideBuilder guide;
  guide.Title("*Guide*");
  guide.Menu("Topics").Item("[x](y)", "start");
  // The two leading blanks are expected to be gone from the link text, while the underscores are
  // escaped.
  guide.Short("start").Line("  _under_", "entry").Line("plain");
  guide.Long("entry").Text("a *b* <c>").SeeAlso("Up", "start");
  const Exported out(guide, SiteFormat::Markdown);
  ASSERT_TRUE(out.result.ok()) << out.result.error;
  const std::string index = out.files.at("INDEX.MD");
  const std::string start = "e" + std::to_string(out.d.At("start")) + ".md";
  const std::string entry = "e" + std::to_string(out.d.At("entry")) + ".md";
  EXPECT_NE(index.find("# \\*Guide\\*\n"), std::string::npos) << index;
  EXPECT_NE(index.find("- [\\[x\\]\\(y\\)](" + start + ")\n"), std::string::npos) << index;
  const std::string shortPage = out.Page("start", ".MD");
  EXPECT_NE(shortPage.find("- [\\_under\\_](" + entry + ")\n- plain\n"), std::string::npos)
      << shortPage;
  const std::string longPage = out.Page("entry", ".MD");
  // Inside a fence Markdown takes text literally, so a backslash there would be shown to the
  // reader. The entry's text must stay as it is; titles and link texts are escaped.
  EXPECT_NE(longPage.find("```\na *b* <c>\n```\n"), std::string::npos) << longPage;
  EXPECT_NE(longPage.find("- [Up](" + start + ")"), std::string::npos) << longPage;
  EXPECT_EQ(out.files.count("STYLE.CSS"), 0U);
}

// A file of an earlier export is replaced whole, and no temporary file stays behind.
TEST(ExportGuide, OverwritesItsOwnFilesThroughATemporaryOne) {
  DocumentMachine d(Cycle());
  // Stands for the remains of an earlier export: a finished page with other contents and a
  // temporary file that was never renamed.
  d.machine.disk.AddFile("C:\\OUT\\INDEX.HTML", {'o', 'l', 'd'});
  d.machine.disk.AddFile("C:\\OUT\\STYLE.CSS.PART", {'c', 'u', 't'});
  d.machine.environment.directories.push_back("C:\\OUT");
  const ExportResult result =
      ExportGuide(d.engine, {SiteFormat::Html, "C:\\NG\\TEST.NG", "C:\\OUT"});
  ASSERT_TRUE(result.ok()) << result.error;
  const auto index = d.machine.disk.FileBytes("C:\\OUT\\INDEX.HTML");
  // The page must begin with its document type, so nothing of the three old bytes is left in
  // front.
  EXPECT_EQ(std::string(index.begin(), index.end()).rfind("<!DOCTYPE html>", 0), 0U);
  EXPECT_FALSE(d.machine.disk.Exists("C:\\OUT\\STYLE.CSS.PART"));
  EXPECT_FALSE(d.machine.disk.Exists("C:\\OUT\\INDEX.HTML.PART"));
}

TEST(ExportGuide, MakesTheDirectoryWhenItIsMissing) {
  DocumentMachine d(Cycle());
  d.machine.environment.directories.push_back("C:\\SITE");
  const ExportResult result =
      ExportGuide(d.engine, {SiteFormat::Html, "C:\\NG\\TEST.NG", "C:\\SITE"});
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_TRUE(d.machine.disk.Exists("C:\\SITE\\INDEX.HTML"));
}

TEST(ExportGuide, RefusesWhatItCannotDo) {
  struct Case {
    const char* name;
    const char* guide;
    const char* directory;
    const char* error;
  };
  // The first two cases fail on the guide, the last two on the directory. C:\NEW\SITE lacks its
  // parent as well, and the last case passes the guide file itself as the directory.
  const Case cases[] = {
      {"no guide", "C:\\NG\\NONE.NG", "C:\\OUT", "C:\\NG\\NONE.NG cannot be opened"},
      {"not a guide", "C:\\NG\\TEXT.NG", "C:\\OUT", "C:\\NG\\TEXT.NG is not a help file"},
      {"two levels", "C:\\NG\\TEST.NG", "C:\\NEW\\SITE",
       "cannot make the directory C:\\NEW\\SITE: no such file or directory"},
      {"a file", "C:\\NG\\TEST.NG", "C:\\NG\\TEST.NG", "not a directory: C:\\NG\\TEST.NG"},
  };
  for (const Case& c : cases) {
    // A new machine for each case keeps files and errors of one from reaching the next.
    DocumentMachine d(Cycle());
    d.machine.disk.AddFile("C:\\NG\\TEXT.NG", std::vector<std::uint8_t>(400, 'x'));
    const ExportResult result = ExportGuide(d.engine, {SiteFormat::Html, c.guide, c.directory});
    // Only the start is compared, so an error may carry more detail after the expected words.
    EXPECT_EQ(result.error.substr(0, std::string_view(c.error).size()), c.error) << c.name;
    EXPECT_FALSE(d.machine.disk.Exists("C:\\OUT\\INDEX.HTML")) << c.name;
  }
}

TEST(ExportCommandLine, ChecksTheFormatAndTheValues) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* refusal;  // empty: taken
  };
  // Exactly three values must follow --export. The format is accepted in either case, and the two
  // values after it may even look like options.
  const Case cases[] = {
      {{"--export", "html", "g.ng", "dir"}, ""},
      {{"--export", "MD", "-F", "-N"}, ""},  // the values, whatever they look like
      {{"--export"}, "qx: --export needs a format (html or md), a help file and a directory"},
      {{"--export", "html", "g.ng"},
       "qx: --export needs a format (html or md), a help file and a directory"},
      {{"--export", "pdf", "g.ng", "d"}, "qx: --export takes html or md, not pdf"},
  };
  for (const Case& c : cases) {
    // An accepted command line gives no value, which becomes the empty string used for it in the
    // table.
    EXPECT_EQ(CheckArguments(c.arguments).value_or(""), c.refusal) << c.arguments.size();
  }
}

// The values are taken as typed, whatever they hold, and never reach the option table.
TEST(ExportCommandLine, TheValuesReachTheRequestAsTyped) {
  SimPlatform machine;
  machine.platform().traits = LinuxTraits;
  Engine engine(machine.platform());
  // The quotes, the blanks and the option-like -S and -U inside these values would all cause
  // trouble if the text were split again or parsed for options.
  const std::vector<std::string_view> arguments = {"--export", "md", "My \"Guides\"/a -S.ng",
                                                   "out -U dir"};
  ASSERT_EQ(CheckArguments(arguments), std::nullopt);
  const auto request = ReadExportCommand(arguments);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->format, SiteFormat::Markdown);
  EXPECT_EQ(request->guide, "My \"Guides\"/a -S.ng");
  EXPECT_EQ(request->directory, "out -U dir");
  // The same arguments now take the ordinary way through the command tail and its parser. The two
  // settings checked below stay false only if nothing of the values is read as an option there.
  engine.startup.commandTail = BuildCommandTail(arguments);
  ParseCommandLine(engine);
  EXPECT_FALSE(engine.settings.noMemoryScan);
  EXPECT_FALSE(engine.settings.unloadRequested);
  const std::vector<std::string_view> text = {"-N", "--", "--export", "html", "a", "b"};
  EXPECT_EQ(ReadExportCommand(text), std::nullopt) << "after -- it is text";
}

}  // namespace
}  // namespace qx
