// The presenter's output fed to a real terminal emulator (libvterm): the emulated screen
// must show every cell as the cell buffer holds it.
#include "platform/posix/terminal/presenter.h"

#include <vterm.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace qx {
namespace {

// Indexed by PC colour, gives the ANSI colour. The PC has blue in bit 0 and red in bit 2, ANSI the
// other way round, so the table swaps those bits: 1 (blue) becomes 4, 6 (brown) becomes 3, and 0,
// 2, 5 and 7 stay.
constexpr std::array<int, 8> AnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// A libvterm terminal with its screen layer. The constructor hands libvterm the address of this
// object for the callback, so an Emulator must stay where it was built: after a move,
// cursorVisible would still be written at the old address.
struct Emulator {
  Emulator(int rows, int columns) : vt(vterm_new(rows, columns), vterm_free) {
    vterm_set_utf8(vt.get(), 1);
    screen = vterm_obtain_screen(vt.get());
    vterm_screen_reset(screen, 1);
    // libvterm keeps a pointer to this table, not a copy, so the table has to outlive the
    // constructor. All emulators share it; the instance arrives through the user pointer.
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<Emulator*>(user)->cursorVisible = value->boolean != 0;
      return 1;
    };
    // Hooked up after the reset, so cursorVisible starts from its own initial value and follows
    // the output fed later.
    vterm_screen_set_callbacks(screen, &callbacks, this);
  }
  void Feed(const std::string& bytes) { vterm_input_write(vt.get(), bytes.data(), bytes.size()); }
  VTermScreenCell Cell(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt.get()), &pos);
    return pos;
  }

  std::unique_ptr<VTerm, void (*)(VTerm*)> vt;
  VTermScreen* screen = nullptr;
  bool cursorVisible = true;
};

// Gives -1 for a colour that is not a palette index. AnsiIndex yields 0 to 15, so a direct colour
// fails the comparison.
int IndexOf(const VTermColor& color) {
  return VTERM_COLOR_IS_INDEXED(&color) ? color.indexed.idx : -1;
}

std::uint32_t RgbOf(const VTermColor& color) {
  if (!VTERM_COLOR_IS_RGB(&color)) return 0xFFFFFFFF;
  return (static_cast<std::uint32_t>(color.rgb.red) << 16) |
         (static_cast<std::uint32_t>(color.rgb.green) << 8) | color.rgb.blue;
}

int AnsiIndex(int pcColor) {
  return (pcColor >= 8 ? 8 : 0) + AnsiOfPc[static_cast<std::size_t>(pcColor & 7)];
}

// Compares every cell of the emulator with the frame; returns the first difference.
std::string Compare(const Emulator& emulator, const std::vector<Cell>& cells, int columns, int rows,
                    ColorMode mode, bool blink) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // The low byte is the character and the high byte the attribute: 0x1F41 is 'A' in foreground
      // 15 on background 1.
      const Cell cell = cells[static_cast<std::size_t>(row * columns + column)];
      const VTermScreenCell shown = emulator.Cell(column, row);
      const auto character = static_cast<std::uint8_t>(cell & 0xFF);
      const int attribute = cell >> 8;
      const std::string where = "cell " + std::to_string(column) + "," + std::to_string(row) +
                                " char " + std::to_string(character) + " attr " +
                                std::to_string(attribute) + ": ";
      const char32_t glyph = Cp437ToUnicode(character);
      // libvterm reports a cell nothing was written to as 0, which is accepted where the frame
      // holds a blank.
      if (shown.chars[0] != glyph && !(glyph == U' ' && shown.chars[0] == 0)) {
        return where + "shows U+" + std::to_string(shown.chars[0]);
      }
      const int foreground = attribute & 0x0F;
      const bool bit7 = (attribute & 0x80) != 0;
      // Bit 7 means either blinking or a bright background. Attribute 0xC7 gives background 4 and
      // a blinking cell with blink on, background 4 + 8 = 12 with blink off.
      const int background = ((attribute >> 4) & 7) + (bit7 && !blink ? 8 : 0);
      if (shown.attrs.blink != (bit7 && blink)) return where + "blink";
      if (mode == ColorMode::Ansi16) {
        if (IndexOf(shown.fg) != AnsiIndex(foreground))
          return where + "foreground " + std::to_string(IndexOf(shown.fg));
        if (IndexOf(shown.bg) != AnsiIndex(background))
          return where + "background " + std::to_string(IndexOf(shown.bg));
      } else if (mode == ColorMode::TrueColor) {
        if (RgbOf(shown.fg) != VgaPalette[static_cast<std::size_t>(foreground)])
          return where + "foreground rgb";
        if (RgbOf(shown.bg) != VgaPalette[static_cast<std::size_t>(background)])
          return where + "background rgb";
      } else {
        // Without colours, black on a coloured background (0x70) must be reversed, blue text
        // (0x01) underlined and bit 3 shown as bold. Masking the background with 7 drops the 8
        // added for brightness, so 0x80 is not reversed even with blink off.
        const int plain = foreground & 7;
        const bool reverse = (background & 7) != 0 && plain == 0;
        if (shown.attrs.reverse != reverse) return where + "reverse";
        if (shown.attrs.underline != (!reverse && plain == 1 ? 1 : 0)) return where + "underline";
        if (shown.attrs.bold != ((foreground & 8) != 0)) return where + "bold";
      }
    }
  }
  return {};
}

// Frames that together hold every character with every attribute.
std::vector<std::vector<Cell>> EveryCellFrames(int columns, int rows) {
  std::vector<std::vector<Cell>> frames;
  const int perFrame = columns * rows;
  for (int start = 0; start < 65536; start += perFrame) {
    std::vector<Cell> cells(static_cast<std::size_t>(perFrame));
    for (int i = 0; i < perFrame; ++i) {
      // At 2000 cells a frame the 65536 combinations take 33 frames. The last starts at 64000, and
      // its final 464 cells wrap round to repeat the first ones.
      const int n = (start + i) % 65536;
      // Characters change fastest, attributes step by 97 so neighbours differ.
      const int character = n % 256;
      // As 97 is odd, n / 256 times 97 takes every value modulo 256, so each character meets each
      // attribute exactly once. Character 2 in the second block, for example, gets 97 + 2 = 99.
      const int attribute = ((n / 256) * 97 + character) % 256;
      cells[static_cast<std::size_t>(i)] = static_cast<Cell>((attribute << 8) | character);
    }
    frames.push_back(std::move(cells));
  }
  return frames;
}

}  // namespace

// Found by argument-dependent lookup, so it stands beside the type.
void PrintTo(ColorMode mode, std::ostream* os) {
  // The enumerator's number is the index, so the names must follow its order. at() throws for a
  // value beyond the three.
  constexpr std::array<const char*, 3> Names{"Ansi16", "TrueColor", "Monochrome"};
  *os << Names.at(static_cast<std::size_t>(mode));
}

namespace {

// The ASCII table: bytes below 0x80 alone; frames in the terminal's line-drawing set where its
// acsc has the character, plain ASCII where it has not.
TEST(GlyphTable, AsciiTakesTheTerminalsLineDrawingOrPlainCharacters) {
  // An acsc string is made of pairs: the VT100 line-drawing letter, then the byte this terminal
  // wants for it. Here each letter stands for itself.
  const GlyphTable drawn =
      MakeGlyphTable(TextEncoding::Ascii, "``aaffggjjkkllmmnnooqqssttuuvvwwxx");
  const GlyphTable plain = MakeGlyphTable(TextEncoding::Ascii, "");
  for (int code = 0; code < 256; ++code) {
    const auto at = static_cast<std::size_t>(code);
    for (const GlyphTable* table : {&drawn, &plain}) {
      ASSERT_EQ(table->bytes[at].size(), 1U) << code;
      EXPECT_LT(static_cast<unsigned char>(table->bytes[at][0]), 0x80) << code;
    }
    EXPECT_FALSE(plain.lineDrawing[at]) << code;
  }
  struct Case {
    std::uint8_t code;
    const char* drawn;
    const char* plain;
  };
  for (const Case c : {Case{0xC9, "l", "+"}, Case{0xCD, "q", "-"}, Case{0xBA, "x", "|"},
                       Case{0xC4, "q", "-"}, Case{0xB6, "u", "+"}, Case{0xDB, "0", "#"}}) {
    const bool hasIt = c.code != 0xDB;  // the acsc above has no block
    EXPECT_EQ(drawn.lineDrawing[c.code], hasIt) << int{c.code};
    EXPECT_EQ(drawn.bytes[c.code], hasIt ? c.drawn : c.plain) << int{c.code};
    EXPECT_EQ(plain.bytes[c.code], c.plain) << int{c.code};
  }
  EXPECT_EQ(plain.bytes[0x82], "e");
  EXPECT_EQ(plain.bytes[0x10], ">");
  EXPECT_EQ(plain.bytes['A'], "A");
}

// GoogleTest needs names that differ and hold only letters, digits and underscores. The suffix
// tells the two Ansi16 cases apart.
std::string ModeName(const testing::TestParamInfo<std::pair<ColorMode, bool>>& param) {
  std::ostringstream name;
  PrintTo(param.param.first, &name);
  return name.str() + (param.param.second ? "_Blink" : "_Bright");
}

// The flag says what attribute bit 7 means: true for blinking, false for a bright background.
class PresenterModes : public testing::TestWithParam<std::pair<ColorMode, bool>> {};

// One presenter and one emulator take the frames in turn, so from the second frame on the test
// also covers output written as a change to the frame before.
TEST_P(PresenterModes, ShowsEveryCharacterWithEveryAttribute) {
  const auto [mode, blink] = GetParam();
  constexpr int Columns = 80;
  constexpr int Rows = 25;
  Emulator emulator(Rows, Columns);
  Presenter presenter(mode);
  int frameNumber = 0;
  for (const auto& cells : EveryCellFrames(Columns, Rows)) {
    std::string out;
    // The cursor is given as column, row and shape; 0x2020 is the shape that hides it.
    presenter.Render({cells, Columns, Rows, blink, {0, 0, 0x2020}, {}}, Columns, Rows, out);
    // Codes below 0x20 have pictures in code page 437 and must go out as those, not as raw bytes
    // the terminal would act on. Esc may pass, as it starts the sequences.
    for (const char c : out) {
      const auto byte = static_cast<unsigned char>(c);
      ASSERT_TRUE(byte >= 0x20 || byte == 0x1B)
          << "control byte " << int{byte} << " in frame " << frameNumber;
    }
    emulator.Feed(out);
    const std::string difference = Compare(emulator, cells, Columns, Rows, mode, blink);
    ASSERT_TRUE(difference.empty()) << "frame " << frameNumber << ": " << difference;
    ++frameNumber;
  }
  EXPECT_GE(frameNumber, 32);
}

INSTANTIATE_TEST_SUITE_P(Modes, PresenterModes,
                         testing::Values(std::make_pair(ColorMode::Ansi16, true),
                                         std::make_pair(ColorMode::Ansi16, false),
                                         std::make_pair(ColorMode::TrueColor, true),
                                         std::make_pair(ColorMode::Monochrome, true)),
                         ModeName);

// A guide's text shows in its code page; the engine's frames beside it, and a frame drawn over
// it, stay code page 437: 0xC7 is a letter of 850 and a frame's junction of 437.
TEST(Presenter, MarkedTextInItsCodePageFramesInCodePage437) {
  constexpr int Columns = 8;
  constexpr int Rows = 1;
  // A frame's junction, the text's 0xC7 and 0x9B, a double line, then the text's 0xC7 under a
  // shadow (its attribute changed) and the engine's 0xC7 drawn where text was.
  std::vector<Cell> cells = {0x1FC7, 0x1FC7, 0x1F9B, 0x1FCD, 0x07C7, 0x1FC7, 0x1F20, 0x1F20};
  // A mark says that text was put in the cell, and with which byte. It counts while the cell still
  // has that byte; the attribute plays no part, so column 4 stays text under its shadow.
  std::vector<TextMark> marks(cells.size());
  for (const std::size_t at : {1U, 2U, 4U})
    marks[at] = {true, static_cast<std::uint8_t>(cells[at])};
  marks[5] = {true, 0x9B};  // text was here; a frame's byte is now
  struct Case {
    CodePage page;
    std::u32string shown;
  };
  // 0xC7 is Ã in 850 but a junction in 865 and 437; 0x9B is ø in 850 and 865 but ¢ in 437. Column
  // 5 must show the junction in all three, its mark naming another byte.
  for (const Case& c : {Case{CodePage::Cp850, U"╟Ãø═Ã╟  "}, Case{CodePage::Cp865, U"╟╟ø═╟╟  "},
                        Case{CodePage::Cp437, U"╟╟¢═╟╟  "}}) {
    Presenter presenter(ColorMode::Ansi16);
    presenter.SetTextCodePage(c.page);
    Emulator emulator(Rows, Columns);
    std::string out;
    presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}, marks}, Columns, Rows, out);
    emulator.Feed(out);
    for (int column = 0; column < Columns; ++column) {
      const char32_t shown = emulator.Cell(column, 0).chars[0];
      EXPECT_EQ(shown == 0 ? U' ' : shown, c.shown[static_cast<std::size_t>(column)])
          << CodePageNumber(c.page) << " column " << column;
    }
  }
}

// A cell whose mark comes or goes while its byte stays is written again.
TEST(Presenter, AMarkTakenOrGivenRedrawsTheCell) {
  std::vector<Cell> cells = {0x1F9B};
  std::vector<TextMark> marks(1);
  Presenter presenter(ColorMode::Ansi16);
  presenter.SetTextCodePage(CodePage::Cp865);
  Emulator emulator(1, 1);
  // The cell is 0x1F9B in all three rounds, so a comparison of cells alone would write nothing in
  // the second and third. As text of 865 the byte is ø, as a frame's byte of 437 it is ¢.
  for (const bool text : {false, true, false}) {
    marks[0] = {text, 0x9B};
    std::string out;
    presenter.Render({cells, 1, 1, true, {0, 0, 0x2020}, marks}, 1, 1, out);
    emulator.Feed(out);
    EXPECT_EQ(emulator.Cell(0, 0).chars[0], text ? U'\u00F8' : U'\u00A2');
  }
}

// In ASCII a letter of another code page is drawn as 437 draws the same letter.
TEST(GlyphTable, AsciiOfAnotherCodePageFollowsCodePage437) {
  const GlyphTable table = MakeGlyphTable(TextEncoding::Ascii, "", CodePage::Cp850);
  EXPECT_EQ(table.bytes[0x82], "e");  // é in both
  EXPECT_EQ(table.bytes[0xC7], "?");  // Ã, which 437 lacks
  EXPECT_EQ(table.bytes[0xCD], "-");  // the double line of both
  EXPECT_EQ(table.bytes['A'], "A");
}

TEST(Presenter, WritesOnlyWhatChanged) {
  constexpr int Columns = 80;
  constexpr int Rows = 25;
  std::vector<Cell> cells(Columns * Rows, 0x1F41);
  Presenter presenter(ColorMode::Ansi16);
  Emulator emulator(Rows, Columns);
  std::string full;
  presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}, {}}, Columns, Rows, full);
  emulator.Feed(full);
  std::string same;
  presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}, {}}, Columns, Rows, same);
  EXPECT_TRUE(same.empty()) << "an unchanged frame writes nothing";
  for (int c = 0; c < Columns; ++c)
    cells[static_cast<std::size_t>(12 * Columns + c)] = 0x4E42;
  std::string row;
  presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}, {}}, Columns, Rows, row);
  emulator.Feed(row);
  // Beyond the 80 characters this leaves 39 bytes for the move and the colours, so a second row
  // could not fit.
  EXPECT_LT(row.size(), 120U) << "one row: a move, one attribute and 80 characters";
  EXPECT_GT(full.size(), 2000U);
  EXPECT_TRUE(Compare(emulator, cells, Columns, Rows, ColorMode::Ansi16, true).empty());
  presenter.Invalidate();
  std::string again;
  presenter.Render({cells, Columns, Rows, true, {0, 0, 0x2020}, {}}, Columns, Rows, again);
  EXPECT_GT(again.size(), 2000U) << "after Invalidate the whole screen is written";
}

TEST(Presenter, ClipsToANarrowTerminal) {
  constexpr int Columns = 80;
  constexpr int Rows = 25;
  std::vector<Cell> cells(Columns * Rows);
  // As 80 modulo 26 is 2, row 0 begins with 'A' and row 1 with 'C'. A row cut at the wrong width
  // or wrapped onto the next would show other letters.
  for (int i = 0; i < Columns * Rows; ++i)
    cells[static_cast<std::size_t>(i)] = static_cast<Cell>(0x0700 | ('A' + (i % 26)));
  Emulator emulator(10, 50);
  Presenter presenter(ColorMode::Ansi16);
  std::string out;
  // The shape 0x0607 is a visible one, so the cursor can be hidden only because column 70, row 20
  // lies outside 50 by 10.
  presenter.Render({cells, Columns, Rows, true, {70, 20, 0x0607}, {}}, 50, 10, out);
  emulator.Feed(out);
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 50; ++column) {
      ASSERT_EQ(emulator.Cell(column, row).chars[0],
                static_cast<std::uint32_t>(cells[static_cast<std::size_t>(row * Columns + column)] &
                                           0xFF))
          << column << "," << row;
    }
  }
  EXPECT_FALSE(emulator.cursorVisible) << "a cursor outside the terminal is hidden";
}

// As in the PC BIOS, the shape has the first scan line in its high byte and the last in its low
// byte: 0x0607 is two lines low in the cell, 0x0007 starts at the top, and 0x2020 turns the cursor
// off.
TEST(Presenter, PlacesAndShapesTheCursor) {
  std::vector<Cell> cells(80 * 25, 0x0720);
  Emulator emulator(25, 80);
  Presenter presenter(ColorMode::Ansi16);
  std::string out;
  presenter.Render({cells, 80, 25, true, {17, 9, 0x0607}, {}}, 80, 25, out);
  emulator.Feed(out);
  EXPECT_EQ(emulator.Cursor().col, 17);
  EXPECT_EQ(emulator.Cursor().row, 9);
  EXPECT_TRUE(emulator.cursorVisible);
  EXPECT_NE(out.find("\x1b[4 q"), std::string::npos) << "an underline cursor";
  out.clear();
  presenter.Render({cells, 80, 25, true, {17, 9, 0x0007}, {}}, 80, 25, out);
  EXPECT_NE(out.find("\x1b[2 q"), std::string::npos) << "the insert cursor is a block";
  out.clear();
  presenter.Render({cells, 80, 25, true, {17, 9, 0x2020}, {}}, 80, 25, out);
  emulator.Feed(out);
  EXPECT_FALSE(emulator.cursorVisible);
}

}  // namespace
}  // namespace qx
