// The pages of an exported guide, as HTML or Markdown: entry lines with their styles, links to
// other pages, the index with the menus and credits, and the one stylesheet. Everything here is
// text in, text out. Entry lines arrive as the file's decoded bytes (with their styles); every
// other text as UTF-8. All of it leaves escaped, so no byte of a guide becomes markup.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "screen/text_screen.h"

namespace qx {

enum class SiteFormat : std::uint8_t { Html, Markdown };

inline constexpr std::string_view StyleSheetName = "style.css";

// The page of the entry at offset ("e1234.html"); names are only ever made here, from numbers.
std::string PageFileName(std::uint32_t offset, SiteFormat format);
std::string IndexFileName(SiteFormat format);

// UTF-8 text escaped for the format's text; control characters are left out.
std::string HtmlText(std::string_view utf8);
std::string MarkdownText(std::string_view utf8);
// Bytes of the guide (a title, an item, a topic) as UTF-8, through the guide's code page.
std::string GuideText(std::string_view guideBytes, CodePage page = CodePage::Cp437);
// A decoded entry line as UTF-8 without its styles, as the viewer shows its characters.
std::string PlainLine(std::span<const std::uint8_t> line, CodePage page = CodePage::Cp437);
// A decoded entry line as HTML: characters escaped, each run of one style in a span whose
// class names the style ("b", "u", "r", or "fN gN" for a colour the line sets).
std::string HtmlLine(std::span<const std::uint8_t> line, CodePage page = CodePage::Cp437);

// A line or item that leads to another page; file is empty when its entry cannot be read, and
// the text is then written as plain text.
struct SiteLink {
  std::string text;  // UTF-8
  std::optional<std::string> file;
};

struct EntryPage {
  std::string title;  // UTF-8: the way to the entry, its place's parts joined by " > "
  bool longEntry = true;
  std::vector<std::vector<std::uint8_t>> lines;       // decoded, as the reader gives them
  std::vector<std::optional<std::string>> lineLinks;  // a short entry's: each line's page
  std::vector<SiteLink> related;                      // a long entry's Related Topics
  CodePage codePage = CodePage::Cp437;                // the lines' characters are in it
};

struct IndexPage {
  std::string title;                 // UTF-8
  std::vector<std::string> credits;  // UTF-8, empty lines left out
  struct Menu {
    std::string title;  // UTF-8
    std::vector<SiteLink> items;
  };
  std::vector<Menu> menus;
};

std::string RenderEntryPage(const EntryPage& page, SiteFormat format);
std::string RenderIndexPage(const IndexPage& page, SiteFormat format);
// The stylesheet of the HTML pages: the PC's sixteen colours and the viewer's colour set.
std::string StyleSheet(const ColorSet& colors);

}  // namespace qx
