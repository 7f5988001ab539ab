/*
 * Checks the text screen layer from hardware detection up to frames, cursor and colours.
 * ReadGeometry and DetectAdapter fill engine.screen from what the simulated BIOS reports; the
 * drawing calls then use that geometry, the pen and the current attribute to write cells into the
 * simulated page, where the tests read them back. Much of what is checked concerns limits: drawing
 * must not pass the page or the last column, and calls that only draw a rectangle leave the pen
 * where it was. Tests of detection set up the simulated hardware before they call DetectAdapter,
 * since the class, ports and cell access are settled there.
 */
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/screen_text.h"

namespace qx {
namespace {

using test::AttributeAt;
using test::CellAt;
using test::RowText;
using test::ScreenMachine;

TEST(ReadGeometry, TakesNineToSeventyRowsAndCountsAnythingElseAs25) {
  struct Case {
    int rowsByte;
    int rows;
  };
  // The BIOS byte holds the last row's number, so the count is one higher: 8 gives 9 rows and 69
  // gives 70. The values 7 and 70 would give 8 and 71, just outside the accepted range, and fall
  // back to 25.
  for (const Case c : {Case{7, 25}, Case{8, 9}, Case{24, 25}, Case{42, 43}, Case{49, 50},
                       Case{69, 70}, Case{70, 25}, Case{0, 25}, Case{-1, 25}}) {
    ScreenMachine s;
    s.machine.video.geometry.rowsByte = c.rowsByte;
    ReadGeometry(s.engine);
    EXPECT_EQ(s.engine.screen.rows, c.rows) << "BIOS byte " << c.rowsByte;
    EXPECT_EQ(s.engine.screen.cellCount, c.rows * 80);
    // A row has 80 cells of two bytes, the character and its attribute.
    EXPECT_EQ(s.engine.screen.rowBytes, 160);
  }
}

TEST(DetectAdapter, ClassifiesFromWhatTheBiosReports) {
  struct Case {
    const char* name;
    VideoProbe probe;
    bool hercules;
    AdapterClass expected;
    bool color;
    bool snow;
  };
  // The default machine model is one without snow, so only the cases that name a model or the
  // Compaq ROM can differ in that respect.
  auto probe = [](std::uint8_t mode, bool ega, bool combination, std::uint8_t code,
                  std::uint8_t model = 0xFC, bool compaq = false) {
    VideoProbe p;
    p.videoMode = mode;
    p.egaInformation = ega;
    p.displayCombination = combination;
    p.activeDisplayCode = code;
    p.machineModel = model;
    p.romSaysCompaqMono = compaq;
    return p;
  };
  // The active display code outranks the EGA information: code 1 gives MDA even when an EGA
  // answers. Model 0xFA counts as having an EGA though it does not report one. Without either the
  // adapter is a CGA, and only model 0xFF without the Compaq ROM gets the snow guard. In mode 7
  // the display is monochrome whatever the adapter is, and the retrace test tells a Hercules from
  // an MDA only where no EGA answers.
  const Case cases[] = {
      {"vga colour", probe(3, true, true, 8), false, AdapterClass::Vga, true, false},
      {"vga mono display", probe(3, true, true, 7), false, AdapterClass::Vga, false, false},
      {"mcga", probe(3, true, true, 0x0C), false, AdapterClass::Mcga, true, false},
      {"ega", probe(3, true, false, 0), false, AdapterClass::Ega, true, false},
      {"ega with mda active", probe(3, true, true, 1), false, AdapterClass::Mda, false, false},
      {"cga", probe(3, false, false, 0), false, AdapterClass::Cga, true, false},
      {"cga on an ibm pc", probe(3, false, false, 0, 0xFF), false, AdapterClass::CgaSnow, true,
       true},
      {"cga on a compaq", probe(3, false, false, 0, 0xFF, true), false, AdapterClass::Cga, false,
       false},
      {"model fa is ega class", probe(3, false, true, 8, 0xFA), false, AdapterClass::Vga, true,
       false},
      {"mode 7 vga", probe(7, true, true, 7), false, AdapterClass::Vga, false, false},
      {"mode 7 ega", probe(7, true, true, 5), false, AdapterClass::Ega, false, false},
      {"mode 7 mda", probe(7, false, false, 0), false, AdapterClass::Mda, false, false},
      {"mode 7 hercules", probe(7, false, false, 0), true, AdapterClass::Hercules, false, false},
  };
  for (const auto& c : cases) {
    // The machine and engine are put together by hand, so that the probe is in place before
    // DetectAdapter reads it.
    SimPlatform machine;
    Engine engine(machine.platform());
    machine.video.probe = c.probe;
    machine.video.herculesRetrace = c.hercules;
    DetectAdapter(engine);
    EXPECT_EQ(engine.screen.adapterClass, c.expected) << c.name;
    EXPECT_EQ(engine.screen.colorDisplay, c.color) << c.name;
    EXPECT_EQ(engine.screen.snowGuard, c.snow) << c.name;
    // The way cells are written is bound once as a pointer, so the drawing calls need not ask
    // about the adapter again.
    EXPECT_EQ(engine.screen.access, c.snow ? &SnowGuardedAccess : &PlainAccess) << c.name;
    const bool mono = c.probe.videoMode == 7;
    // The video status register sits at 0x3BA on monochrome adapters and at 0x3DA on colour ones.
    // The choice follows the video mode, not the display: a VGA with a monochrome display in mode
    // 3 still uses 0x3DA.
    EXPECT_EQ(engine.screen.statusPort, mono ? 0x3BA : 0x3DA) << c.name;
    EXPECT_EQ(engine.screen.overwriteCursorShape, mono ? 0x0B0C : 0x0607) << c.name;
  }
}

TEST(DetectAdapter, GivesUpTheHerculesTestAfterAFewTicks) {
  SimPlatform machine;
  Engine engine(machine.platform());
  machine.video.probe.videoMode = 7;
  machine.video.probe.egaInformation = false;
  machine.video.probe.displayCombination = false;
  DetectAdapter(engine);
  EXPECT_EQ(engine.screen.adapterClass, AdapterClass::Mda);
  // No Hercules sign arrives here, so the polling has to stop by itself. The bound on the reads of
  // the status port keeps detection from hanging on a plain MDA.
  EXPECT_LE(machine.video.statusReads, 8193);
}

TEST(DetectAdapter, ResetsAnOddCursorAndPutsThePenAtTheCursor) {
  struct Case {
    std::uint16_t shape;
    std::uint16_t expected;
  };
  for (const Case c : {Case{0x0000, 0x0607}, Case{0x2020, 0x0607}, Case{0x000F, 0x0607},
                       Case{0x0D0E, 0x0D0E}, Case{0x0607, 0x0607}, Case{0x0007, 0x0007}}) {
    SimPlatform machine;
    Engine engine(machine.platform());
    machine.video.cursorShape = c.shape;
    machine.video.SetCursorPosition(12, 7);
    DetectAdapter(engine);
    EXPECT_EQ(machine.video.cursorShape, c.expected) << std::hex << c.shape;
    EXPECT_EQ(engine.screen.writeColumn, 12);
    EXPECT_EQ(engine.screen.writeRow, 7);
  }
}

TEST(SnowGuard, WaitsForTheRetraceOnlyWhereBound) {
  for (const bool snow : {false, true}) {
    SimPlatform machine;
    Engine engine(machine.platform());
    machine.video.probe.egaInformation = false;
    // Both rounds take the CGA path; the model alone switches the guard on.
    machine.video.probe.machineModel = snow ? 0xFF : 0xFC;
    DetectAdapter(engine);
    // Cleared after the detection, so that only waits made by the drawing below are counted.
    machine.video.retraceWaits = 0;
    SetPen(engine, 0, 0);
    PutString(engine, "abc");
    RepeatHorizontal(engine, '-', 5);
    // One wait for each cell written: three for "abc" and five for the run.
    EXPECT_EQ(machine.video.retraceWaits, snow ? 8 : 0);
    EXPECT_EQ(RowText(machine, 0, 0, 8), "abc-----");
  }
}

TEST(Drawing, PutStringAndRepeatsAdvanceThePen) {
  ScreenMachine s;
  TextScreen& screen = s.engine.screen;
  SetPen(s.engine, 78, 0);
  screen.currentAttribute = 0x1E;
  // The explicit length takes the NUL and the text behind it into the view. PutString still stops
  // at the NUL, so four cells are written.
  PutString(s.engine, std::string_view("wrap\0ignored", 12));
  // The pen's column is not wrapped: 78 + 4 = 82, although the last two characters landed in row
  // 1. Code that reads writeColumn after a long run must allow for values past the last column.
  EXPECT_EQ(screen.writeColumn, 82);
  EXPECT_EQ(RowText(s.machine, 0, 78, 2), "wr");
  EXPECT_EQ(RowText(s.machine, 1, 0, 2), "ap") << "a run goes on at the next row";
  EXPECT_EQ(AttributeAt(s.machine, 1, 1), 0x1E);
  SetPen(s.engine, 5, 3);
  RepeatVertical(s.engine, '|', 3);
  // The bar covers rows 3 to 5, and the pen stands on the row below it, in the same column.
  EXPECT_EQ(screen.writeRow, 6);
  EXPECT_EQ(CellAt(s.machine, 5, 5) & 0xFF, '|');
  RepeatHorizontal(s.engine, 'x', 0);
  EXPECT_EQ(screen.writeColumn, 5) << "a count of 0 does nothing";
  screen.currentAttribute = 0x4F;
  FillAttribute(s.engine, 3);
  EXPECT_EQ(AttributeAt(s.machine, 7, 6), 0x4F);
  EXPECT_EQ(CellAt(s.machine, 7, 6) & 0xFF, ' ') << "characters stay";
  EXPECT_EQ(screen.writeColumn, 5) << "FillAttribute leaves the pen";
}

// Only what the pen draws as a guide's text is marked, with its bytes; the engine's own
// drawing over it leaves the marks, and a cell shows text while it holds the marked byte.
TEST(TextMarks, ThePenMarksAGuidesTextOnly) {
  ScreenMachine s;
  ReadGeometry(s.engine);
  // Marks lie in a list parallel to the page, one for each cell, row after row.
  const auto mark = [&](int column, int row) {
    return s.machine.video.marks[static_cast<std::size_t>(row * 80 + column)];
  };
  const auto showsText = [&](int column, int row) {
    return ShowsText(CellAt(s.machine, column, row), mark(column, row));
  };
  SetPen(s.engine, 0, 2);
  PutString(s.engine, "\xC7\xC4");  // the engine's frame
  PutGuideText(s.engine, "S\x9Bg");
  // While this flag is set, ordinary drawing calls mark their cells too. It has to be cleared
  // again, or the engine's own drawing after it would be marked as text.
  s.engine.screen.penDrawsText = true;
  RepeatHorizontal(s.engine, ' ', 2);
  s.engine.screen.penDrawsText = false;
  EXPECT_FALSE(mark(0, 2).text);
  EXPECT_FALSE(mark(1, 2).text);
  EXPECT_TRUE(showsText(3, 2));
  EXPECT_EQ(mark(3, 2).byte, 0x9B);
  EXPECT_TRUE(showsText(6, 2)) << "a run of the text's blanks";
  EXPECT_FALSE(s.engine.screen.penDrawsText) << "PutGuideText gives the pen back";
  // A shadow changes the attribute only; a frame drawn over the text is the engine's.
  DrawShadow(s.engine, {2, 2, 2, 1});
  EXPECT_TRUE(showsText(3, 2));
  SetPen(s.engine, 2, 2);
  // The mark keeps the byte 'S' while the cell now holds 0xB3. ShowsText compares the two, so the
  // cell stops counting as text although its mark was not removed.
  PutChar(s.engine, 0xB3);
  EXPECT_FALSE(showsText(2, 2));
  // The text put back where it was shows as text again.
  SetPen(s.engine, 2, 2);
  PutChar(s.engine, 'S');
  EXPECT_TRUE(showsText(2, 2));
  // Marks moved with a block two rows down, the cells left behind hold none.
  MoveTextMarks(s.engine, {0, 2, 10, 1}, 2);
  // The move is a real move and not a copy: column 3 held a mark in row 2, which is now found only
  // in row 4.
  EXPECT_FALSE(mark(3, 2).text);
  EXPECT_EQ(mark(3, 4).byte, 0x9B);
  EXPECT_TRUE(mark(3, 4).text);
  // Four columns from 0 take in column 3 but not column 4.
  ClearTextMarks(s.engine, {0, 4, 4, 1});
  EXPECT_FALSE(mark(3, 4).text);
  EXPECT_TRUE(mark(4, 4).text) << "only the area is cleared";
  // Areas past the page's edges are cut, not written beyond it.
  MoveTextMarks(s.engine, {70, 23, 20, 2}, 5);
  ClearTextMarks(s.engine, {-5, -5, 200, 200});
  EXPECT_TRUE(std::none_of(s.machine.video.marks.begin(), s.machine.video.marks.end(),
                           [](TextMark m) { return m.text; }));
}

TEST(Drawing, RunsStopAtThePageEnd) {
  ScreenMachine s;
  // The simulated page has room behind the geometry to show that nothing is written there.
  s.machine.video.page.resize(25 * 80 + 10, Cell{0x0B0B});
  // Cell 24 * 80 + 75 = 1995 is the start, so only five of the twenty characters fit before cell
  // 2000, where the geometry ends.
  SetPen(s.engine, 75, 24);
  RepeatHorizontal(s.engine, '#', 20);
  EXPECT_EQ(RowText(s.machine, 24, 75, 5), "#####");
  EXPECT_EQ(s.machine.video.page[25 * 80], Cell{0x0B0B});
  // Sets the row directly to a place far behind the page, so PutString and FillRect must check the
  // pen before they write and not rely on it being in range.
  s.engine.screen.writeRow = 200;
  PutString(s.engine, "far away");
  FillRect(s.engine, 10, 10, '*');
  EXPECT_EQ(s.machine.video.page.back(), Cell{0x0B0B});
  EXPECT_EQ(ReadCell(s.engine, 2 * 25 * 80), Cell{0x0720}) << "a read past the page is a blank";
}

TEST(Drawing, FillRectAndClearRect) {
  ScreenMachine s;
  SetPen(s.engine, 2, 1);
  s.engine.screen.currentAttribute = 0x3F;
  FillRect(s.engine, 0, 5, '*');
  FillRect(s.engine, 5, 0, '*');
  EXPECT_EQ(RowText(s.machine, 1, 0, 10), std::string(10, ' ')) << "no width or no height";
  FillRect(s.engine, 3, 2, '*');
  EXPECT_EQ(RowText(s.machine, 1, 0, 6), "  *** ");
  EXPECT_EQ(RowText(s.machine, 2, 0, 6), "  *** ");
  EXPECT_EQ(RowText(s.machine, 3, 0, 6), "      ");
  // The rectangle is left, top, width, height, so this blanks column 3 in rows 1 and 2. The blanks
  // are written in the current attribute, and neither this nor FillRect moves the pen.
  ClearRect(s.engine, {3, 1, 1, 2});
  EXPECT_EQ(RowText(s.machine, 2, 0, 6), "  * * ");
  EXPECT_EQ(AttributeAt(s.machine, 3, 2), 0x3F);
  EXPECT_EQ(s.engine.screen.writeColumn, 2);
}

TEST(Drawing, BlocksComeBackAsTheyWere) {
  ScreenMachine s;
  SetPen(s.engine, 10, 4);
  PutString(s.engine, "hello");
  // PutString left the pen at column 15. Block calls work from the pen, so it has to go back to
  // where the text begins.
  s.engine.screen.writeColumn = 10;
  std::vector<Cell> block(5 * 2);
  GetBlock(s.engine, 5, 2, block);
  ClearScreen(s.engine, 'z');
  // ClearScreen did not move the pen, so the block returns to the place it was read from. The z on
  // either side shows that no cell beyond the five columns was written.
  PutBlock(s.engine, 5, 2, block);
  EXPECT_EQ(RowText(s.machine, 4, 9, 7), "zhelloz");
  EXPECT_EQ(RowText(s.machine, 5, 10, 5), "     ");
  std::vector<Cell> tooSmall(3);
  // Ten cells are asked for and three are there, so the copy ends after "hel".
  GetBlock(s.engine, 5, 2, tooSmall);  // a block smaller than asked is filled, not overrun
  EXPECT_EQ(tooSmall[2] & 0xFF, 'l');
}

// One box and the picture expected of it. The extra column at the right of each row catches
// drawing that goes past the width.
struct BoxCase {
  const char* name;
  int width;
  int height;
  std::uint16_t style;
  std::vector<std::string> rows;  // from the pen, width + 1 columns
};

TEST(DrawBox, DrawsTheBorderOnly) {
  const std::string tl1 = "\xC9", tr1 = "\xBB", br1 = "\xBC", bl1 = "\xC8", h1 = "\xCD",
                    v1 = "\xBA";
  // The style is either a known number, a plain character code that is used for the whole border
  // (0x002A is '*'), or an unknown number, which falls back to single lines. A box needs at least
  // two columns and two rows; with less nothing is drawn.
  const std::vector<BoxCase> cases = {
      {"double",
       4,
       3,
       DoubleLine,
       {tl1 + h1 + h1 + tr1 + ".", v1 + ".." + v1 + ".", bl1 + h1 + h1 + br1 + "."}},
      {"single", 3, 2, SingleLine, {"\xDA\xC4\xBF.", "\xC0\xC4\xD9."}},
      {"width two: corners only", 2, 2, SingleLine, {"\xDA\xBF.", "\xC0\xD9."}},
      {"one character", 3, 3, 0x002A, {"***.", "*.*.", "***."}},
      {"width one draws nothing", 1, 3, DoubleLine, {"..", "..", ".."}},
      {"height one draws nothing", 4, 1, DoubleLine, {"....."}},
      {"unknown style is single", 3, 2, 0x0109, {"\xDA\xC4\xBF.", "\xC0\xC4\xD9."}},
  };
  for (const auto& c : cases) {
    ScreenMachine s;
    // Dots make the untouched cells visible, inside the box as well as around it.
    ClearScreen(s.engine, '.');
    SetPen(s.engine, 3, 2);
    s.engine.screen.currentAttribute = 0x1F;
    DrawBox(s.engine, c.width, c.height, c.style);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(RowText(s.machine, 2 + static_cast<int>(r), 3, static_cast<int>(c.rows[r].size())),
                c.rows[r])
          << c.name << " row " << r;
    }
    EXPECT_EQ(s.engine.screen.writeColumn, 3) << c.name;
    EXPECT_EQ(s.engine.screen.writeRow, 2) << c.name;
  }
}

TEST(DrawBox, TakesACustomStyle) {
  ScreenMachine s;
  // The corners come first, clockwise from the top left, followed by the top, bottom, left and
  // right edges. The bottom row therefore reads 4, b, b, 3.
  const BoxStyle custom = {'1', '2', '3', '4', 't', 'b', 'l', 'r'};
  SetPen(s.engine, 0, 0);
  DrawBox(s.engine, 4, 3, CustomStyle, &custom);
  EXPECT_EQ(RowText(s.machine, 0, 0, 4), "1tt2");
  EXPECT_EQ(RowText(s.machine, 1, 0, 4), "l  r");
  EXPECT_EQ(RowText(s.machine, 2, 0, 4), "4bb3");
}

TEST(DrawFrame, ShadowsOnlyOnAColourDisplayWhenAsked) {
  struct Case {
    bool color;
    bool shadow;
    bool shadowed;
  };
  for (const Case c :
       {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    ScreenMachine s;
    // Set after the machine is built, so that it overrides what detection found.
    s.engine.screen.colorDisplay = c.color;
    // ClearScreen spreads this attribute over the page. It differs from the frame's 0x3F, so the
    // cells around the box tell whether a shadow fell on them.
    s.engine.screen.currentAttribute = 0x5A;
    ClearScreen(s.engine, '.');
    // The box covers columns 10 to 15 and rows 2 to 5, so its shadow falls on column 16 and row 6.
    // The shadow's row starts one column in from the box's left edge, at column 11, which leaves
    // the corner at column 10 alone.
    DrawFrame(s.engine, {10, 2, 6, 4}, DoubleLine, 0x3F, c.shadow);
    EXPECT_EQ(RowText(s.machine, 2, 10, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(RowText(s.machine, 3, 10, 6), "\xBA    \xBA") << "the interior is cleared";
    EXPECT_EQ(AttributeAt(s.machine, 12, 3), 0x3F);
    // The column right of the box and the row below it.
    const std::uint8_t expected = c.shadowed ? ShadowAttribute : 0x5A;
    EXPECT_EQ(AttributeAt(s.machine, 16, 3), expected);
    EXPECT_EQ(AttributeAt(s.machine, 11, 6), expected);
    EXPECT_EQ(AttributeAt(s.machine, 16, 6), expected);
    EXPECT_EQ(CellAt(s.machine, 16, 3) & 0xFF, '.') << "a shadow keeps the characters";
    EXPECT_EQ(AttributeAt(s.machine, 10, 6), 0x5A) << "the corner below-left stays";
    EXPECT_EQ(s.engine.screen.writeColumn, 10);
    EXPECT_EQ(s.engine.screen.writeRow, 2);
  }
}

// Saves and restores nest through cursorSaveDepth, which is -1 while nothing is saved. Only the
// save that brings it to 0 records shape and position, and only the restore that brings it back to
// -1 writes them. Inner pairs change nothing but the depth, so an inner restore does not undo what
// was done to the cursor since its save.
TEST(Cursor, OnlyTheOutermostSaveAndRestoreTouchTheCursor) {
  ScreenMachine s;
  SimVideo& video = s.machine.video;
  video.cursorShape = 0x0607;
  SetCursor(s.engine, 4, 5);
  SaveCursor(s.engine);  // depth 0: saved
  HideCursor(s.engine);
  SetCursor(s.engine, 30, 10);
  SaveCursor(s.engine);  // depth 1: nothing
  SetCursorShape(s.engine, 0x0007);
  RestoreCursor(s.engine);  // back to depth 0: nothing
  EXPECT_EQ(video.cursorShape, 0x0007);
  EXPECT_EQ(video.cursorColumn, 30);
  RestoreCursor(s.engine);  // below 0: written back
  EXPECT_EQ(video.cursorShape, 0x0607);
  EXPECT_EQ(video.cursorColumn, 4);
  EXPECT_EQ(video.cursorRow, 5);
  RestoreCursor(s.engine);  // one too many does nothing
  // The depth must not sink below -1, or the next save would no longer be taken for the outermost
  // one.
  EXPECT_EQ(s.engine.screen.cursorSaveDepth, -1);
  SetWritePosition(s.engine, 1, 1);
  EXPECT_EQ(video.cursorColumn, 0) << "1-based position, the cursor follows";
  EXPECT_EQ(s.engine.screen.writeRow, 0);
}

TEST(ApplyColorSets, ChoosesTheSetAndHandlesBlink) {
  {
    ScreenMachine s;
    EXPECT_EQ(s.engine.screen.activeColors, ColorDefaults);
  }
  {
    // Monochrome forces the defaults of the monochrome set, whatever was stored.
    ScreenMachine s;
    // Values unlike the defaults, so that using the stored set by mistake would show.
    s.engine.screen.monoColors = {1, 2, 3, 4, 5};
    s.engine.settings.monochrome = true;
    ApplyColorSets(s.engine);
    EXPECT_FALSE(s.engine.screen.colorDisplay);
    EXPECT_EQ(s.engine.screen.activeColors, MonoDefaults);
  }
  {
    // An application that chose bright backgrounds keeps them even with blinking wanted.
    ScreenMachine s;
    // Stands for the state the application left; ApplyColorSets reads it before it decides
    // anything and keeps it in savedBlinkState.
    s.machine.video.blink = false;
    ApplyColorSets(s.engine);
    EXPECT_FALSE(s.machine.video.blink);
    EXPECT_FALSE(s.engine.screen.savedBlinkState);
  }
  {
    // -I forces bright backgrounds; the application's state is kept to give back.
    ScreenMachine s;
    s.machine.video.blink = true;
    s.engine.settings.blinkEnabled = false;
    ApplyColorSets(s.engine);
    EXPECT_FALSE(s.machine.video.blink);
    EXPECT_TRUE(s.engine.screen.savedBlinkState);
    // SetBlink returns the state before the call, which is off here because ApplyColorSets turned
    // it off. This is also how the application's own state is put back.
    EXPECT_FALSE(SetBlink(s.engine, s.engine.screen.savedBlinkState));
    EXPECT_TRUE(s.machine.video.blink);
  }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// A screen narrower than the layout's 80 columns lays out in its own width, down to 60.
TEST(ReadGeometry, LaysOutInTheScreensWidthFromSixtyToEightyColumns) {
  struct Case {
    int columns;
    int layout;
  };
  // The layout width is the real width held between 60 and 80. On a 40-column screen the layout is
  // therefore wider than the screen, and the columns field keeps the real width for cutting the
  // drawing.
  for (const Case c : {Case{40, 60}, Case{60, 60}, Case{70, 70}, Case{80, 80}, Case{132, 80}}) {
    ScreenMachine s(25, c.columns);
    EXPECT_EQ(s.engine.screen.columns, c.columns);
    EXPECT_EQ(s.engine.screen.layoutColumns, c.layout) << c.columns << " columns";
  }
}

TEST(FitFrame, NarrowsAndMovesAFrameLeftUntilItsRightBorderIsOnTheScreen) {
  struct Case {
    int columns;
    Rect frame;
    int left;
    int width;
  };
  // A frame wider than the screen is narrowed first, and then it is moved only as far as needed.
  // At 70 columns a frame from 34 with width 40 would end at 74, so its left becomes 70 - 40 = 30;
  // one from 15 with width 50 ends at 65 and stays. Top and height are not touched.
  for (const Case c : {
           Case{80, {2, 3, 76, 7}, 2, 76},  // 80 columns keep every frame as it is
           Case{80, {34, 3, 40, 7}, 34, 40},
           Case{70, {34, 3, 40, 7}, 30, 40},  // moved left
           Case{70, {15, 3, 50, 7}, 15, 50},  // fits: stays
           Case{60, {2, 3, 76, 7}, 0, 60},    // narrowed to the width
           Case{60, {8, 3, 64, 6}, 0, 60},
       }) {
    ScreenMachine s(25, c.columns);
    const Rect fitted = FitFrame(s.engine.screen, c.frame);
    EXPECT_EQ(fitted.left, c.left) << c.columns << " columns, frame at " << c.frame.left;
    EXPECT_EQ(fitted.width, c.width) << c.columns << " columns, frame at " << c.frame.left;
    EXPECT_EQ(fitted.top, c.frame.top);
    EXPECT_EQ(fitted.height, c.frame.height);
  }
}

// A rectangle that passes the last column is cut there: nothing of it lands in the next row.
TEST(Drawing, RectanglesStopAtTheLastColumn) {
  // Ten columns by two rows for PutBlock, each cell an 'A' in an attribute that the background
  // does not have.
  const std::vector<Cell> block(20, Cell{0x1E41});
  struct Case {
    const char* name;
    std::function<void(ScreenEngine&)> draw;
  };
  const Case cases[] = {
      {"FillRect", [](ScreenEngine& e) { FillRect(e, 10, 2, 'x'); }},
      {"ClearRect",
       [](ScreenEngine& e) {
         ClearRect(e, {55, 3, 10, 2});
       }},
      {"DrawBox", [](ScreenEngine& e) { DrawBox(e, 10, 2, DoubleLine); }},
      {"DrawFrame",
       [](ScreenEngine& e) {
         DrawFrame(e, {55, 3, 10, 2}, SingleLine, 0x1E, true);
       }},
      {"DrawShadow",
       [](ScreenEngine& e) {
         DrawShadow(e, {55, 3, 10, 2});
       }},
      {"PutBlock", [&](ScreenEngine& e) { PutBlock(e, 10, 2, block); }},
  };
  for (const Case& c : cases) {
    ScreenMachine s(25, 60);
    // Its attribute 0x1F differs from the 0x1E used for drawing, so a stray blank or a change of
    // attribute alone is noticed too.
    constexpr Cell Before = 0x1F2E;
    std::fill(s.machine.video.page.begin(), s.machine.video.page.end(), Before);
    // Ten columns from 55 pass the 60-column edge by five. Cells lie row after row in memory, so
    // uncut drawing would land in columns 0 to 4 of the next row, which is where the loop looks.
    SetPen(s.engine, 55, 3);
    s.engine.screen.currentAttribute = 0x1E;
    c.draw(s.engine);
    for (int row = 3; row <= 5; ++row) {
      for (int column = 0; column < 5; ++column)
        EXPECT_EQ(CellAt(s.machine, column, row), Before) << c.name << ", row " << row;
    }
    EXPECT_NE(CellAt(s.machine, 59, 3), Before) << c.name << ": drawn up to the last column";
  }
}

TEST(PutHints, CloseTheirGapsThenMoveLeftWhereTheRowIsShort) {
  const std::array<std::string_view, 3> hints = {"[A = One]", "[B = Two]", "[ESC = Cancel]"};
  struct Case {
    int lastColumn;
    std::string row;  // from column 0
  };
  // The hints take 32 cells. With gaps of 4 from column 10 they end at column 49, so up to 60 they
  // fit. For 45 the gaps shrink to 2, and for 43 to 1. For 40 the gaps can shrink no more, and the
  // row starts at column 7 instead. For 36 it would have to start at 3, but it may not go left of
  // column 4, so the last character is cut.
  for (const Case& c : {
           Case{60, "          [A = One]    [B = Two]    [ESC = Cancel]"},  // room: as given
           Case{45, "          [A = One]  [B = Two]  [ESC = Cancel]"},      // the gaps close
           Case{43, "          [A = One] [B = Two] [ESC = Cancel]"},
           Case{40, "       [A = One] [B = Two] [ESC = Cancel]"},  // then the row moves left
           Case{36, "    [A = One] [B = Two] [ESC = Cancel"},      // from the first column, cut
       }) {
    ScreenMachine s(25, 80);
    PutHints(s.engine, 2, 10, 4, c.lastColumn, hints, 4);
    EXPECT_EQ(RowText(s.machine, 2, 0, 60), c.row + std::string(60 - c.row.size(), ' '))
        << "up to column " << c.lastColumn;
  }
}

TEST(PutStringUpTo, CutsTheTextAfterTheLastColumn) {
  ScreenMachine s(25, 60);
  SetPen(s.engine, 50, 1);
  // The last column is included: from 50 to 57 there is room for eight characters, "a text c". The
  // two cells after them and the next row stay blank.
  PutStringUpTo(s.engine, "a text cut here", 57);
  EXPECT_EQ(RowText(s.machine, 1, 50, 10), "a text c  ");
  EXPECT_EQ(RowText(s.machine, 2, 0, 5), "     ");
}

}  // namespace
}  // namespace qx
