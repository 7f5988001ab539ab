// The export of each real guide, written by the real qx and opened in headless Chromium: the
// index page renders, every link of every page leads to a file that was written, and the text
// of an entry's page in the browser is the entry's text as the reader gives it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/entry_text.h"
#include "document/entry_window.h"
#include "platform/cp437.h"
#include "tests/support/document_fixture.h"
#include "tests/support/record_walk.h"
#include "tests/support/site_links.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Opened in binary because it also reads the PNG, whose bytes must arrive unchanged. A file that
// cannot be opened gives an empty string, which then fails the check that uses it.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Single quotes keep the shell from splitting a path at blanks or expanding anything in it. The
// path must not hold a single quote of its own.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

bool HaveChromium() {
  return std::system("command -v chromium > /dev/null 2>&1") == 0;
}

// The pixels of a PNG as Chromium writes a screenshot: 8 bits a sample, RGB or RGBA, not
// interlaced. Empty when the file is anything else.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

// Each byte goes through uint8_t first because char may be signed: 0x89 would otherwise widen to
// 0xFFFFFF89 and spoil the upper bytes. The bytes 00 00 03 20 give 800. The caller makes sure that
// at + 3 lies inside the string.
std::uint32_t Be32(const std::string& bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3]));
}

// Picks whichever neighbour lies closest to a + b - c, with ties going to a, then b, as PNG
// requires; another tie order would decode some pixels wrongly. For a = 10, b = 20, c = 15 the
// estimate is 15, the distances are 5, 5 and 0, and the result is c.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

Image DecodePng(const std::string& file) {
  Image image;
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return image;
  std::string data;
  std::size_t channels = 0;
  // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte checksum, so 12 bytes
  // surround each body. The loop condition also keeps the subtraction in the length test from
  // wrapping below zero. The checksums are not compared.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = Be32(file, at);
    if (length > file.size() - at - 12) return {};
    const std::string type = file.substr(at + 4, 4);
    const std::size_t body = at + 8;
    // The header body is 13 bytes, with the interlace flag in the last one; asking for that length
    // keeps the fixed reads inside the chunk.
    if (type == "IHDR" && length >= 13) {
      image.width = Be32(file, body);
      image.height = Be32(file, body + 4);
      const int depth = static_cast<std::uint8_t>(file[body + 8]);
      const int colour = static_cast<std::uint8_t>(file[body + 9]);
      const int interlace = static_cast<std::uint8_t>(file[body + 12]);
      if (depth != 8 || interlace != 0 || (colour != 2 && colour != 6)) return {};
      channels = colour == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      // The IDAT chunks together carry one zlib stream that may be cut anywhere, so they are
      // joined before anything is decompressed.
      data += file.substr(body, length);
    }
    at = body + length + 4;
  }
  // No channels means that no header chunk was seen. The upper limits bound the buffer allocated
  // next to about 400 MB.
  if (channels == 0 || image.width == 0 || image.width > 10000 || image.height > 10000) return {};
  const std::size_t stride = image.width * channels;
  // Every row is preceded by one byte naming its filter. An 800 x 600 RGB image needs (2400 + 1) *
  // 600 = 1,440,600 bytes.
  std::vector<std::uint8_t> raw((stride + 1) * image.height);
  // uncompress takes the room available in size and leaves the number of bytes written there, so a
  // stream that ends early is noticed by the comparison after it.
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()) !=
          Z_OK ||
      size != raw.size()) {
    return {};
  }
  // The row above the first one counts as all zeros.
  std::vector<std::uint8_t> previous(stride, 0);
  std::vector<std::uint8_t> row(stride);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    for (std::size_t x = 0; x < stride; ++x) {
      // The neighbours are the same channel of the pixel to the left, above, and above left; left
      // of the first pixel they are zero. They must be decoded values, not filtered ones, hence
      // row and previous rather than in.
      const int a = x >= channels ? row[x - channels] : 0;
      const int b = previous[x];
      const int c = x >= channels ? previous[x - channels] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      if (filter == 4) predicted = Paeth(a, b, c);
      if (filter > 4) return {};
      // The sum wraps at 256, as the filters are defined: 250 + 10 is stored as 4. Filter 0 leaves
      // predicted at 0 and copies the byte.
      row[x] = static_cast<std::uint8_t>(in[x] + predicted);
    }
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &row[x * channels];
      // The alpha byte of an RGBA pixel is dropped, so both layouts give the same values.
      image.pixels.push_back((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
    }
    previous = row;
  }
  return image;
}

// Undoes encodeURIComponent byte by byte, so %E2%94%82 becomes the three UTF-8 bytes of one
// box-drawing character and the result can be compared with UTF-8 text. A percent sign must be
// followed by two hex digits, as that function writes it; std::stoi throws when it finds none.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The entry the index leads to first, and its text as the reader gives it, styles dropped.
struct FirstEntry {
  std::uint32_t offset = 0;
  std::string text;
};

FirstEntry ReadFirstEntry(const std::string& guide) {
  test::DocumentMachine d(test::ReadAll(guide));
  LoadMenus(d.engine);
  FirstEntry first;
  // A guide without menus starts at its first record; otherwise the first item of the first menu
  // decides. LoadMenus has to run before this, since it fills the tables read here.
  first.offset =
      d.engine.menus.menuCount == 0 ? FirstRecordOffset : d.engine.menus.itemTargets[0][0];
  d.Open(first.offset);
  for (int line = 0; line < d.engine.entry.lineCount; ++line) {
    // Asks for one line at a time, so the valid part of the buffer is that line alone. Newlines go
    // between lines and not after the last, to match the text of the page's pre element.
    ReadLineChunk(d.engine, line, line);
    const auto bytes =
        std::span<const std::uint8_t>(d.engine.readBuffer.bytes).first(d.engine.readBuffer.valid);
    if (line > 0) first.text += '\n';
    first.text += Cp437ToUtf8(PlainText(bytes));
  }
  return first;
}

// One page that shows the index across the whole window and loads the entry's page out of
// sight, copying its text (percent-encoded, so no markup can change it) into the document.
std::string Harness(const fs::path& site, std::uint32_t entry) {
  const std::string index = "file://" + (site / "index.html").string();
  const std::string page = "file://" + (site / ("e" + std::to_string(entry) + ".html")).string();
  // The load event waits for both frames, so the entry's document is complete when the script
  // reads it. If the page has no pre.entry, the fixed words written instead make the later text
  // comparison fail.
  return "<!DOCTYPE html><html><body style=\"margin:0\">\n"
         "<iframe id=\"index\" src=\"" +
         index +
         "\" style=\"border:0;width:100vw;height:100vh;display:block\"></iframe>\n"
         "<iframe id=\"entry\" src=\"" +
         page +
         "\" style=\"position:absolute;top:0;left:0;width:1px;height:1px;visibility:hidden\">"
         "</iframe>\n<div id=\"text\" style=\"display:none\"></div>\n<script>\n"
         "window.addEventListener('load', () => {\n"
         "  const pre = "
         "document.getElementById('entry').contentDocument.querySelector('pre.entry');\n"
         "  document.getElementById('text').textContent =\n"
         "      pre ? encodeURIComponent(pre.textContent) : 'no entry text';\n"
         "});\n</script></body></html>\n";
}

// Gives each guide its own scratch directory for the site, the browser's profile and its output,
// and removes the whole tree afterwards.
class ExportInChromium : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/qx-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  fs::path scratch_;
};

TEST_P(ExportInChromium, TheIndexRendersEveryLinkResolvesAndAPageHoldsTheEntrysText) {
  ASSERT_TRUE(HaveChromium()) << "chromium is not installed: run scripts/setup";
  const std::string guide = std::string(QX_REAL_GUIDES) + "/" + GetParam();
  const fs::path site = scratch_ / "site";
  ASSERT_EQ(
      std::system((std::string(QX_BINARY) + " --export html " + Quoted(guide) + " " + Quoted(site))
                      .c_str()),
      0);

  // Every href of every page names a file of the site.
  std::size_t pages = 0;
  std::size_t links = 0;
  for (const auto& file : fs::directory_iterator(site)) {
    if (file.path().extension() != ".html") continue;
    ++pages;
    const std::string html = ReadText(file.path());
    for (const std::string& target : test::Between(html, "href=\"", "\"")) {
      ++links;
      // The site is one flat directory, so a slash would mean a link that leads out of it.
      EXPECT_EQ(target.find('/'), std::string::npos) << file.path() << ": " << target;
      EXPECT_TRUE(fs::is_regular_file(site / target)) << file.path() << " links to " << target;
    }
  }
  // At least three pages guard against an export that wrote next to nothing and so passed the loop
  // above without testing much.
  EXPECT_GT(pages, 2U);
  EXPECT_GT(links, pages);

  const FirstEntry first = ReadFirstEntry(guide);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // browser opens it.
  std::ofstream(scratch_ / "harness.html") << Harness(site, first.offset);
  const fs::path shot = scratch_ / "index.png";
  const fs::path dom = scratch_ / "dom.html";
  // One run delivers both the screenshot and the final document. Without
  // --allow-file-access-from-files the harness script could not look into a frame loaded from
  // another file. Hiding the scrollbars leaves the full width to the page.
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu "
      "--allow-file-access-from-files --hide-scrollbars --user-data-dir=" +
      Quoted(scratch_ / "profile") + " --window-size=800,600 --screenshot=" + Quoted(shot) +
      " --dump-dom " + Quoted("file://" + (scratch_ / "harness.html").string()) + " > " +
      Quoted(dom) + " 2> " + Quoted(scratch_ / "chromium.log");
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n"
                                             << ReadText(scratch_ / "chromium.log");

  // The page's text in the browser is the entry's.
  const std::string document = ReadText(dom);
  // The opening tag must match the one in Harness letter for letter. Percent-encoded text holds no
  // '<', so the next closing tag is the right one.
  const auto text = test::Between(document, "<div id=\"text\" style=\"display:none\">", "</div>");
  ASSERT_EQ(text.size(), 1U) << document.substr(0, 2000);
  EXPECT_EQ(PercentDecoded(text.front()), first.text);

  // The index page is drawn: the guide's background across most of it, and text on it.
  const Image image = DecodePng(ReadText(shot));
  // An image that failed to decode has no pixels and is caught here too.
  ASSERT_EQ(image.pixels.size(), std::size_t{800} * 600) << "no screenshot of 800 x 600";
  std::map<std::uint32_t, std::size_t> counts;
  for (const std::uint32_t pixel : image.pixels)
    ++counts[pixel];
  constexpr std::uint32_t Background = 0x0000AA;  // the viewer's normal text, blue behind
  const std::size_t behind = counts[Background];
  // Of 480,000 pixels more than 240,000 must be background, and more than 960 must be something
  // else. The margins leave room for differences in fonts and smoothing.
  EXPECT_GT(behind, image.pixels.size() / 2) << "the stylesheet's background is missing";
  EXPECT_GT(image.pixels.size() - behind, image.pixels.size() / 500) << "no text was drawn";
}

INSTANTIATE_TEST_SUITE_P(RealGuides, ExportInChromium,
                         testing::Values("areacode.ng", "cl5ie101.ng", "dos-dk.ng", "perl.ng",
                                         "sbguide.ng"),
                         [](const testing::TestParamInfo<const char*>& guide) {
                           // A test name may hold only letters, digits and underscores, so it is
                           // cut at the first dot or hyphen: dos-dk.ng becomes dos. The shortened
                           // names must stay distinct.
                           std::string name = guide.param;
                           return name.substr(0, name.find_first_of(".-"));
                         });

}  // namespace
}  // namespace qx
