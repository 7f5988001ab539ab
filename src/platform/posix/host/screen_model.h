// The host's model of the application's screen: every byte the application writes goes into a
// terminal emulator (libvterm, used only here) that keeps the cells with their full text and
// colours and the cursor; the modes that the emulator does not report (scroll region, origin,
// charsets, insert, keypad, cursor keys, mouse, paste, alternate screen, cursor style) are
// tracked here from the same bytes. The model may fall behind the terminal: output is kept and
// taken in when the model is read, and a long run of plain scrolling text is taken in only as
// far as its last screen shows.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/posix/terminal/terminal.h"

struct VTerm;
struct VTermScreen;

namespace qx {

struct ModelColor {
  enum class Kind : std::uint8_t { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  std::uint8_t index = 0;
  std::uint32_t rgb = 0;  // 0xRRGGBB
  friend bool operator==(const ModelColor&, const ModelColor&) = default;
};

struct ModelPen {
  bool bold = false;
  bool dim = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
  bool conceal = false;
  bool strike = false;
  bool overline = false;
  std::uint8_t underline = 0;  // 0 none, 1 single, 2 double, 3 curly
  ModelColor underlineColor;
  ModelColor foreground;
  ModelColor background;
  friend bool operator==(const ModelPen&, const ModelPen&) = default;
};

struct ModelCell {
  std::string text = " ";  // UTF-8, all of it; empty for the right half of a wide character
  int width = 1;
  bool erased = true;        // never written since it was cleared: no character of its own
  bool lineDrawing = false;  // written through the DEC line-drawing charset
  ModelPen pen;
};

// Every field of the cell's records, for what carries cells from the model's process to the
// host: a field added to a record is added to its list too (the build checks the count).
inline constexpr auto ColorFields =
    std::make_tuple(&ModelColor::kind, &ModelColor::index, &ModelColor::rgb);
inline constexpr auto PenFields = std::make_tuple(
    &ModelPen::bold, &ModelPen::dim, &ModelPen::italic, &ModelPen::blink, &ModelPen::reverse,
    &ModelPen::conceal, &ModelPen::strike, &ModelPen::overline, &ModelPen::underline,
    &ModelPen::underlineColor, &ModelPen::foreground, &ModelPen::background);
inline constexpr auto CellFields =
    std::make_tuple(&ModelCell::text, &ModelCell::width, &ModelCell::erased,
                    &ModelCell::lineDrawing, &ModelCell::pen);

// What draws the cell as the application drew it: its pen, then its character (through the
// line-drawing charset when it came that way) or, for a cleared cell, an erase of it.
void AppendCell(std::string& out, const ModelCell& cell);
// What draws a row of cells on a cleared line, from its first column with the plain pen and
// ASCII in force: each pen written where it changes, the cursor moved only over cells left
// cleared, runs cleared in a colour erased at once; the plain pen and ASCII again at its end.
void AppendRow(std::string& out, std::span<const ModelCell> row);
// What changes the terminal's pen from one to the other: nothing when they are the same, else
// the shorter of the pen set afresh and the changes alone.
void AppendPenChange(std::string& out, const ModelPen& from, const ModelPen& to);

// The modes of the application's terminal that drawing over it must not run through, and that
// are put back afterwards.
struct ModelModes {
  int scrollTop = 0;  // DECSTBM as given, 1-based; 0 for the default
  int scrollBottom = 0;
  bool origin = false;
  bool insert = false;
  bool autowrap = true;
  bool cursorKeys = false;  // DECCKM: application cursor keys
  bool keypad = false;      // DECKPAM: application keypad
  bool cursorVisible = true;
  int cursorStyle = -1;  // DECSCUSR's value; -1 when the application never set one
  bool alternateScreen = false;
  bool bracketedPaste = false;
  std::uint16_t mouse = 0;                           // bits of MouseModes, as set
  std::array<char, 4> charsets{'B', 'B', 'B', 'B'};  // G0 to G3 as designated
  bool shiftOut = false;                             // SO: G1 in use
  friend bool operator==(const ModelModes&, const ModelModes&) = default;
};

// What puts the modes, the pen and the cursor back after a pop-up drew in its own.
std::string RestoreSequenceOf(const ModelModes& modes, const ModelPen& pen,
                              TerminalPosition cursor);

// The mouse modes, in the order of MouseModeNumbers.
inline constexpr std::array<int, 6> MouseModeNumbers = {1000, 1002, 1003, 1005, 1006, 1015};

// Follows the mode-setting sequences in a byte stream, across reads.
class ModeTracker {
 public:
  void Feed(std::string_view bytes);
  const ModelModes& Modes() const { return modes_; }
  // Follows bytes up to and including one that changes the charset in use (or all of them):
  // how many it took.
  std::size_t FeedToCharsetChange(std::string_view bytes);
  // True between sequences: a cut here splits none.
  bool Between() const { return state_ == State::Ground; }
  // The charset in use draws lines (DEC special graphics).
  bool LineDrawing() const { return modes_.charsets[modes_.shiftOut ? 1 : 0] == '0'; }
  // How often the normal or the alternate screen was cleared whole (ED 2, a full reset, the
  // alternate screen entered afresh): what a full redraw starts with.
  std::uint32_t Clears(bool alternate) const { return clears_[alternate ? 1 : 0]; }

 private:
  enum class State : std::uint8_t {
    Ground,
    Escape,
    Charset,
    Intermediate,
    Csi,
    String,
    StringEscape
  };
  std::size_t FeedUntil(std::string_view bytes, bool toCharsetChange);
  void Step(char byte);
  void Escape(char byte);
  void Dispatch(char final);
  void SetPrivate(int mode, bool on);

  ModelModes modes_;
  std::array<std::uint32_t, 2> clears_{};
  State state_ = State::Ground;
  int charsetSlot_ = 0;
  std::string parameters_;
  char intermediate_ = 0;
};

// Keeps the emulator within what it parses safely: the parameters after a '[' keep their first
// MaxParameters (the emulator corrupts its memory beyond them), each with its first MaxDigits
// digits (a repeat count of billions would keep it busy for minutes); the rest is dropped. A
// repeat (CSI b) is kept only right after a plain character.
class SequenceGuard {
 public:
  static constexpr int MaxParameters = 16;
  static constexpr int MaxDigits = 4;
  // The bytes as the emulator may take them; bytes itself when nothing had to change.
  std::string_view Filter(std::string_view bytes, std::string& out);

 private:
  bool inParameters_ = false;
  int separators_ = 0;
  int digits_ = 0;
  bool nearEscape_ = false;       // the parameters may be a sequence's
  bool repeatSafe_ = false;       // a repeat ending them repeats a plain character
  std::array<char, 4> recent_{};  // the last bytes of the piece before
};

// What the emulator does not keep of the pen: dim, conceal, overline and the underline colour.
struct PenExtras {
  bool dim = false;
  bool conceal = false;
  bool overline = false;
  ModelColor underlineColor;
  friend bool operator==(const PenExtras&, const PenExtras&) = default;
};

// Follows in the application's output what the emulator does not keep: the pen's extras, set by
// SGR, and the characters that join a cell already drawn beyond the few the emulator holds (the
// parts of a sequence joined by ZWJ, combining marks past its limit). It cuts the output into
// pieces so that each cell the emulator draws is known to carry the extras before a piece's last
// byte, and spells the underline colour's parameters with colons, which the emulator skips (it
// does not know 58, and takes the 5 of 58;5;n for blink).
class ExtrasTracker {
 public:
  // The characters kept in one cell by the emulator.
  static constexpr int EmulatorCellCharacters = 6;

  struct Piece {
    std::string_view emulator;  // what the emulator takes
    std::string_view joined;    // then: text of the cell the emulator drew last
    std::size_t used = 0;       // bytes of the output the piece covers; 0 for the unfinished
                                // start of a character, which waits for the rest
  };
  // The next piece of bytes: up to and with a sequence that changes the extras, or up to text
  // that joins the last cell, with that text.
  Piece Next(std::string_view bytes, std::string& respelled);
  const PenExtras& Pen() const { return pen_; }

 private:
  enum class State : std::uint8_t { Ground, Escape, Designate, Csi, String, StringEscape };
  void EndCluster() { clusterCharacters_ = 0, afterJoiner_ = false, joining_ = false; }
  // A character that starts a cell of its own, joining nothing before it.
  void StartCluster(bool ascii) {
    clusterCharacters_ = 1, clusterAscii_ = ascii, afterJoiner_ = false, joining_ = false;
  }
  // One byte outside text; true when it changed the extras.
  bool Step(char byte, char& respelled);
  bool Escape(char byte);
  bool Dispatch(char final);
  void Separator(char& respelled);

  State state_ = State::Ground;
  PenExtras pen_;
  PenExtras saved_;  // with the cursor (DECSC)
  std::string parameters_;
  char intermediate_ = 0;
  int field_ = 0;  // the number of the parameter being read
  bool fieldSubParameters_ = false;
  int colourSeparators_ = 0;  // separators of the underline colour still to spell as colons
  bool colourKind_ = false;   // the next field is the underline colour's kind
  // The cell being drawn: how many characters the emulator holds of it, whether its first is
  // ASCII, whether the last was a joiner, whether its further text is kept here.
  int clusterCharacters_ = 0;
  bool clusterAscii_ = false;
  bool afterJoiner_ = false;
  bool joining_ = false;
};

// Takes out the strings a terminal shows nothing of and the emulator would print: SOS, PM and
// APC (ESC X, ESC ^, ESC _ up to ST, BEL, CAN or SUB; an Esc of another sequence ends them
// too), across reads.
class HiddenStrings {
 public:
  // The bytes without them; bytes itself when there were none.
  std::string_view Filter(std::string_view bytes, std::string& out);

 private:
  enum class State : std::uint8_t { Ground, Escape, Hidden, HiddenEscape };
  State state_ = State::Ground;
};

// The start of output that plain text could leave on the screen and nothing else: printable
// text (well-formed UTF-8, after what may be the end of a character cut before it), the pen's
// sequences, and the controls that only move the cursor on its line or down.
struct PlainStart {
  std::size_t end = 0;
  std::size_t lineFeeds = 0;
};
PlainStart PlainStartOf(std::string_view bytes);

class ScreenModel {
 public:
  // The most output kept before it is taken in.
  static constexpr std::size_t BacklogLimit = std::size_t{2} << 20;

  ScreenModel(int rows, int columns);
  ~ScreenModel();
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  // Output of the application, kept to be taken in later (at once when too much is kept).
  void Defer(std::string_view bytes);
  // Everything kept taken in; what reads the model calls it first.
  void CatchUp();
  std::size_t Behind() const { return backlog_.size(); }
  // Bytes taken in at once, in order after what is kept.
  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  ModelCell CellAt(int row, int column) const;
  TerminalPosition Cursor() const;
  ModelPen Pen() const;
  const ModelModes& Modes() const { return tracker_.Modes(); }
  // Bytes of output that were skipped because a later screen covered them.
  std::size_t Skipped() const { return skipped_; }
  // Called before each slice of at most 64 KB the emulator takes: what limits the time the
  // emulator may spend on one.
  void SetSliceHook(void (*hook)()) { sliceHook_ = hook; }

  // What sets the pen for a cell, as ESC [ ... m.
  static void AppendPen(std::string& out, const ModelPen& pen);
  // What makes a terminal in any of the application's modes draw plainly: no scroll region, no
  // origin mode, ASCII charsets, no insert, no mouse reports, the default pen, no cursor.
  static std::string_view NeutralSequence();
  // What puts the application's modes, pen and cursor back as the model has them.
  std::string RestoreSequence() const;

 private:
  void Take(std::string_view bytes);
  // A run of kept output taken in, shortened where a later screen covers it.
  void TakeRun(std::string_view run);
  // The part of a run of output that decides its final screen, with what sets the state the
  // rest left behind; false when every byte matters.
  // The run is then everything from cut on, after shortened.
  // Refused, plain is where the plain start ended: the shortcut may be tried again after it.
  bool Shorten(std::string_view bytes, std::string& shortened, std::size_t& cut,
               std::size_t& plain) const;

  // The emulator's pieces, each cut where the charset in use changes.
  void TakeInCharsets(std::string_view bytes);
  void Join(std::string_view text);

  // What a cell has that the emulator does not keep.
  struct CellState {
    bool lineDrawing = false;  // drawn through the line-drawing charset
    PenExtras extras;
    std::string joined;  // its text after the emulator's characters
    bool Plain() const { return !lineDrawing && extras == PenExtras{} && joined.empty(); }
    friend bool operator==(const CellState&, const CellState&) = default;
  };
  // The cells' states for the normal and the alternate screen, kept from the emulator's reports
  // of changed and moved cells.
  struct CellStates {
    std::array<std::vector<CellState>, 2> screens;
    int active = 0;
    bool any = false;  // some cell has a state that is not the plain one
    bool skipSwitchDamage = false;
    CellState drawing;  // what the bytes now given to the emulator draw with
    bool drawingPlain = true;
    int lastRow = 0;  // the cell the emulator changed last
    int lastColumn = 0;
  };
  friend struct EmulatorEvents;  // what the emulator reports of the cells it changed
  std::vector<CellState>& ActiveCells() {
    return cellStates_.screens[static_cast<std::size_t>(cellStates_.active)];
  }
  void ClearCellStates();

  VTerm* vterm_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  CellStates cellStates_;
  ExtrasTracker extras_;
  std::string respelled_;
  std::string unfinished_;  // the start of a character whose rest has not come yet
  ModeTracker tracker_;
  SequenceGuard guard_;
  std::string guarded_;
  HiddenStrings hidden_;
  std::string shown_;
  std::string backlog_;
  std::size_t skipped_ = 0;
  void (*sliceHook_)() = nullptr;
};

}  // namespace qx
