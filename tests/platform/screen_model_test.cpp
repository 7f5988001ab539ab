// The host's model of an application's screen: the modes it follows, what puts them back after
// a pop-up, the cells as the application drew them, and the shortcut through long scrolling
// output that must end on the same screen as taking every byte.
#include "platform/posix/host/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

// Where two models of the same size first differ, as "row,column: one | other"; empty when
// every cell is the same.
std::string FirstDifferentCell(const ScreenModel& one, const ScreenModel& other) {
  // The size is taken from the first model, so the other must be at least as large. Comparing the
  // bytes AppendCell writes covers text, pen, line drawing and erased cells at once, and gives the
  // message its content.
  for (int row = 0; row < one.Rows(); ++row) {
    for (int column = 0; column < one.Columns(); ++column) {
      std::string a;
      std::string b;
      AppendCell(a, one.CellAt(row, column));
      AppendCell(b, other.CellAt(row, column));
      if (a != b) return std::to_string(row) + "," + std::to_string(column) + ": " + a + " | " + b;
    }
  }
  return "";
}

// expected is the whole set of modes, so a mode changed by mistake fails a case just as a missed
// one does. bytes ends at its first NUL, so a case cannot feed one.
struct ModeCase {
  const char* name;
  const char* bytes;
  ModelModes expected;
};

ModelModes With(void (*change)(ModelModes&)) {
  ModelModes modes;
  change(modes);
  return modes;
}

// A region needs its bottom below its top, so 5;5 and ;1 change nothing. mouse is a set of bits:
// ?1000 gives 0x01, with ?1006 it is 0x11, and a soft reset keeps it. The full reset is split into
// two literals because the c would otherwise be taken into the hexadecimal escape.
const ModeCase ModeCases[] = {
    {"scroll region", "\x1b[3;20r",
     With([](ModelModes& m) { m.scrollTop = 3, m.scrollBottom = 20; })},
    {"region of one row refused", "\x1b[5;5r", ModelModes{}},
    {"region of the first row refused", "\x1b[;1r", ModelModes{}},
    {"a charset named by a control", "\x1b(\x07", ModelModes{}},
    {"origin", "\x1b[?6h", With([](ModelModes& m) { m.origin = true; })},
    {"line drawing in G0", "\x1b(0", With([](ModelModes& m) { m.charsets[0] = '0'; })},
    {"shift out to G1", "\x1b)0\x0e",
     With([](ModelModes& m) { m.charsets[1] = '0', m.shiftOut = true; })},
    {"insert", "\x1b[4h", With([](ModelModes& m) { m.insert = true; })},
    {"keypad and cursor keys", "\x1b=\x1b[?1h",
     With([](ModelModes& m) { m.keypad = true, m.cursorKeys = true; })},
    {"mouse", "\x1b[?1000;1006h", With([](ModelModes& m) { m.mouse = 0x11; })},
    {"paste and alternate screen", "\x1b[?2004h\x1b[?1049h",
     With([](ModelModes& m) { m.bracketedPaste = true, m.alternateScreen = true; })},
    {"cursor style and visibility", "\x1b[5 q\x1b[?25l",
     With([](ModelModes& m) { m.cursorStyle = 5, m.cursorVisible = false; })},
    {"after a title", "\x1b]0;title\x07\x1b[?6h", With([](ModelModes& m) { m.origin = true; })},
    {"an Esc ends a string", "\x1b]0;\x1b[?6h", With([](ModelModes& m) { m.origin = true; })},
    {"inside a string", "\x1b]0;[?6h\x1b\\", ModelModes{}},
    {"soft reset", "\x1b[?6h\x1b[4h\x1b(0\x1b[?1000h\x1b[!p",
     With([](ModelModes& m) { m.mouse = 1; })},
    {"full reset",
     "\x1b[?6h\x1b[3;9r\x1b"
     "c",
     ModelModes{}},
    {"cancelled sequence", "\x1b[?6\x18h", ModelModes{}},
    {"inside an APC", "\x1b_[?6h\x1b\\", ModelModes{}},
    {"inside a PM", "\x1b^[?6h\x1b\\", ModelModes{}},
    {"inside an SOS", "\x1bX[?6h\x1b\\", ModelModes{}},
    {"after an APC", "\x1b_x\x1b\\\x1b[?6h", With([](ModelModes& m) { m.origin = true; })},
    {"among the pen's sequences", "\x1b[1;31m\x1b[?6h\x1b[0m\x1b[2K\x1b[H",
     With([](ModelModes& m) { m.origin = true; })},
    {"shift in before a bracket", "\x1b)0\x0e\x0f[K",
     With([](ModelModes& m) { m.charsets[1] = '0'; })},
    {"a control inside a sequence", "\x1b[?6\n;7l",
     With([](ModelModes& m) { m.autowrap = false; })},
    {"a sequence cut by another", "\x1b[31\x1b[?6h", With([](ModelModes& m) { m.origin = true; })},
};

TEST(ModeTracker, FollowsTheModesInOneReadOrByteByByte) {
  for (const ModeCase& c : ModeCases) {
    ModeTracker whole;
    whole.Feed(c.bytes);
    EXPECT_EQ(whole.Modes(), c.expected) << c.name;
    // Fed one byte per call, the tracker has to remember a half-read sequence between calls,
    // wherever a read happens to end.
    ModeTracker split;
    for (const char byte : std::string_view(c.bytes))
      split.Feed(std::string_view(&byte, 1));
    EXPECT_EQ(split.Modes(), c.expected) << c.name << ", byte by byte";
  }
}

// After the neutral sequence and the restore sequence, the modes, the pen and the cursor are
// the application's again.
TEST(ScreenModel, PutsTheApplicationsModesPenAndCursorBack) {
  const char* setups[] = {
      "\x1b[3;20r\x1b[?6h\x1b[5;7H\x1b[1;31;44m",
      "\x1b)0\x0e\x1b[4h\x1b=\x1b[?1h\x1b[12;40H\x1b[38;5;200m",
      "\x1b[?1049h\x1b[?1002;1006h\x1b[?7l\x1b[3 q\x1b[?25l\x1b[25;80H\x1b[7;4m",
      "\x1b[2;24r\x1b[24;1H\x1b[48;2;10;20;30m\x1b(0",
      "\x1b[10;10H\x1b[1;2;8;53;4;58;5;196m",
  };
  for (const char* setup : setups) {
    ScreenModel model(25, 80);
    model.Feed(setup);
    const ModelModes modes = model.Modes();
    const ModelPen pen = model.Pen();
    const TerminalPosition cursor = model.Cursor();
    // Taken before the pop-up writes anything, since it describes the state at the moment of the
    // call.
    const std::string restore = model.RestoreSequence();
    // The pop-up draws, and shows its own cursor.
    model.Feed(std::string(ScreenModel::NeutralSequence()) + "\x1b[1;1Hdrawn over\x1b[?25h");
    // With origin mode still on, the pop-up's 1;1 would mean the top of the application's scroll
    // region and not of the screen.
    EXPECT_FALSE(model.Modes().origin) << setup;
    EXPECT_EQ(model.Modes().scrollTop, 0) << setup;
    model.Feed(restore);
    ModelModes back = model.Modes();
    if (modes.cursorStyle < 0) back.cursorStyle = -1;  // the user's default, set as 0
    EXPECT_EQ(back, modes) << setup;
    EXPECT_EQ(model.Pen(), pen) << setup;
    EXPECT_EQ(model.Cursor().row, cursor.row) << setup;
    EXPECT_EQ(model.Cursor().column, cursor.column) << setup;
  }
}

TEST(ScreenModel, DrawsCellsAsTheApplicationDid) {
  ScreenModel model(5, 20);
  // Columns 0 and 1 are bold green, 2 and 3 written blanks, 4 and 5 line drawing, 6 a plain bar,
  // and the rest is cleared in blue. The wide character on the next row still has the blue pen.
  model.Feed("\x1b[1;32mab\x1b[0m  \x1b(0xq\x1b(B|\x1b[44m\x1b[K\r\n\xe4\xb8\xad");
  const auto drawn = [&](int row, int column) {
    std::string out;
    AppendCell(out, model.CellAt(row, column));
    return out;
  };
  EXPECT_EQ(drawn(0, 0), "\x1b[0;1;32ma");
  EXPECT_EQ(drawn(0, 2), "\x1b[0m ") << "a written blank";
  EXPECT_EQ(drawn(0, 4), "\x1b[0m\x1b(0x\x1b(B") << "line drawing the way it was drawn";
  EXPECT_EQ(drawn(0, 6), "\x1b[0m|");
  // A cleared cell is drawn with an erase and not with a space, which keeps it apart from a
  // written blank such as column 2.
  EXPECT_EQ(drawn(0, 7), "\x1b[0;44m\x1b[X") << "cleared, with the colour it was cleared in";
  EXPECT_EQ(drawn(1, 0), "\x1b[0;44m\xe4\xb8\xad");
  EXPECT_EQ(model.CellAt(1, 0).width, 2);
  EXPECT_EQ(model.CellAt(1, 1).text, "") << "the right half of the wide character";
  // Line drawing scrolls with its row, and the other screen has its own.
  model.Feed("\x1b[5;1H\n\n");
  // From the bottom of five rows, two line feeds scroll by two. Row 0 is now the empty third row
  // and must not keep the flag column 4 had.
  EXPECT_TRUE(model.CellAt(0, 4).lineDrawing == false);
  // Puts the same letter in the same place on both screens, as line drawing on the main one and
  // plain on the alternate one. A flag shared by the two would show here or after the return.
  model.Feed("\x1b[H\x1b(0q\x1b(B\x1b[?1049h\x1b[Hq");
  EXPECT_FALSE(model.CellAt(0, 0).lineDrawing);
  model.Feed("\x1b[?1049l");
  EXPECT_TRUE(model.CellAt(0, 0).lineDrawing);
}

ModelPen PenWith(void (*change)(ModelPen&)) {
  ModelPen pen;
  change(pen);
  return pen;
}

ModelColor Indexed(std::uint8_t index) {
  return {ModelColor::Kind::Indexed, index, 0};
}

ModelColor Rgb(std::uint32_t rgb) {
  return {ModelColor::Kind::Rgb, 0, rgb};
}

// pen checks what the model understood and drawn what it sends back, so an attribute that is read
// but not written out fails too.
struct PenCase {
  const char* name;
  const char* bytes;  // then the cell's character, A
  ModelPen pen;
  const char* drawn;  // what AppendCell writes for the cell
};

// Colour arguments must not act as attributes: in 48;2;8;53;2 the 8, 53 and 2 would be conceal,
// overline and dim, but are the colour 0x083502. In 58;2;1;2;3;4 the last 4 is left over and turns
// underline on. In 58:2::10:20:30 the empty field is the colour space. Low palette colours are
// drawn with their short codes, 2 as 32 and 8 as 90. The literals break before 7 and 8, or the
// digit would join the hexadecimal escape.
const PenCase PenCases[] = {
    {"dim", "\x1b[2m", PenWith([](ModelPen& p) { p.dim = true; }), "\x1b[0;2mA"},
    {"dim and bold", "\x1b[1;2m", PenWith([](ModelPen& p) { p.bold = p.dim = true; }),
     "\x1b[0;1;2mA"},
    {"conceal", "\x1b[8m", PenWith([](ModelPen& p) { p.conceal = true; }), "\x1b[0;8mA"},
    {"overline", "\x1b[53m", PenWith([](ModelPen& p) { p.overline = true; }), "\x1b[0;53mA"},
    {"underline colour indexed", "\x1b[4;58;5;196m",
     PenWith([](ModelPen& p) { p.underline = 1, p.underlineColor = Indexed(196); }),
     "\x1b[0;4;58:5:196mA"},
    {"underline colour with colons", "\x1b[4:3;58:5:9m",
     PenWith([](ModelPen& p) { p.underline = 3, p.underlineColor = Indexed(9); }),
     "\x1b[0;4:3;58:5:9mA"},
    {"underline colour rgb", "\x1b[58;2;1;2;3;4m",
     PenWith([](ModelPen& p) { p.underline = 1, p.underlineColor = Rgb(0x010203); }),
     "\x1b[0;4;58:2::1:2:3mA"},
    {"underline colour rgb with a colour space", "\x1b[58:2::10:20:30m",
     PenWith([](ModelPen& p) { p.underlineColor = Rgb(0x0A141E); }), "\x1b[0;58:2::10:20:30mA"},
    {"underline colour reset", "\x1b[4;58;5;196m\x1b[59m",
     PenWith([](ModelPen& p) { p.underline = 1; }), "\x1b[0;4mA"},
    {"normal intensity ends dim and bold", "\x1b[1;2m\x1b[22m", ModelPen{}, "\x1b[0mA"},
    {"reveal, no overline", "\x1b[8;53m\x1b[28;55m", ModelPen{}, "\x1b[0mA"},
    {"reset", "\x1b[2;8;53;58;5;1m\x1b[m", ModelPen{}, "\x1b[0mA"},
    {"colour numbers are no attributes", "\x1b[38;5;2;48;2;8;53;2m",
     PenWith([](ModelPen& p) { p.foreground = Indexed(2), p.background = Rgb(0x083502); }),
     "\x1b[0;32;48;2;8;53;2mA"},
    {"colour numbers with colons", "\x1b[38:5:8;48:2:2:8:53m",
     PenWith([](ModelPen& p) { p.foreground = Indexed(8), p.background = Rgb(0x020835); }),
     "\x1b[0;90;48;2;2;8;53mA"},
    {"restored with the cursor",
     "\x1b[2;53m\x1b"
     "7\x1b[0m\x1b"
     "8",
     PenWith([](ModelPen& p) { p.dim = p.overline = true; }), "\x1b[0;2;53mA"},
    {"private sequences set no pen", "\x1b[?2;8;53m", ModelPen{}, "\x1b[0mA"},
};

// Every attribute the application set comes back with its cells, and none it did not set.
TEST(ScreenModel, KeepsEveryAttributeOfTheCells) {
  for (const PenCase& c : PenCases) {
    for (const bool split : {false, true}) {
      ScreenModel model(5, 20);
      const std::string bytes = std::string(c.bytes) + "A";
      if (split) {
        for (const char byte : bytes)
          model.Feed(std::string_view(&byte, 1));
      } else {
        model.Feed(bytes);
      }
      const ModelCell cell = model.CellAt(0, 0);
      EXPECT_EQ(cell.pen, c.pen) << c.name << (split ? ", byte by byte" : "");
      std::string drawn;
      AppendCell(drawn, cell);
      EXPECT_EQ(drawn, c.drawn) << c.name << (split ? ", byte by byte" : "");
      // Nothing follows the A, so the pen in use must still be the one the cell was drawn with.
      EXPECT_EQ(model.Pen(), c.pen) << c.name << ": the pen in use";
    }
  }
}

TEST(ScreenModel, CellsKeepTheirAttributesAsTheyMove) {
  ScreenModel model(3, 10);
  // The word fills columns 0 to 2, then two blanks are inserted before it. The d moves to column
  // 2, and the blank at column 1 must not inherit the dim of the i that stood there.
  model.Feed("\x1b[2mdim\x1b[0m\x1b[H\x1b[2@");
  EXPECT_FALSE(model.CellAt(0, 1).pen.dim) << "moved right by an insert";
  EXPECT_TRUE(model.CellAt(0, 2).pen.dim);
  model.Feed("\x1b[3;1H\n\n");
  EXPECT_TRUE(model.CellAt(0, 0).erased) << "scrolled away";
  model.Feed("\x1b[H\x1b[53mo\x1b[0m\x1b[3;1H\n");
  EXPECT_TRUE(model.CellAt(0, 0).erased);
  // The inserted line pushes p to row 1 and the concealed text from row 1 to row 2, so the row
  // that loses the attribute is checked as well as the one that gains it.
  model.Feed("\x1b[Hp\x1b[2;1H\x1b[8mhid\x1b[0m\x1b[H\x1b[L");
  EXPECT_TRUE(model.CellAt(2, 0).pen.conceal) << "moved down by an inserted line";
  EXPECT_FALSE(model.CellAt(1, 0).pen.conceal);
  model.Feed("\x1b[?1049h\x1b[3;1Hx");
  EXPECT_FALSE(model.CellAt(2, 0).pen.conceal) << "the other screen has its own";
  model.Feed("\x1b[?1049l");
  EXPECT_TRUE(model.CellAt(2, 0).pen.conceal);
  model.Feed("\x1b[3;1H\x1b[K");
  EXPECT_FALSE(model.CellAt(2, 0).pen.conceal) << "cleared";
}

// A cell holds all of its text: the parts of a sequence joined by ZWJ and any number of marks,
// beyond the few characters the emulator keeps.
TEST(ScreenModel, GivesBackACellsWholeText) {
  // Man, woman, girl and boy joined by three ZWJ: seven code points, 25 bytes, in one cell two
  // columns wide.
  const std::string family =
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7\xe2\x80\x8d\xf0\x9f"
      "\x91\xa6";
  std::string marked = "e";
  for (int i = 0; i < 9; ++i)
    marked += "\xcc\x81";
  for (const bool split : {false, true}) {
    ScreenModel model(3, 20);
    // The family takes columns 0 and 1, x column 2, the marked e column 3 and y column 4. On the
    // next row a ZWJ stands between é and the exclamation mark, which must still get a cell of its
    // own.
    const std::string bytes = family + "x" + marked + "y\r\n\xc3\xa9\xe2\x80\x8d!";
    if (split) {
      for (const char byte : bytes)
        model.Feed(std::string_view(&byte, 1));
    } else {
      model.Feed(bytes);
    }
    EXPECT_EQ(model.CellAt(0, 0).text, family) << split;
    EXPECT_EQ(model.CellAt(0, 0).width, 2) << split;
    EXPECT_EQ(model.CellAt(0, 2).text, "x") << split;
    EXPECT_EQ(model.CellAt(0, 3).text, marked) << split;
    EXPECT_EQ(model.CellAt(0, 4).text, "y") << split;
    EXPECT_EQ(model.CellAt(1, 1).text, "!") << "ASCII joins nothing";
    std::string drawn;
    AppendCell(drawn, model.CellAt(0, 0));
    EXPECT_EQ(drawn, "\x1b[0m" + family);
  }
  ScreenModel model(3, 20);
  model.Feed(family + "\x1b[1;1Hab");
  EXPECT_EQ(model.CellAt(0, 0).text, "a") << "written over, with none of the old text";
  // From the second of three rows, the first line feed reaches the bottom and the second scrolls,
  // so the family ends in row 0.
  model.Feed("\x1b[2;1H\x1b[1;2m" + family + "\x1b[0m\n\n");
  EXPECT_EQ(model.CellAt(0, 0).text, family) << "scrolled up with its row";
  EXPECT_TRUE(model.CellAt(0, 0).pen.dim);
  // These marks are 20000 bytes aimed at one cell. Without a bound, a cell would grow for as long
  // as such output went on.
  std::string endless = "o";
  for (int i = 0; i < 10000; ++i)
    endless += "\xcc\x81";
  model.Feed("\x1b[3;1H" + endless);
  EXPECT_LT(model.CellAt(2, 0).text.size(), 100U) << "endless marks are not all kept";
}

// Each byte of a character cut short by a control or a sequence is a replacement of its own,
// and so are the bytes of it that come after the cut: the emulator must not join them across
// it (it corrupted its memory so in insert mode).
TEST(ScreenModel, ACharacterCutShortIsAReplacementOfItsOwn) {
  const std::string replacement = "\xef\xbf\xbd";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> cells;  // of the top row, from its start
  };
  // Every byte of a broken character counts, before and after the cut: f0 9f 91, a BEL and a8 give
  // four replacements. In c2 c3 a9 only c2 is broken, and c3 a9 is still é.
  const Case cases[] = {
      {"two bytes cut by insert mode", "\xc2\x1b[4h\x94h", {replacement, replacement, "h"}},
      {"three bytes cut by a pen",
       "\xe2\x94\x1b[1m\x80x",
       {replacement, replacement, replacement, "x"}},
      {"four bytes cut by a control",
       "\xf0\x9f\x91\x07\xa8y",
       {replacement, replacement, replacement, replacement, "y"}},
      {"a lead byte before another", "\xc2\xc3\xa9", {replacement, "\xc3\xa9"}},
      {"a stray continuation", "\x94z", {replacement, "z"}},
  };
  for (const Case& c : cases) {
    for (const bool split : {false, true}) {
      ScreenModel model(3, 20);
      if (split) {
        for (const char byte : c.bytes)
          model.Feed(std::string_view(&byte, 1));
      } else {
        model.Feed(c.bytes);
      }
      for (std::size_t column = 0; column < c.cells.size(); ++column) {
        EXPECT_EQ(model.CellAt(0, static_cast<int>(column)).text, c.cells[column])
            << c.name << " column " << column << (split ? " byte by byte" : "");
      }
    }
  }
  // What crashed the emulator: the cut character again and again in insert mode.
  ScreenModel model(3, 20);
  // From the second round on, insert mode is on and a round's three replacements push the earlier
  // ones right. After four rounds twelve of them stand in the row and the cursor is at column 3,
  // so with insert mode off the word overwrites columns 3 to 5.
  for (int round = 0; round < 4; ++round)
    model.Feed("\r\x94\xc2\xc2\x1b[4h");
  model.Feed("\x1b[4lend");
  for (int column = 0; column < 3; ++column)
    EXPECT_EQ(model.CellAt(0, column).text, replacement) << column;
  EXPECT_EQ(model.CellAt(0, 3).text, "e");
}

// A long run of output given at once and through the shortcut ends on the same screen.
TEST(ScreenModel, SkipsOnlyWhatALaterScreenCovers) {
  const auto lines = [](int count, const std::string& prefix, const std::string& end) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += prefix + "line " + std::to_string(i) +
              std::string(static_cast<std::size_t>(i % 97), 'x') + end;
    return text;
  };
  struct Case {
    const char* name;
    std::string before;
    std::string output;
    bool skips;
  };
  // The last three must take the long way: within a region or with cursor moves, later lines need
  // not cover earlier ones, and 40 lines are too few. In the case of the colour left on, the blue
  // background set beforehand must survive the skip.
  const Case cases[] = {
      {"plain lines", "", lines(2000, "", "\r\n"), true},
      {"coloured", "", lines(2000, "\x1b[1;3" + std::string("1") + "m", "\x1b[0m\r\n"), true},
      {"colour left on", "\x1b[44m", lines(2000, "\x1b[33m", "\r\n") + "tail", true},
      {"a scroll region", "\x1b[2;10r", lines(2000, "", "\r\n"), false},
      {"cursor moves", "", lines(2000, "\x1b[2A", "\r\n"), false},
      {"few lines", "", lines(40, "", "\r\n"), false},
  };
  for (const Case& c : cases) {
    ScreenModel shortened(24, 80);
    ScreenModel whole(24, 80);
    shortened.Feed(c.before);
    whole.Feed(c.before);
    // Defer holds the output back and CatchUp takes it in, by the shortcut where it can. Feed
    // takes every byte and gives the screen to compare with.
    shortened.Defer(c.output);
    shortened.CatchUp();
    whole.Feed(c.output);
    // Without this check the comparisons below could pass although the shortcut had not run.
    EXPECT_EQ(shortened.Skipped() > 0, c.skips) << c.name;
    EXPECT_EQ(FirstDifferentCell(shortened, whole), "") << c.name;
    EXPECT_EQ(shortened.Cursor().row, whole.Cursor().row) << c.name;
    EXPECT_EQ(shortened.Cursor().column, whole.Cursor().column) << c.name;
    EXPECT_EQ(shortened.Pen(), whole.Pen()) << c.name;
  }
}

TEST(SequenceGuard, KeepsTheFirstSixteenParametersOfASequence) {
  std::string many = "\x1b[";
  // Forty parameters, the digits 1 to 9 and 0 over and over. The sixteenth is a 6; what follows it
  // is dropped up to the final m, which must stay to end the sequence.
  for (int i = 1; i <= 40; ++i)
    many += std::to_string(i % 10) + ";";
  many += "m";
  std::string out;
  SequenceGuard guard;
  EXPECT_EQ(guard.Filter("plain \x1b[1;31m text", out), "plain \x1b[1;31m text");
  EXPECT_EQ(guard.Filter(many, out), "\x1b[1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6m");
  // Cut across reads, and a model that takes such output stays whole.
  SequenceGuard split;
  std::string joined;
  for (const char byte : many)
    joined += split.Filter(std::string_view(&byte, 1), out);
  EXPECT_EQ(joined, "\x1b[1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6m");
  // The digits after the fourth are cut off, so 2000000000 becomes 2000 and is not clamped to
  // 9999.
  EXPECT_EQ(guard.Filter("x\x1b[2000000000b\x1b[12;34H", out), "x\x1b[2000b\x1b[12;34H")
      << "a number keeps four digits";
  ScreenModel model(5, 20);
  model.Feed(many + "after\x1b[" + std::string(200, ';') + "?3m");
  EXPECT_EQ(model.CellAt(0, 0).text, "a");
  model.Feed("\x1b[Hy\x1b[2000000000b");
  EXPECT_EQ(model.CellAt(0, 19).text, "y") << "repeated for a while, not for ever";
  ScreenModel fresh(5, 20);
  // The first row asks for repeats with no character before them, the second after a lone
  // combining mark, the third after an x. There three repeats fill columns 1 to 3 and leave column
  // 4 erased.
  fresh.Feed("\x1b[b\x1b[5b\r\n\xcc\x81\x1b[b\r\nx\x1b[3b");
  EXPECT_EQ(fresh.CellAt(2, 3).text, "x") << "a repeat right after a character repeats it";
  EXPECT_TRUE(fresh.CellAt(2, 4).erased);
  EXPECT_TRUE(fresh.CellAt(1, 1).erased) << "a repeat of no width is dropped, never a hang";
}

// What a terminal shows nothing of is not painted into the line.
TEST(ScreenModel, SkipsTheStringsATerminalHides) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* shown;
  };
  // BEL, CAN and Esc with a backslash are used up as the end of a string. An Esc that begins
  // another sequence ends the string too, but must still begin that sequence, or its [1m would
  // appear as text.
  const Case cases[] = {
      {"APC", "one\x1b_APC text\x1b\\two", "onetwo"},
      {"PM", "one\x1b^PM text\x1b\\two", "onetwo"},
      {"SOS", "one\x1bXSOS text\x1b\\two", "onetwo"},
      {"ended by BEL", "one\x1b_text\atwo", "onetwo"},
      {"ended by CAN", "one\x1b_text\x18two", "onetwo"},
      {"ended by another sequence", "one\x1b_text\x1b[1mtwo", "onetwo"},
      {"a title is not one of them", "one\x1b]0;title\x1b\\two", "onetwo"},
      {"an Esc of its own", "one\x1b\x1b[1mtwo", "onetwo"},
  };
  for (const Case& c : cases) {
    ScreenModel whole(3, 20);
    whole.Feed(c.bytes);
    ScreenModel split(3, 20);
    for (const char byte : std::string_view(c.bytes))
      split.Feed(std::string_view(&byte, 1));
    for (ScreenModel* model : {&whole, &split}) {
      std::string row;
      // Reading stops at the first erased cell, so text left over from a string would make the row
      // longer than expected.
      for (int column = 0; column < 20 && !model->CellAt(0, column).erased; ++column)
        row += model->CellAt(0, column).text;
      EXPECT_EQ(row, c.shown) << c.name << (model == &split ? ", byte by byte" : "");
    }
  }
}

// Output taken in at once, longer than the emulator reads safely in one piece (2 MB), ends on
// the screen it draws.
TEST(ScreenModel, TakesInMoreThanTheEmulatorReadsAtOnce) {
  std::string flood;
  for (int i = 0; flood.size() <= (std::size_t{2} << 20); ++i)
    flood += "line " + std::to_string(i) + "\r\n";
  flood += "end";
  ScreenModel model(4, 20);
  model.Feed(flood);
  std::string last;
  // The lines before it end in a line feed, so the word stands alone on the bottom one of the four
  // rows.
  for (int column = 0; column < 3; ++column)
    last += model.CellAt(3, column).text;
  EXPECT_EQ(last, "end");
}

// Output taken in where it paused, inside a sequence: the run after it still goes through the
// shortcut, and ends on the screen of every byte.
TEST(ScreenModel, SkipsAFloodAfterATakeInsideASequence) {
  std::string flood;
  for (int i = 0; flood.size() < ScreenModel::BacklogLimit / 2; ++i)
    flood += "\x1b[3" + std::to_string(1 + i % 6) + "mword\x1b[0m " + std::to_string(i) + "\r\n";
  ScreenModel kept(24, 80);
  ScreenModel whole(24, 80);
  // Finds a colour sequence past the middle and cuts three bytes into it: the first part ends in
  // Esc [ 3, the second begins with the colour digit and the m.
  const std::size_t pause = flood.find("\x1b[3", flood.size() / 2) + 3;
  kept.Defer(std::string_view(flood).substr(0, pause));
  kept.CatchUp();
  // The first part may have been shortened already, so only what is skipped after the pause is
  // judged.
  const std::size_t before = kept.Skipped();
  kept.Defer(std::string_view(flood).substr(pause));
  kept.CatchUp();
  whole.Feed(flood);
  EXPECT_GT(kept.Skipped() - before, (flood.size() - pause) * 9 / 10);
  EXPECT_EQ(FirstDifferentCell(kept, whole), "");
}

// A flood after a prompt's sequences (a title, a cursor move) in the same run: the shortcut
// starts after them.
TEST(ScreenModel, SkipsAFloodAfterAPromptsSequences) {
  // The prompt holds a cursor move, which in the earlier cases rules the shortcut out. The flood
  // can be skipped only if the prompt is taken in by itself first.
  std::string flood = "\x1b]0;user@host\x07\x1b[1;32m$\x1b[0m \x1b[K\x1b[3Ccat file\r\n";
  const std::size_t prompt = flood.size();
  for (int i = 0; i < 5000; ++i)
    flood += "\x1b[3" + std::to_string(1 + i % 6) + "mword\x1b[0m " + std::to_string(i) + "\r\n";
  ScreenModel kept(24, 80);
  ScreenModel whole(24, 80);
  kept.Defer(flood);
  kept.CatchUp();
  whole.Feed(flood);
  EXPECT_GT(kept.Skipped(), (flood.size() - prompt) * 9 / 10);
  EXPECT_EQ(FirstDifferentCell(kept, whole), "");
}

// A flood kept read by read is still taken in through the shortcut when its limit falls inside
// a sequence, and ends on the screen of every byte.
TEST(ScreenModel, SkipsAFloodKeptInPieces) {
  std::string flood;
  // Two and a half times the limit, so output has to be taken in more than once while the reads
  // are still arriving.
  for (int i = 0; flood.size() < 5 * ScreenModel::BacklogLimit / 2; ++i)
    flood += "\x1b[1;3" + std::to_string(1 + i % 6) + "mab\x1b[0m " + std::to_string(i) + "\r\n";
  ScreenModel kept(24, 80);
  ScreenModel whole(24, 80);
  // A prime larger than a line, so the reads end at shifting places within the lines and their
  // sequences.
  constexpr std::size_t Read = 4093;
  for (std::size_t at = 0; at < flood.size(); at += Read)
    kept.Defer(std::string_view(flood).substr(at, Read));
  kept.CatchUp();
  whole.Feed(flood);
  EXPECT_GT(kept.Skipped(), flood.size() * 9 / 10);
  EXPECT_EQ(FirstDifferentCell(kept, whole), "");
  EXPECT_EQ(kept.Cursor().row, whole.Cursor().row);
  EXPECT_EQ(kept.Cursor().column, whole.Cursor().column);
}

TEST(ScreenModel, KeepsAtMostItsLimitBehind) {
  ScreenModel model(24, 80);
  // Text without a line end, 2.5 MB over the 40 rounds. CatchUp is not called, so Defer itself has
  // to take output in before the limit is reached, even with no line to cut at.
  const std::string chunk(64 * 1024, 'a');
  for (int i = 0; i < 40; ++i) {
    model.Defer(chunk);
    ASSERT_LT(model.Behind(), ScreenModel::BacklogLimit);
  }
}

}  // namespace
}  // namespace qx
