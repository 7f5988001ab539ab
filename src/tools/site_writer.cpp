/*
 * Builds complete HTML or Markdown page texts from entry and index structures, and the stylesheet
 * that the HTML pages link to. RenderEntryPage and RenderIndexPage choose a renderer by format,
 * and the renderer appends to one string from head to tail. Entry lines start as guide bytes and
 * pass through the code page: HtmlLine keeps their styles as spans, while PlainLine drops them for
 * Markdown. Titles, items and credits are already UTF-8 and go through HtmlText or MarkdownText.
 * No state is kept between calls, but the class names PenState produces must match the selectors
 * StyleSheet writes.
 */
#include "tools/site_writer.h"

#include <algorithm>
#include <array>

#include "document/entry_text.h"
#include "platform/cp437.h"

namespace qx {
namespace {

// The one conversion of a guide's characters, through the guide's code page.
char32_t GuideCharacter(CodePage page, std::uint8_t code) {
  return ToUnicode(page, code);
}

// Quotes are escaped as well as the angle brackets and the ampersand, because HtmlText also fills
// href values, where a bare double quote would end the attribute.
void AppendHtmlCharacter(std::string& out, char32_t c) {
  switch (c) {
    case U'&':
      out += "&amp;";
      return;
    case U'<':
      out += "&lt;";
      return;
    case U'>':
      out += "&gt;";
      return;
    case U'"':
      out += "&quot;";
      return;
    case U'\'':
      out += "&#39;";
      return;
    default:
      AppendUtf8(out, c);
  }
}

// The four ranges are the gaps around the digits and letters between '!' and '~'. Space, letters,
// digits and everything beyond ASCII fall outside, so "a.b" becomes "a\.b" while an accented
// letter gets no backslash.
bool IsAsciiPunctuation(char32_t c) {
  return (c >= U'!' && c <= U'/') || (c >= U':' && c <= U'@') || (c >= U'[' && c <= U'`') ||
         (c >= U'{' && c <= U'~');
}

// Every ASCII punctuation character is taken literally behind a backslash, so no character of
// a guide starts emphasis, a link, a heading, a list or raw HTML.
void AppendMarkdownCharacter(std::string& out, char32_t c) {
  if (IsAsciiPunctuation(c)) out.push_back('\\');
  AppendUtf8(out, c);
}

// The pen of entry text as the viewer keeps it: one style at a time; a toggle of the style
// that is on gives normal text, any other toggle or a colour replaces it.
enum class Pen : std::uint8_t { Normal, Bold, Reverse, Underline, Colour };

struct PenState {
  Pen pen = Pen::Normal;
  std::uint8_t attribute = 0;

  // Styles do not stack: with Bold on, toggling Underline gives Underline alone, and toggling
  // Underline again gives Normal, not Bold.
  void Toggle(Pen wanted) { pen = pen == wanted ? Pen::Normal : wanted; }
  std::string ClassName() const {
    switch (pen) {
      case Pen::Normal:
        return {};
      case Pen::Bold:
        return "b";
      case Pen::Reverse:
        return "r";
      case Pen::Underline:
        return "u";
      case Pen::Colour:
        // The low four bits choose the text colour and the high four the background: 0x1E gives
        // "f14 g1", two classes that StyleSheet defines separately.
        return "f" + std::to_string(attribute & 0x0F) + " g" + std::to_string(attribute >> 4);
    }
    return {};
  }
};

// The entry lines in a pre block. The newline behind <pre> is the one the parser drops, so a
// first line that is empty stays a line.
void AppendHtmlLines(std::string& out, const EntryPage& page) {
  out += "<pre class=\"entry\">\n";
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    if (i > 0) out += '\n';
    // lineLinks may be shorter than lines; a line past its end gets a null pointer here and is
    // written without a link.
    const std::optional<std::string>* link =
        i < page.lineLinks.size() ? &page.lineLinks[i] : nullptr;
    // A long entry's lines stay unlinked even if lineLinks is filled; its links come from the
    // related list instead.
    const bool linked = !page.longEntry && link != nullptr && link->has_value();
    if (linked) out += "<a href=\"" + HtmlText(**link) + "\">";
    out += HtmlLine(page.lines[i], page.codePage);
    if (linked) out += "</a>";
  }
  out += "</pre>\n";
}

std::string HtmlLink(const SiteLink& link) {
  if (!link.file) return HtmlText(link.text);
  return "<a href=\"" + HtmlText(*link.file) + "\">" + HtmlText(link.text) + "</a>";
}

std::string HtmlHead(std::string_view title) {
  std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out += HtmlText(title);
  out += "</title>\n<link rel=\"stylesheet\" href=\"";
  out += StyleSheetName;
  out += "\">\n</head>\n<body>\n";
  return out;
}

constexpr std::string_view HtmlTail = "</body>\n</html>\n";

std::string RenderHtmlEntry(const EntryPage& page) {
  std::string out = HtmlHead(page.title);
  out += "<nav><a href=\"" + IndexFileName(SiteFormat::Html) + "\">Index</a></nav>\n<h1>" +
         HtmlText(page.title) + "</h1>\n";
  AppendHtmlLines(out, page);
  // Without related topics the heading is left out too, so no empty list appears.
  if (!page.related.empty()) {
    out += "<h2>Related Topics</h2>\n<ul class=\"related\">\n";
    for (const SiteLink& link : page.related)
      out += "<li>" + HtmlLink(link) + "</li>\n";
    out += "</ul>\n";
  }
  out += HtmlTail;
  return out;
}

std::string RenderHtmlIndex(const IndexPage& page) {
  std::string out = HtmlHead(page.title);
  out += "<h1>" + HtmlText(page.title) + "</h1>\n";
  if (!page.credits.empty()) {
    out += "<pre class=\"credits\">\n";
    for (std::size_t i = 0; i < page.credits.size(); ++i) {
      if (i > 0) out += '\n';
      out += HtmlText(page.credits[i]);
    }
    out += "</pre>\n";
  }
  for (const IndexPage::Menu& menu : page.menus) {
    out += "<h2>" + HtmlText(menu.title) + "</h2>\n<ul class=\"menu\">\n";
    for (const SiteLink& item : menu.items)
      out += "<li>" + HtmlLink(item) + "</li>\n";
    out += "</ul>\n";
  }
  out += HtmlTail;
  return out;
}

std::string MarkdownLink(const SiteLink& link) {
  // Blanks in front would make an indented block of the item's text.
  std::string_view text = link.text;
  // For an empty or all-blank text find_first_not_of returns npos, which is more than
  // remove_prefix may take; min turns it into the full length and leaves an empty text.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (!link.file) return MarkdownText(text);
  return "[" + MarkdownText(text) + "](" + *link.file + ")";
}

// A fence longer than any run of backticks in the text, so nothing in it closes the block.
std::string FenceFor(const std::vector<std::string>& lines) {
  std::size_t longest = 0;
  for (const std::string& line : lines) {
    std::size_t run = 0;
    for (const char c : line) {
      // Any other character resets the run, so separate backticks do not add up, and each line
      // starts again from zero.
      run = c == '`' ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  // Three is the shortest fence Markdown accepts. Text without backticks gets three, and a run of
  // three in the text gets a fence of four.
  return std::string(std::max<std::size_t>(3, longest + 1), '`');
}

std::string RenderMarkdownEntry(const EntryPage& page) {
  std::string out = "[Index](" + IndexFileName(SiteFormat::Markdown) + ")\n\n# " +
                    MarkdownText(page.title) + "\n\n";
  // A long entry goes into a fenced block unescaped, since backslashes would show up there as
  // text. A short entry becomes a list, whose lines MarkdownLink escapes.
  if (page.longEntry) {
    std::vector<std::string> lines;
    for (const auto& line : page.lines)
      lines.push_back(PlainLine(line, page.codePage));
    const std::string fence = FenceFor(lines);
    out += fence + "\n";
    for (const std::string& line : lines)
      out += line + "\n";
    out += fence + "\n";
  } else {
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      const std::vector<std::uint8_t>& bytes = page.lines[i];
      SiteLink link{PlainLine(bytes, page.codePage),
                    i < page.lineLinks.size() ? page.lineLinks[i] : std::nullopt};
      out += "- " + MarkdownLink(link) + "\n";
    }
  }
  if (!page.related.empty()) {
    out += "\n## Related Topics\n\n";
    for (const SiteLink& link : page.related)
      out += "- " + MarkdownLink(link) + "\n";
  }
  return out;
}

std::string RenderMarkdownIndex(const IndexPage& page) {
  std::string out = "# " + MarkdownText(page.title) + "\n\n";
  for (const std::string& credit : page.credits)
    out += MarkdownText(credit) + "\\\n";
  if (!page.credits.empty()) out += "\n";
  for (const IndexPage::Menu& menu : page.menus) {
    out += "## " + MarkdownText(menu.title) + "\n\n";
    for (const SiteLink& item : menu.items)
      out += "- " + MarkdownLink(item) + "\n";
    out += "\n";
  }
  return out;
}

// The PC's sixteen colours, as its VGA shows them.
constexpr std::array<std::string_view, 16> Palette{
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// Each half of the attribute is 0 to 15, so both indexes stay inside Palette. 0x1E gives #ffff55
// text on #0000aa.
std::string ColoursOf(std::uint8_t attribute) {
  return "color: " + std::string(Palette[attribute & 0x0F]) +
         "; background-color: " + std::string(Palette[attribute >> 4]) + ";";
}

}  // namespace

// The offset is written in decimal, so different offsets give different names, and the leading "e"
// with a digit behind it cannot clash with the index page.
std::string PageFileName(std::uint32_t offset, SiteFormat format) {
  return "e" + std::to_string(offset) + (format == SiteFormat::Html ? ".html" : ".md");
}

std::string IndexFileName(SiteFormat format) {
  return format == SiteFormat::Html ? "index.html" : "index.md";
}

std::string HtmlText(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    std::size_t used = 1;
    const char32_t c = DecodeUtf8(utf8, used);
    // Codes below the space are dropped, newline and tab included, so a title or item cannot break
    // over lines.
    if (c >= U' ') AppendHtmlCharacter(out, c);
    utf8.remove_prefix(used);
  }
  return out;
}

std::string MarkdownText(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    std::size_t used = 1;
    const char32_t c = DecodeUtf8(utf8, used);
    // Dropping newlines matters more here than in HTML: one inside a title or item would end the
    // heading or start a new block.
    if (c >= U' ') AppendMarkdownCharacter(out, c);
    utf8.remove_prefix(used);
  }
  return out;
}

std::string GuideText(std::string_view guideBytes, CodePage page) {
  std::string out;
  for (const char byte : guideBytes)
    AppendUtf8(out, GuideCharacter(page, static_cast<std::uint8_t>(byte)));
  return out;
}

std::string PlainLine(std::span<const std::uint8_t> line, CodePage page) {
  std::string out;
  for (const char byte : PlainText(line))
    AppendUtf8(out, GuideCharacter(page, static_cast<std::uint8_t>(byte)));
  return out;
}

// Toggles only change the pen; a span is opened or closed when the next character is written.
// Bold, "A", Bold, "B" gives a "b" span around A and then a plain B, and toggles with no character
// between them leave no empty span. The pen starts at Normal on each call, so a style does not
// carry over to the next line.
std::string HtmlLine(std::span<const std::uint8_t> line, CodePage page) {
  std::string out;
  PenState pen;
  std::string open;  // the class of the span that is open; empty: none
  const auto put = [&](char32_t c) {
    const std::string wanted = pen.ClassName();
    // The old span is closed before the new one opens, so spans never nest and the single name in
    // open is enough to track them.
    if (wanted != open) {
      if (!open.empty()) out += "</span>";
      if (!wanted.empty()) out += "<span class=\"" + wanted + "\">";
      open = wanted;
    }
    AppendHtmlCharacter(out, c);
  };
  std::size_t position = 0;
  // position carries the reading place from one call to the next, so both calls must use the same
  // variable.
  for (TextItem item = NextTextItem(line, position); item.token != TextToken::End;
       item = NextTextItem(line, position)) {
    switch (item.token) {
      case TextToken::Character:
        put(GuideCharacter(page, item.value));
        break;
      case TextToken::BlankRun:
        // Blanks go through put as characters do, so a run inside a coloured or reversed stretch
        // keeps its background.
        for (int i = 0; i < item.value; ++i)
          put(U' ');
        break;
      case TextToken::Attribute:
        // A colour replaces whatever style was on. A later Bold replaces the colour in turn, and a
        // second Bold leads to Normal, not back to the colour.
        pen.pen = Pen::Colour;
        pen.attribute = item.value;
        break;
      case TextToken::Bold:
        pen.Toggle(Pen::Bold);
        break;
      case TextToken::Reverse:
        pen.Toggle(Pen::Reverse);
        break;
      case TextToken::Underline:
        pen.Toggle(Pen::Underline);
        break;
      case TextToken::Normal:
        pen.pen = Pen::Normal;
        break;
      case TextToken::End:
        break;
    }
  }
  // A style still on at the end of the line is closed here, so the span ends before
  // AppendHtmlLines writes the closing link tag or the next line.
  if (!open.empty()) out += "</span>";
  return out;
}

std::string RenderEntryPage(const EntryPage& page, SiteFormat format) {
  return format == SiteFormat::Html ? RenderHtmlEntry(page) : RenderMarkdownEntry(page);
}

std::string RenderIndexPage(const IndexPage& page, SiteFormat format) {
  return format == SiteFormat::Html ? RenderHtmlIndex(page) : RenderMarkdownIndex(page);
}

std::string StyleSheet(const ColorSet& colors) {
  std::string css =
      "body { font-family: monospace; margin: 1em; " + ColoursOf(colors.normal) + " }\n";
  css += "pre { margin: 0.5em 0; }\n";
  // Links take the colour of the text around them, so a linked line is not repainted in the
  // browser's link colour.
  css += "a { color: inherit; }\n";
  css += "nav a { margin-right: 1em; }\n";
  css += ".b { font-weight: bold; " + ColoursOf(colors.bold) + " }\n";
  css += ".u { text-decoration: underline; " + ColoursOf(colors.underline) + " }\n";
  css += ".r { " + ColoursOf(colors.highlight) + " }\n";
  // Text and background colours get separate rules, so 16 and 16 cover all 256 attribute values.
  // The number in the class name is the index into Palette, which ties its order to
  // PenState::ClassName.
  for (std::size_t i = 0; i < Palette.size(); ++i) {
    css += ".f" + std::to_string(i) + " { color: " + std::string(Palette[i]) + "; }\n";
  }
  for (std::size_t i = 0; i < Palette.size(); ++i) {
    css += ".g" + std::to_string(i) + " { background-color: " + std::string(Palette[i]) + "; }\n";
  }
  return css;
}

}  // namespace qx
