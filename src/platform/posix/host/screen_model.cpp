#include "platform/posix/host/screen_model.h"

#include <vterm.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>

#include "platform/cp437.h"
#include "platform/posix/host/byte_scan.h"

namespace qx {
namespace {

constexpr char Esc = '\x1b';
constexpr std::size_t ParameterLimit = 64;

// The numbers of a CSI's parameters; an empty one is 0.
template <typename Each>
void ForEachNumber(std::string_view parameters, Each each) {
  while (true) {
    const std::size_t end = parameters.find(';');
    const std::string_view field = parameters.substr(0, end);
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    each(value);
    if (end == std::string_view::npos) return;
    parameters.remove_prefix(end + 1);
  }
}

int FirstNumber(std::string_view parameters, int fallback) {
  int value = 0;
  const auto [end, error] =
      std::from_chars(parameters.data(), parameters.data() + parameters.size(), value);
  (void)end;
  return error == std::errc{} ? value : fallback;
}

ModelColor ColorOf(const VTermColor& color, bool foreground) {
  ModelColor result;
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return result;
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    result.kind = ModelColor::Kind::Indexed;
    result.index = color.indexed.idx;
  } else {
    result.kind = ModelColor::Kind::Rgb;
    result.rgb = (std::uint32_t{color.rgb.red} << 16) | (std::uint32_t{color.rgb.green} << 8) |
                 color.rgb.blue;
  }
  return result;
}

void AppendColor(std::string& out, const ModelColor& color, bool foreground) {
  switch (color.kind) {
    case ModelColor::Kind::Default:
      return;
    case ModelColor::Kind::Indexed:
      if (color.index < 8) {
        out += ';' + std::to_string((foreground ? 30 : 40) + color.index);
      } else if (color.index < 16) {
        out += ';' + std::to_string((foreground ? 90 : 100) + color.index - 8);
      } else {
        out += (foreground ? ";38;5;" : ";48;5;") + std::to_string(color.index);
      }
      return;
    case ModelColor::Kind::Rgb:
      out += (foreground ? ";38;2;" : ";48;2;") + std::to_string((color.rgb >> 16) & 0xFF) + ';' +
             std::to_string((color.rgb >> 8) & 0xFF) + ';' + std::to_string(color.rgb & 0xFF);
      return;
  }
}

// A byte that plain text may hold: printable, UTF-8, or a control that only moves the cursor
// on its line or down (or rings).
bool PlainByte(unsigned char byte) {
  return byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\t' || byte == '\b' ||
         byte == '\a';
}

bool IsContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character at the start of bytes; 0 when there is none.
std::size_t Utf8Length(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(bytes[i])) return 0;
  }
  return length;
}

// Past the well-formed UTF-8 characters from at on.
std::size_t SkipUtf8(std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) >= 0x80) {
    const std::size_t length = Utf8Length(bytes.substr(at));
    if (length == 0) break;
    at += length;
  }
  return at;
}

// ESC [ digits ; : m at the start of bytes: its length, 0 when it is something else.
std::size_t PenSequenceLength(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[1] != '[') return 0;
  const std::string_view limited = bytes.substr(0, ParameterLimit);
  const std::size_t end = FindParametersEnd(limited, 2);
  return end < limited.size() && limited[end] == 'm' ? end + 1 : 0;
}

bool ResetsPen(std::string_view sequence) {
  const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  return parameters.empty() || parameters == "0" || parameters.starts_with("0;") ||
         parameters.starts_with(';');
}

}  // namespace

void ModeTracker::SetPrivate(int mode, bool on) {
  switch (mode) {
    case 1:
      modes_.cursorKeys = on;
      return;
    case 6:
      modes_.origin = on;
      return;
    case 7:
      modes_.autowrap = on;
      return;
    case 25:
      modes_.cursorVisible = on;
      return;
    case 47:
    case 1047:
      modes_.alternateScreen = on;
      return;
    case 1049:
      modes_.alternateScreen = on;
      if (on) ++clears_[1];
      return;
    case 2004:
      modes_.bracketedPaste = on;
      return;
    default:
      break;
  }
  for (std::size_t bit = 0; bit < MouseModeNumbers.size(); ++bit) {
    if (MouseModeNumbers[bit] != mode) continue;
    const auto mask = static_cast<std::uint16_t>(1U << bit);
    modes_.mouse = static_cast<std::uint16_t>(on ? (modes_.mouse | mask) : (modes_.mouse & ~mask));
  }
}

void ModeTracker::Dispatch(char final) {
  const bool isPrivate = parameters_.starts_with('?');
  const std::string_view numbers = std::string_view(parameters_).substr(isPrivate ? 1 : 0);
  if (intermediate_ == ' ' && final == 'q') {
    modes_.cursorStyle = FirstNumber(numbers, 0);
  } else if (intermediate_ == '!' && final == 'p') {
    // A soft reset: what it resets of the tracked modes.
    const ModelModes old = modes_;
    modes_ = ModelModes{};
    modes_.alternateScreen = old.alternateScreen;
    modes_.bracketedPaste = old.bracketedPaste;
    modes_.mouse = old.mouse;
    modes_.cursorStyle = old.cursorStyle;
  } else if (intermediate_ != 0) {
    return;
  } else if (final == 'h' || final == 'l') {
    const bool on = final == 'h';
    ForEachNumber(numbers, [&](int mode) {
      if (isPrivate) {
        SetPrivate(mode, on);
      } else if (mode == 4) {
        modes_.insert = on;
      }
    });
  } else if (final == 'J' && !isPrivate && FirstNumber(numbers, 0) == 2) {
    ++clears_[modes_.alternateScreen ? 1 : 0];
  } else if (final == 'r' && !isPrivate) {
    int field = 0;
    int top = 0;
    int bottom = 0;
    ForEachNumber(numbers, [&](int value) { (field++ == 0 ? top : bottom) = value; });
    // A region of fewer than two rows is refused by the terminal; an empty top is the first.
    if (bottom == 0 || bottom > std::max(top, 1)) {
      modes_.scrollTop = top <= 1 ? 0 : top;
      modes_.scrollBottom = bottom;
    }
  }
}

void ModeTracker::Escape(char byte) {
  state_ = State::Ground;
  switch (byte) {
    case '[':
      parameters_.clear();
      intermediate_ = 0;
      state_ = State::Csi;
      return;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      state_ = State::String;
      return;
    case '(':
    case ')':
    case '*':
    case '+':
      charsetSlot_ = byte == '(' ? 0 : byte == ')' ? 1 : byte == '*' ? 2 : 3;
      state_ = State::Charset;
      return;
    case '#':
    case ' ':
    case '%':
      state_ = State::Intermediate;
      return;
    case '=':
      modes_.keypad = true;
      return;
    case '>':
      modes_.keypad = false;
      return;
    case 'c':
      modes_ = ModelModes{};
      ++clears_[0];
      ++clears_[1];
      return;
    default:
      return;
  }
}

namespace {

// Past the bytes that change no mode outside a sequence: all but Esc, SO and SI. Text, most
// of any output, is passed over a word at a time.
std::size_t SkipText(std::string_view bytes, std::size_t at) {
  return FindAnyOf<0x1B, 0x0E, 0x0F>(bytes, at);
}

// Past a whole control sequence at the Esc at `at` whose final byte sets no mode followed here
// (the pen's, the cursor's moves, the erases but a full one): at itself when there is none, or
// when its end has not come yet. Most sequences of a flood are these.
std::size_t SkipUntracked(std::string_view bytes, std::size_t at) {
  if (at + 2 >= bytes.size() || bytes[at] != Esc || bytes[at + 1] != '[') return at;
  const std::size_t end = FindOutside<0x20, 0x3F>(bytes, at + 2);
  if (end == bytes.size()) return at;
  const char final = bytes[end];
  const bool tracked =
      final == 'h' || final == 'l' || final == 'J' || final == 'r' || final == 'q' || final == 'p';
  if (final < 0x40 || final > 0x7E || tracked) return at;
  return end + 1;
}

}  // namespace

void ModeTracker::Feed(std::string_view bytes) {
  FeedUntil(bytes, false);
}

std::size_t ModeTracker::FeedToCharsetChange(std::string_view bytes) {
  return FeedUntil(bytes, true);
}

std::size_t ModeTracker::FeedUntil(std::string_view bytes, bool toCharsetChange) {
  const bool before = LineDrawing();
  for (std::size_t at = 0; at < bytes.size();) {
    if (state_ == State::Ground) {
      if ((at = SkipText(bytes, at)) == bytes.size()) break;
      const std::size_t past = SkipUntracked(bytes, at);
      if (past != at) {
        at = past;
        continue;
      }
    }
    Step(bytes[at++]);
    if (toCharsetChange && LineDrawing() != before) return at;
  }
  return bytes.size();
}

void ModeTracker::Step(char byte) {
  const auto u = static_cast<unsigned char>(byte);
  switch (state_) {
    case State::Ground:
      if (byte == Esc) {
        state_ = State::Escape;
      } else if (u == 0x0E) {
        modes_.shiftOut = true;
      } else if (u == 0x0F) {
        modes_.shiftOut = false;
      }
      break;
    case State::Escape:
      Escape(byte);
      break;
    case State::Charset:
      // Only a final byte names a charset: nothing else is ever written back.
      if (u >= 0x30 && u <= 0x7E) modes_.charsets[static_cast<std::size_t>(charsetSlot_)] = byte;
      state_ = byte == Esc ? State::Escape : State::Ground;
      break;
    case State::Intermediate:
      state_ = State::Ground;
      break;
    case State::Csi:
      if (u >= 0x40 && u <= 0x7E) {
        Dispatch(byte);
        state_ = State::Ground;
      } else if (u >= 0x30 && u <= 0x3F) {
        if (parameters_.size() < ParameterLimit) parameters_ += byte;
      } else if (u >= 0x20 && u <= 0x2F) {
        intermediate_ = byte;
      } else if (byte == Esc) {
        state_ = State::Escape;
      } else if (u == 0x18 || u == 0x1A) {
        state_ = State::Ground;
      }
      break;
    case State::String:
      if (u == 0x07) {
        state_ = State::Ground;
      } else if (byte == Esc) {
        state_ = State::StringEscape;
      }
      break;
    case State::StringEscape:
      if (byte == '\\') {
        state_ = State::Ground;
      } else {
        Escape(byte);
      }
      break;
  }
}

namespace {

constexpr VTermScreenCallbacks ModelCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = nullptr,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

// The characters the emulator shows for the line-drawing charset's 0x60 to 0x7E, to write them
// the way the application did.
const std::vector<std::string>& LineDrawingGlyphs() {
  static const std::vector<std::string> glyphs = [] {
    std::vector<std::string> table;
    VTerm* vterm = vterm_new(1, 40);
    vterm_set_utf8(vterm, 1);
    VTermScreen* screen = vterm_obtain_screen(vterm);
    vterm_screen_reset(screen, 1);
    std::string drawing = "\x1b(0";
    for (char c = 0x60; c <= 0x7E; ++c)
      drawing += c;
    vterm_input_write(vterm, drawing.data(), drawing.size());
    for (int column = 0; column <= 0x7E - 0x60; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{0, column}, &cell);
      std::string text;
      AppendUtf8(text, static_cast<char32_t>(cell.chars[0]));
      table.push_back(text);
    }
    vterm_free(vterm);
    return table;
  }();
  return glyphs;
}

}  // namespace

struct EmulatorEvents {
  static int Damage(VTermRect rect, void* user);
  static int MoveRect(VTermRect dest, VTermRect src, void* user);
  static int Property(VTermProp property, VTermValue* value, void* user);
};

void AppendCell(std::string& out, const ModelCell& cell) {
  ScreenModel::AppendPen(out, cell.pen);
  if (cell.erased) {
    out += "\x1b[X";  // cleared, as the application left it, not a written blank
    return;
  }
  if (cell.lineDrawing) {
    const auto& glyphs = LineDrawingGlyphs();
    const auto found = std::find(glyphs.begin(), glyphs.end(), cell.text);
    if (found != glyphs.end()) {
      out += "\x1b(0";
      out += static_cast<char>(0x60 + (found - glyphs.begin()));
      out += "\x1b(B";
      return;
    }
  }
  out += cell.text;
}

namespace {

// The changes alone, where they need nothing but the switches of SGR (the pen's extras stay as
// they are, and no dim goes with a bold turned off); false otherwise.
bool AppendPenDelta(std::string& out, const ModelPen& from, const ModelPen& to) {
  if (from.dim != to.dim || from.conceal != to.conceal || from.overline != to.overline ||
      !(from.underlineColor == to.underlineColor) ||
      (from.underline != to.underline && std::max(from.underline, to.underline) > 1) ||
      (to.dim && from.bold && !to.bold)) {
    return false;
  }
  std::string changes;
  const auto flag = [&](bool was, bool is, std::string_view on, std::string_view off) {
    if (was == is) return;
    changes += ';';
    changes += is ? on : off;
  };
  flag(from.bold, to.bold, "1", "22");
  flag(from.italic, to.italic, "3", "23");
  flag(from.underline != 0, to.underline != 0, "4", "24");
  flag(from.blink, to.blink, "5", "25");
  flag(from.reverse, to.reverse, "7", "27");
  flag(from.strike, to.strike, "9", "29");
  if (!(from.foreground == to.foreground)) {
    if (to.foreground.kind == ModelColor::Kind::Default) changes += ";39";
    AppendColor(changes, to.foreground, true);
  }
  if (!(from.background == to.background)) {
    if (to.background.kind == ModelColor::Kind::Default) changes += ";49";
    AppendColor(changes, to.background, false);
  }
  out += "\x1b[";
  out.append(changes, 1);
  out += 'm';
  return true;
}

// Moves the cursor along its row, from one column to another.
void AppendMoveAlong(std::string& out, int from, int to) {
  if (to == from) return;
  out += "\x1b[";
  if (to > from) {
    if (to - from > 1) out += std::to_string(to - from);
    out += 'C';
  } else {
    out += std::to_string(to + 1) + 'G';
  }
}

}  // namespace

void AppendPenChange(std::string& out, const ModelPen& from, const ModelPen& to) {
  if (from == to) return;
  std::string fresh;
  if (to == ModelPen{}) {
    fresh = "\x1b[m";
  } else {
    ScreenModel::AppendPen(fresh, to);
  }
  std::string delta;
  if (AppendPenDelta(delta, from, to) && delta.size() < fresh.size()) {
    out += delta;
  } else {
    out += fresh;
  }
}

void AppendRow(std::string& out, std::span<const ModelCell> row) {
  const auto& glyphs = LineDrawingGlyphs();
  const int end = static_cast<int>(row.size());
  const ModelPen plain;
  ModelPen pen;
  bool drawing = false;  // the line-drawing set is in force
  int cursor = 0;
  const auto cellAt = [&](int column) -> const ModelCell& {
    return row[static_cast<std::size_t>(column)];
  };
  for (int column = 0; column < end;) {
    const ModelCell& cell = cellAt(column);
    if (cell.erased) {
      int runEnd = column + 1;
      while (runEnd < end && cellAt(runEnd).erased && cellAt(runEnd).pen == cell.pen)
        ++runEnd;
      // Cleared in the plain pen, the line holds them already.
      if (!(cell.pen == plain)) {
        AppendMoveAlong(out, cursor, column);
        cursor = column;
        AppendPenChange(out, pen, cell.pen);
        pen = cell.pen;
        if (runEnd == end) {
          out += "\x1b[K";
        } else {
          out += "\x1b[";
          if (runEnd - column > 1) out += std::to_string(runEnd - column);
          out += 'X';
        }
      }
      column = runEnd;
      continue;
    }
    if (cell.text.empty()) {  // the right half of a wide character, drawn with its left
      ++column;
      continue;
    }
    AppendMoveAlong(out, cursor, column);
    AppendPenChange(out, pen, cell.pen);
    pen = cell.pen;
    const auto found =
        cell.lineDrawing ? std::find(glyphs.begin(), glyphs.end(), cell.text) : glyphs.end();
    if ((found != glyphs.end()) != drawing) {
      drawing = !drawing;
      out += drawing ? "\x1b(0" : "\x1b(B";
    }
    if (drawing) {
      out += static_cast<char>(0x60 + (found - glyphs.begin()));
    } else {
      out += cell.text;
    }
    cursor = column + std::max(cell.width, 1);
    ++column;
  }
  if (drawing) out += "\x1b(B";
  AppendPenChange(out, pen, plain);
}

// The parameters the emulator may collect are watched after every '[', whatever came before
// it: the emulator's own idea of where a sequence starts is not followed (it also starts one
// after an Esc with bytes between). Controls inside are executed, not ends of the parameters.
std::string_view SequenceGuard::Filter(std::string_view bytes, std::string& out) {
  // Most output has no parameters that matter: it goes through as it is.
  bool changed = false;
  out.clear();
  const auto before = [&](std::size_t at, std::size_t back) {
    return at >= back ? bytes[at - back] : recent_[recent_.size() - (back - at)];
  };
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (!inParameters_ && !changed) {
      const std::size_t next = bytes.find('[', at);
      if (next == std::string_view::npos) break;
      at = next;
    }
    char byte = bytes[at];
    const auto u = static_cast<unsigned char>(byte);
    bool keep = true;
    if (byte == '[') {
      inParameters_ = true;
      separators_ = 0;
      digits_ = 0;
      // A repeat is safe only right after a plain character: the emulator loops for ever when
      // the character it repeats has no width.
      const auto printable = [](char c) { return c >= 0x20 && c <= 0x7E; };
      nearEscape_ = false;
      for (std::size_t back = 1; back <= recent_.size(); ++back)
        nearEscape_ = nearEscape_ || before(at, back) == Esc;
      repeatSafe_ = before(at, 1) == Esc && printable(before(at, 2));
    } else if (inParameters_) {
      if (byte == ';' || byte == ':') {
        keep = ++separators_ < MaxParameters;
        digits_ = 0;
      } else if (u >= '0' && u <= '9') {
        keep = separators_ < MaxParameters && ++digits_ <= MaxDigits;
      } else if ((u >= 0x40 && u <= 0x7E) || u == 0x1B || u == 0x18 || u == 0x1A) {
        // A final byte or text, or the sequence cancelled; a DEL or a byte beyond ASCII is
        // passed over inside it.
        inParameters_ = false;
        if (byte == 'b' && nearEscape_ && !repeatSafe_) {
          byte = '~';  // a sequence the emulator ignores
          if (!changed) {
            out.assign(bytes.substr(0, at));
            changed = true;
          }
        }
      }
    }
    if (!keep && !changed) {
      out.assign(bytes.substr(0, at));
      changed = true;
    }
    if (keep && changed) out += byte;
  }
  // The last bytes, for a '[' at the start of the next piece.
  for (const char byte : bytes.substr(bytes.size() - std::min(bytes.size(), recent_.size()))) {
    std::rotate(recent_.begin(), recent_.begin() + 1, recent_.end());
    recent_.back() = byte;
  }
  return changed ? std::string_view(out) : bytes;
}

namespace {

constexpr char32_t Joiner = 0x200D;
constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

void AddExtras(ModelPen& pen, const PenExtras& extras) {
  pen.dim = extras.dim;
  pen.conceal = extras.conceal;
  pen.overline = extras.overline;
  pen.underlineColor = extras.underlineColor;
}

// Characters that are drawn into the cell before them: combining marks, joiners, variation
// selectors, tags.
bool ZeroWidth(char32_t c) {
  struct Range {
    char32_t first;
    char32_t last;
  };
  static constexpr std::array<Range, 9> Ranges = {{{0x0300, 0x036F},
                                                   {0x1AB0, 0x1AFF},
                                                   {0x1DC0, 0x1DFF},
                                                   {0x200B, 0x200F},
                                                   {0x20D0, 0x20FF},
                                                   {0xFE00, 0xFE0F},
                                                   {0xFE20, 0xFE2F},
                                                   {0xE0020, 0xE007F},
                                                   {0xE0100, 0xE01EF}}};
  return std::any_of(Ranges.begin(), Ranges.end(),
                     [c](const Range& r) { return c >= r.first && c <= r.last; });
}

enum class Decoded : std::uint8_t { Character, Unfinished };

// The character at the start of bytes and its length; a byte that starts no well-formed
// character is one of its own (the emulator shows a replacement for it).
Decoded DecodeCharacter(std::string_view bytes, char32_t& character, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  length = 1;
  character = lead < 0x80 ? lead : 0xFFFD;
  const std::size_t needed = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 1;
  if (needed == 1) return Decoded::Character;
  for (std::size_t i = 1; i < needed; ++i) {
    if (i == bytes.size()) return Decoded::Unfinished;
    if (!IsContinuation(bytes[i])) return Decoded::Character;
  }
  std::size_t used = 0;
  character = DecodeUtf8(bytes.substr(0, needed), used);
  length = needed;
  return Decoded::Character;
}

// One SGR parameter with its sub-parameters (after colons); -1 for an empty one.
struct SgrField {
  std::array<int, 6> parts;
  std::size_t count;
};

// The fields of an SGR's parameters; how many (at most fields.size()).
std::size_t ParseSgr(std::string_view parameters, std::span<SgrField> fields) {
  std::size_t count = 0;
  SgrField field{{-1, -1, -1, -1, -1, -1}, 1};
  for (const char c : parameters) {
    int& part = field.parts[field.count - 1];
    if (c >= '0' && c <= '9') {
      part = std::min(std::max(part, 0) * 10 + (c - '0'), 99999);
    } else if (c == ':') {
      if (field.count < field.parts.size()) field.parts[field.count++] = -1;
    } else if (c == ';') {
      if (count == fields.size()) return count;
      fields[count++] = field;
      field = SgrField{{-1, -1, -1, -1, -1, -1}, 1};
    }
  }
  if (count < fields.size()) fields[count++] = field;
  return count;
}

// A colour from its kind and numbers (5 and an index, or 2 and red, green, blue); nothing
// when they are out of range.
std::optional<ModelColor> ColourOf(int kind, std::span<const int> numbers) {
  const auto in = [](int v) { return v >= 0 && v <= 255; };
  ModelColor colour;
  if (kind == 5 && !numbers.empty() && in(numbers[0])) {
    colour.kind = ModelColor::Kind::Indexed;
    colour.index = static_cast<std::uint8_t>(numbers[0]);
    return colour;
  }
  if (kind == 2 && numbers.size() >= 3 && in(numbers[0]) && in(numbers[1]) && in(numbers[2])) {
    colour.kind = ModelColor::Kind::Rgb;
    colour.rgb = (static_cast<std::uint32_t>(numbers[0]) << 16) |
                 (static_cast<std::uint32_t>(numbers[1]) << 8) |
                 static_cast<std::uint32_t>(numbers[2]);
    return colour;
  }
  return std::nullopt;
}

// A colour spelled with semicolons, 38;5;n or 38;2;r;g;b, from fields on (after the 38): the
// colour, and how many fields it took.
std::optional<ModelColor> SeparatedColour(std::span<const SgrField> fields, std::size_t& taken) {
  taken = 0;
  if (fields.empty()) return std::nullopt;
  const int kind = fields[0].parts[0];
  const std::size_t numbers = std::min<std::size_t>(kind == 5   ? 1
                                                    : kind == 2 ? 3
                                                                : 0,
                                                    fields.size() - 1);
  std::array<int, 3> values{};
  for (std::size_t i = 0; i < numbers; ++i)
    values[i] = fields[1 + i].parts[0];
  taken = 1 + numbers;
  return ColourOf(kind, std::span<const int>(values).first(numbers));
}

// What an SGR's parameters do to the extras. The colours' numbers are passed over, in either
// spelling (38;5;2 is no dim).
void ApplySgr(std::string_view parameters, PenExtras& pen) {
  std::array<SgrField, 32> fields;  // NOLINT: filled by ParseSgr
  const std::size_t count = ParseSgr(parameters, fields);
  for (std::size_t i = 0; i < count; ++i) {
    const SgrField& field = fields[i];
    const int code = std::max(field.parts[0], 0);  // an empty one is 0
    if (code == 38 || code == 48 || code == 58) {
      std::optional<ModelColor> colour;
      if (field.count > 1) {
        // 58:5:n, 58:2:r:g:b, or with the colour space first, 58:2::r:g:b.
        const int kind = field.parts[1];
        const std::size_t first = kind == 2 && field.count >= 6 ? 3 : 2;
        colour = ColourOf(kind, std::span<const int>(field.parts)
                                    .subspan(first, field.count - std::min(first, field.count)));
      } else {
        std::size_t taken = 0;
        colour =
            SeparatedColour(std::span<const SgrField>(fields).subspan(i + 1, count - i - 1), taken);
        i += taken;
      }
      if (code == 58 && colour) pen.underlineColor = *colour;
      continue;
    }
    switch (code) {
      case 0:
        pen = PenExtras{};
        break;
      case 2:
        pen.dim = true;
        break;
      case 22:
        pen.dim = false;
        break;
      case 8:
        pen.conceal = true;
        break;
      case 28:
        pen.conceal = false;
        break;
      case 53:
        pen.overline = true;
        break;
      case 55:
        pen.overline = false;
        break;
      case 59:
        pen.underlineColor = ModelColor{};
        break;
      default:
        break;
    }
  }
}

}  // namespace

ExtrasTracker::Piece ExtrasTracker::Next(std::string_view bytes, std::string& respelled) {
  bool changed = false;  // respelled holds what the emulator takes
  respelled.clear();
  std::size_t at = 0;
  std::size_t joinedStart = std::string_view::npos;
  while (at < bytes.size()) {
    const auto u = static_cast<unsigned char>(bytes[at]);
    if (state_ == State::Ground && u >= 0x20 && u < 0x7F) {
      // A run of ASCII: each character a cell of its own, joining nothing.
      if (joinedStart != std::string_view::npos) break;
      std::size_t end = at + 1;
      while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] < 0x7F)
        ++end;
      StartCluster(true);
      if (changed) respelled.append(bytes.substr(at, end - at));
      at = end;
      continue;
    }
    if (state_ == State::Ground && u >= 0x80) {
      char32_t character = 0;
      std::size_t length = 1;
      if (DecodeCharacter(bytes.substr(at), character, length) == Decoded::Unfinished) break;
      // A byte that starts no well-formed character goes to the emulator as the replacement it
      // stands for: as it is, the emulator would keep it waiting for the rest of a character
      // across the controls and sequences after it and finish it with a byte after them (and
      // corrupt its memory when they set insert mode).
      if (length == 1) {
        if (joinedStart != std::string_view::npos) break;
        if (!changed) {
          respelled.assign(bytes.substr(0, at));
          changed = true;
        }
        respelled += Replacement;
        StartCluster(false);
        ++at;
        continue;
      }
      const bool zeroWidth = ZeroWidth(character);
      const bool joins =
          zeroWidth ? joining_ || clusterCharacters_ >= EmulatorCellCharacters
                    : afterJoiner_ && clusterCharacters_ > 0 && !clusterAscii_ && character >= 0xA0;
      if (joinedStart != std::string_view::npos && !joins) break;
      if (joins) {
        if (joinedStart == std::string_view::npos) joinedStart = at;
        joining_ = true;
        afterJoiner_ = character == Joiner;
      } else if (zeroWidth) {
        if (clusterCharacters_ > 0) ++clusterCharacters_;
        afterJoiner_ = character == Joiner;
        if (changed) respelled.append(bytes.substr(at, length));
      } else {
        StartCluster(character < 0x80);
        if (changed) respelled.append(bytes.substr(at, length));
      }
      at += length;
      continue;
    }
    if (joinedStart != std::string_view::npos) break;
    char out = bytes[at];
    const bool penChanged = Step(bytes[at], out);
    if (out != bytes[at] && !changed) {
      respelled.assign(bytes.substr(0, at));
      changed = true;
    }
    if (changed) respelled += out;
    ++at;
    if (penChanged) break;
  }
  Piece piece;
  piece.used = at;
  const std::size_t emulatorEnd = joinedStart == std::string_view::npos ? at : joinedStart;
  piece.emulator = changed ? std::string_view(respelled) : bytes.substr(0, emulatorEnd);
  if (joinedStart != std::string_view::npos)
    piece.joined = bytes.substr(joinedStart, at - joinedStart);
  return piece;
}

bool ExtrasTracker::Step(char byte, char& respelled) {
  const auto u = static_cast<unsigned char>(byte);
  switch (state_) {
    case State::Ground:
      // A control or an Esc: whatever comes next is no part of the cell drawn last.
      EndCluster();
      if (byte == Esc) state_ = State::Escape;
      return false;
    case State::Escape:
      return Escape(byte);
    case State::Designate:
      state_ = State::Ground;
      return false;
    case State::Csi:
      if (u >= 0x40 && u <= 0x7E) {
        state_ = State::Ground;
        return Dispatch(byte);
      }
      if (u >= 0x30 && u <= 0x3F) {
        if (u <= '9') {
          field_ = std::min(field_ * 10 + (byte - '0'), 99999);
        } else if (byte == ':') {
          fieldSubParameters_ = true;
        } else if (byte == ';') {
          Separator(respelled);
        }
        if (parameters_.size() < ParameterLimit) parameters_ += byte;
      } else if (u >= 0x20 && u <= 0x2F) {
        intermediate_ = byte;
      } else if (byte == Esc) {
        state_ = State::Escape;
      } else if (u == 0x18 || u == 0x1A) {
        state_ = State::Ground;
      }
      return false;
    case State::String:
      if (u == 0x07) {
        state_ = State::Ground;
      } else if (byte == Esc) {
        state_ = State::StringEscape;
      }
      return false;
    case State::StringEscape:
      if (byte == '\\') {
        state_ = State::Ground;
        return false;
      }
      return Escape(byte);
  }
  return false;
}

// The underline colour's separators (58;5;n, 58;2;r;g;b) become colons, so that the emulator
// takes the colour as one parameter it does not know.
void ExtrasTracker::Separator(char& respelled) {
  const bool privateSequence = !parameters_.empty() && parameters_[0] >= '<';
  if (colourSeparators_ > 0) {
    respelled = ':';
    --colourSeparators_;
  } else if (colourKind_) {
    colourKind_ = false;
    if (field_ == 5 || field_ == 2) respelled = ':';
    if (field_ == 2) colourSeparators_ = 2;
  } else if (field_ == 58 && !fieldSubParameters_ && !privateSequence) {
    respelled = ':';
    colourKind_ = true;
  }
  field_ = 0;
  fieldSubParameters_ = false;
}

bool ExtrasTracker::Escape(char byte) {
  const PenExtras before = pen_;
  state_ = State::Ground;
  switch (byte) {
    case '[':
      parameters_.clear();
      intermediate_ = 0;
      field_ = 0;
      fieldSubParameters_ = false;
      colourSeparators_ = 0;
      colourKind_ = false;
      state_ = State::Csi;
      break;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      state_ = State::String;
      break;
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '.':
    case '/':
    case '#':
    case ' ':
    case '%':
      state_ = State::Designate;
      break;
    case '7':
      saved_ = pen_;
      break;
    case '8':
      pen_ = saved_;
      break;
    case 'c':
      pen_ = PenExtras{};
      saved_ = PenExtras{};
      break;
    case Esc:
      state_ = State::Escape;
      break;
    default:
      break;
  }
  return !(pen_ == before);
}

bool ExtrasTracker::Dispatch(char final) {
  const PenExtras before = pen_;
  const bool privateSequence = !parameters_.empty() && parameters_[0] >= '<';
  if (intermediate_ == '!' && final == 'p') {
    pen_ = PenExtras{};  // a soft reset
  } else if (intermediate_ != 0) {
  } else if (final == 'm' && !privateSequence) {
    ApplySgr(parameters_, pen_);
  } else if (privateSequence && (final == 'h' || final == 'l')) {
    // The cursor saved and restored with the other screen, and its pen with it.
    ForEachNumber(std::string_view(parameters_).substr(1), [&](int mode) {
      if (mode != 1048 && mode != 1049) return;
      if (final == 'h') {
        saved_ = pen_;
      } else {
        pen_ = saved_;
      }
    });
  } else if (parameters_.empty() && (final == 's' || final == 'u')) {
    if (final == 's') {
      saved_ = pen_;
    } else {
      pen_ = saved_;
    }
  }
  return !(pen_ == before);
}

std::string_view HiddenStrings::Filter(std::string_view bytes, std::string& out) {
  const auto isStart = [](char byte) { return byte == 'X' || byte == '^' || byte == '_'; };
  // Most output holds none: it goes through as it is.
  if (state_ == State::Ground) {
    std::size_t at = bytes.find(Esc);
    while (at != std::string_view::npos && at + 1 < bytes.size() && !isStart(bytes[at + 1]))
      at = bytes.find(Esc, at + 1);
    if (at == std::string_view::npos) return bytes;
  }
  out.clear();
  for (const char byte : bytes) {
    switch (state_) {
      case State::Ground:
        if (byte == Esc) {
          state_ = State::Escape;  // held until the next byte tells what it starts
        } else {
          out += byte;
        }
        break;
      case State::HiddenEscape:
        if (byte == '\\') {
          state_ = State::Ground;
          break;
        }
        [[fallthrough]];  // the string ends, and the Esc starts another sequence
      case State::Escape:
        if (isStart(byte)) {
          state_ = State::Hidden;
        } else if (byte == Esc) {
          out += Esc;
          state_ = State::Escape;
        } else {
          out += Esc;
          out += byte;
          state_ = State::Ground;
        }
        break;
      case State::Hidden:
        if (byte == Esc) {
          state_ = State::HiddenEscape;
        } else if (byte == '\a' || byte == '\x18' || byte == '\x1a') {
          state_ = State::Ground;
        }
        break;
    }
  }
  return out;
}

ScreenModel::ScreenModel(int rows, int columns)
    : vterm_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  static VTermScreenCallbacks callbacks = ModelCallbacks;
  callbacks.damage = EmulatorEvents::Damage;
  callbacks.moverect = EmulatorEvents::MoveRect;
  callbacks.settermprop = EmulatorEvents::Property;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  ClearCellStates();
  // The emulator repeats (CSI b) the last character it drew, and loops for ever when it has
  // drawn none: it draws one, which the clear takes away again.
  Take(" \x1b[H\x1b[2J");
}

void ScreenModel::ClearCellStates() {
  for (auto& cells : cellStates_.screens) {
    cells.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), CellState{});
  }
  cellStates_.any = false;
}

// Each change of a cell is reported at once (the emulator's damage is not merged): the cells
// changed take the state the bytes given now draw with.
int EmulatorEvents::Damage(VTermRect rect, void* user) {
  auto& model = *static_cast<ScreenModel*>(user);
  auto& states = model.cellStates_;
  states.lastRow = rect.start_row;
  states.lastColumn = rect.start_col;
  const bool plain = states.drawingPlain;
  if (plain && !states.any) return 1;
  // The whole screen reported after a switch of screens: nothing was drawn.
  if (std::exchange(states.skipSwitchDamage, false) && rect.start_row == 0 && rect.start_col == 0 &&
      rect.end_row == model.rows_ && rect.end_col == model.columns_) {
    return 1;
  }
  states.any = states.any || !plain;
  auto& cells = model.ActiveCells();
  for (int row = std::max(rect.start_row, 0); row < std::min(rect.end_row, model.rows_); ++row) {
    for (int column = std::max(rect.start_col, 0); column < std::min(rect.end_col, model.columns_);
         ++column) {
      cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(model.columns_) +
            static_cast<std::size_t>(column)] = states.drawing;
    }
  }
  return 1;
}

// The cells move in place, in the order that reads each before it is written over.
int EmulatorEvents::MoveRect(VTermRect dest, VTermRect src, void* user) {
  auto& model = *static_cast<ScreenModel*>(user);
  if (!model.cellStates_.any) return 1;
  auto& cells = model.ActiveCells();
  const auto columns = static_cast<std::size_t>(model.columns_);
  const int height = src.end_row - src.start_row;
  const int width = src.end_col - src.start_col;
  const bool backwards = dest.start_row > src.start_row ||
                         (dest.start_row == src.start_row && dest.start_col > src.start_col);
  for (int i = 0; i < height; ++i) {
    const int row = backwards ? height - 1 - i : i;
    for (int j = 0; j < width; ++j) {
      const int column = backwards ? width - 1 - j : j;
      const int fromRow = src.start_row + row;
      const int fromColumn = src.start_col + column;
      const int toRow = dest.start_row + row;
      const int toColumn = dest.start_col + column;
      if (fromRow < 0 || toRow < 0 || fromRow >= model.rows_ || toRow >= model.rows_ ||
          fromColumn < 0 || toColumn < 0 || fromColumn >= model.columns_ ||
          toColumn >= model.columns_) {
        continue;
      }
      cells[static_cast<std::size_t>(toRow) * columns + static_cast<std::size_t>(toColumn)] =
          cells[static_cast<std::size_t>(fromRow) * columns + static_cast<std::size_t>(fromColumn)];
    }
  }
  return 1;
}

int EmulatorEvents::Property(VTermProp property, VTermValue* value, void* user) {
  auto& model = *static_cast<ScreenModel*>(user);
  if (property == VTERM_PROP_ALTSCREEN) {
    model.cellStates_.active = value->boolean != 0 ? 1 : 0;
    if (value->boolean != 0)
      std::fill(model.ActiveCells().begin(), model.ActiveCells().end(), ScreenModel::CellState{});
    model.cellStates_.skipSwitchDamage = true;
  }
  return 1;
}

ScreenModel::~ScreenModel() {
  vterm_free(vterm_);
}

void ScreenModel::Resize(int rows, int columns) {
  CatchUp();
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  // What the emulator does not keep of the cells is not followed through a new size.
  ClearCellStates();
  vterm_set_size(vterm_, rows_, columns_);
}

void ScreenModel::Take(std::string_view bytes) {
  std::string withStart;
  if (!unfinished_.empty()) {
    withStart = std::exchange(unfinished_, {});
    withStart.append(bytes);
    bytes = withStart;
  }
  while (!bytes.empty()) {
    // What the piece draws, it draws with the extras before its last byte.
    cellStates_.drawing.extras = extras_.Pen();
    cellStates_.drawingPlain = cellStates_.drawing.Plain();
    const ExtrasTracker::Piece piece = extras_.Next(bytes, respelled_);
    if (piece.used == 0) {
      unfinished_.assign(bytes);
      return;
    }
    TakeInCharsets(piece.emulator);
    if (!piece.joined.empty()) Join(piece.joined);
    bytes.remove_prefix(piece.used);
  }
}

// The emulator gets the bytes in pieces that end where the charset in use changes, so that
// each cell it draws is known to be line drawing or not.
void ScreenModel::TakeInCharsets(std::string_view bytes) {
  while (!bytes.empty()) {
    // What the piece draws, it draws in the charset in use before its last byte.
    cellStates_.drawing.lineDrawing = tracker_.LineDrawing();
    cellStates_.drawingPlain = cellStates_.drawing.Plain();
    const std::size_t piece = tracker_.FeedToCharsetChange(bytes);
    const std::string_view shown = hidden_.Filter(bytes.substr(0, piece), shown_);
    std::string_view safe = guard_.Filter(shown, guarded_);
    // The emulator reads outside its memory when given 2 MB or more at once.
    constexpr std::size_t EmulatorSlice = std::size_t{64} * 1024;
    while (!safe.empty()) {
      const std::size_t slice = std::min(safe.size(), EmulatorSlice);
      if (sliceHook_ != nullptr) sliceHook_();
      vterm_input_write(vterm_, safe.data(), slice);
      safe.remove_prefix(slice);
    }
    bytes.remove_prefix(piece);
  }
}

// Text that joins the cell drawn last. A terminal keeps a few dozen bytes in a cell; endless
// marks must not grow the model.
void ScreenModel::Join(std::string_view text) {
  constexpr std::size_t MostJoined = 64;
  const int row = cellStates_.lastRow;
  const int column = cellStates_.lastColumn;
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return;
  CellState& cell =
      ActiveCells()[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                    static_cast<std::size_t>(column)];
  std::size_t fits = std::min(text.size(), MostJoined - std::min(MostJoined, cell.joined.size()));
  while (fits > 0 && fits < text.size() && IsContinuation(text[fits]))
    --fits;
  cell.joined.append(text.substr(0, fits));
  cellStates_.any = true;
}

void ScreenModel::Defer(std::string_view bytes) {
  backlog_.append(bytes);
  if (backlog_.size() < BacklogLimit) return;
  // Taken in up to its last line end, the rest kept: a run cut inside a sequence would leave
  // the next run to be taken in whole.
  const std::size_t end = backlog_.rfind('\n');
  if (end == std::string::npos) {
    CatchUp();
    return;
  }
  TakeRun(std::string_view(backlog_).substr(0, end + 1));
  backlog_.erase(0, end + 1);
}

void ScreenModel::Feed(std::string_view bytes) {
  CatchUp();
  Take(bytes);
}

void ScreenModel::CatchUp() {
  if (backlog_.empty()) return;
  TakeRun(backlog_);
  backlog_.clear();
}

void ScreenModel::TakeRun(std::string_view run) {
  while (!run.empty()) {
    // Where the shortcut cannot start (inside a sequence, where output taken in at a pause
    // ended, or where plain text does not last long enough), the run is taken as it is up to
    // the next line end, and the shortcut tried again from there: one sequence at its start
    // (a prompt's) does not send all of a flood through the emulator.
    std::size_t plain = 0;
    if (tracker_.Between()) {
      std::string shortened;
      std::size_t cut = 0;
      if (Shorten(run, shortened, cut, plain)) {
        skipped_ += cut;
        // The skipped part changed no mode (plain text and the pen's sequences, whole, from
        // between sequences to a line end), so the mode tracker need not read it; its pen is
        // set again by what replaces it.
        Take(shortened);
        Take(run.substr(cut));
        return;
      }
    }
    const std::size_t end = plain < run.size() ? run.find('\n', plain) : std::string_view::npos;
    const std::size_t taken = end == std::string_view::npos ? run.size() : end + 1;
    Take(run.substr(0, taken));
    run.remove_prefix(taken);
  }
}

PlainStart PlainStartOf(std::string_view bytes) {
  // The text must be well-formed UTF-8 (after the end of a character an earlier run cut), or
  // the emulator's reading of it could depend on where it is cut.
  PlainStart plain;
  std::size_t& end = plain.end;
  while (end < bytes.size() && end < 3 && IsContinuation(bytes[end]))
    ++end;
  while (end < bytes.size()) {
    // Printable ASCII, most of any text, passed over a word at a time.
    if ((end = FindNonAscii(bytes, end)) == bytes.size()) break;
    const auto u = static_cast<unsigned char>(bytes[end]);
    if (u == static_cast<unsigned char>(Esc)) {
      const std::size_t length = PenSequenceLength(bytes.substr(end));
      if (length == 0) break;
      end += length;
      continue;
    }
    if (u >= 0x80) {
      // The characters of a word in one loop.
      const std::size_t past = SkipUtf8(bytes, end);
      if (past == end) break;
      end = past;
      continue;
    }
    if (!PlainByte(u)) break;
    // A line's end, most often CR LF, at once.
    if (u == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    if (bytes[end] == '\n') ++plain.lineFeeds;
    ++end;
  }
  return plain;
}

// Plain text that scrolls the whole screen leaves on it only what its last rows say. So when a
// run starts with such text and that text holds at least twice as many line feeds as the screen
// has rows, everything before a line start with a screen's worth of line feeds still to come is
// covered: it is replaced by the pen it left and line feeds that scroll the old screen away.
bool ScreenModel::Shorten(std::string_view bytes, std::string& shortened, std::size_t& cut,
                          std::size_t& plain) const {
  const ModelModes& modes = tracker_.Modes();
  plain = bytes.size();
  if (!tracker_.Between() || modes.scrollTop != 0 || modes.scrollBottom != 0 || modes.origin ||
      bytes.size() < static_cast<std::size_t>(rows_) * 8) {
    return false;
  }
  // The plain start: its end, its line feeds, and the pen sequences since the last reset.
  const auto [plainEnd, lineFeeds] = PlainStartOf(bytes);
  plain = plainEnd;
  const auto screenRows = static_cast<std::size_t>(rows_);
  if (lineFeeds < 2 * screenRows + 1) return false;
  // The cut: just after a CR LF with a screen's worth of line feeds behind it in the plain part.
  cut = plainEnd;
  std::size_t behind = 0;
  while (cut > 0) {
    --cut;
    if (bytes[cut] != '\n') continue;
    // A character cut short before the line end would still be pending at the cut: the line
    // must end in a plain character.
    if (++behind > screenRows && cut >= 2 && bytes[cut - 1] == '\r' && bytes[cut - 2] >= 0x20 &&
        bytes[cut - 2] < 0x7F) {
      break;
    }
  }
  if (behind <= screenRows || cut == 0) return false;
  ++cut;  // after the line feed
  // The pen at the cut: the pen sequences since the last one that reset it, found from the cut
  // backwards (every Esc of the plain part starts a pen sequence).
  std::size_t from = cut;
  while (from > 0) {
    const std::size_t at = bytes.rfind(Esc, from - 1);
    if (at == std::string_view::npos) {
      from = 0;
      break;
    }
    from = at;
    if (ResetsPen(bytes.substr(at, PenSequenceLength(bytes.substr(at))))) break;
  }
  std::string pen;
  for (std::size_t at = from; at < cut;) {
    if (bytes[at] != Esc) {
      const std::size_t next = bytes.find(Esc, at);
      if (next == std::string_view::npos || next >= cut) break;
      at = next;
      continue;
    }
    const std::size_t length = PenSequenceLength(bytes.substr(at));
    const std::string_view sequence = bytes.substr(at, length);
    if (ResetsPen(sequence)) pen.clear();
    // The same colour again changes nothing.
    if (!pen.ends_with(sequence)) pen += sequence;
    at += length;
  }
  // The old screen cleared with the pen's background, the cursor on the last row, as that many
  // line feeds would leave it, without the emulator moving every row for each of them.
  shortened = pen;
  shortened += "\x1b[2J\x1b[";
  shortened += std::to_string(rows_);
  shortened += 'H';
  return true;
}

ModelCell ScreenModel::CellAt(int row, int column) const {
  ModelCell cell;
  VTermScreenCell source{};
  if (vterm_screen_get_cell(screen_, VTermPos{row, column}, &source) == 0) return cell;
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return cell;
  const CellState& state =
      cellStates_.screens[static_cast<std::size_t>(cellStates_.active)]
                         [static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                          static_cast<std::size_t>(column)];
  cell.lineDrawing = state.lineDrawing;
  if (source.chars[0] == static_cast<std::uint32_t>(-1)) {
    cell.text.clear();
    cell.width = 0;
  } else if (source.chars[0] != 0) {
    cell.erased = false;
    cell.text.clear();
    for (const std::uint32_t character : source.chars) {
      if (character == 0) break;
      AppendUtf8(cell.text, static_cast<char32_t>(character));
    }
    cell.text += state.joined;
    cell.width = source.width;
  }
  ModelPen& pen = cell.pen;
  pen.bold = source.attrs.bold != 0;
  pen.italic = source.attrs.italic != 0;
  pen.blink = source.attrs.blink != 0;
  pen.reverse = source.attrs.reverse != 0;
  pen.strike = source.attrs.strike != 0;
  pen.underline = static_cast<std::uint8_t>(source.attrs.underline);
  pen.foreground = ColorOf(source.fg, true);
  pen.background = ColorOf(source.bg, false);
  // A cleared cell has the background it was cleared with, nothing else of the pen.
  if (!cell.erased) AddExtras(pen, state.extras);
  return cell;
}

TerminalPosition ScreenModel::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return {position.col, position.row};
}

ModelPen ScreenModel::Pen() const {
  VTermState* state = vterm_obtain_state(vterm_);
  ModelPen pen;
  VTermValue value{};
  const auto flag = [&](VTermAttr attribute) {
    vterm_state_get_penattr(state, attribute, &value);
    return value.boolean != 0;
  };
  pen.bold = flag(VTERM_ATTR_BOLD);
  pen.italic = flag(VTERM_ATTR_ITALIC);
  pen.blink = flag(VTERM_ATTR_BLINK);
  pen.reverse = flag(VTERM_ATTR_REVERSE);
  pen.strike = flag(VTERM_ATTR_STRIKE);
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
  pen.underline = static_cast<std::uint8_t>(value.number);
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  pen.foreground = ColorOf(value.color, true);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  pen.background = ColorOf(value.color, false);
  AddExtras(pen, extras_.Pen());
  return pen;
}

void ScreenModel::AppendPen(std::string& out, const ModelPen& pen) {
  out += "\x1b[0";
  if (pen.bold) out += ";1";
  if (pen.dim) out += ";2";
  if (pen.italic) out += ";3";
  if (pen.underline == 1) out += ";4";
  if (pen.underline > 1) out += ";4:" + std::to_string(pen.underline);
  if (pen.blink) out += ";5";
  if (pen.reverse) out += ";7";
  if (pen.conceal) out += ";8";
  if (pen.strike) out += ";9";
  if (pen.overline) out += ";53";
  AppendColor(out, pen.foreground, true);
  AppendColor(out, pen.background, false);
  // With colons: a terminal that does not know the underline colour skips all of it.
  const ModelColor& underline = pen.underlineColor;
  if (underline.kind == ModelColor::Kind::Indexed) {
    out += ";58:5:" + std::to_string(underline.index);
  } else if (underline.kind == ModelColor::Kind::Rgb) {
    out += ";58:2::" + std::to_string((underline.rgb >> 16) & 0xFF) + ':' +
           std::to_string((underline.rgb >> 8) & 0xFF) + ':' + std::to_string(underline.rgb & 0xFF);
  }
  out += 'm';
}

std::string_view ScreenModel::NeutralSequence() {
  return "\x1b[?25l\x1b[?6l\x1b[r\x1b(B\x1b)B\x0f\x1b[4l\x1b[?7h\x1b[0m"
         "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b=";
}

std::string ScreenModel::RestoreSequence() const {
  return RestoreSequenceOf(Modes(), Pen(), Cursor());
}

std::string RestoreSequenceOf(const ModelModes& modes, const ModelPen& pen,
                              TerminalPosition cursor) {
  std::string out;
  // The region first: setting it homes the cursor, which is placed last.
  if (modes.scrollTop != 0 || modes.scrollBottom != 0) {
    out += "\x1b[" + std::to_string(std::max(modes.scrollTop, 1)) + ';' +
           (modes.scrollBottom != 0 ? std::to_string(modes.scrollBottom) : "") + 'r';
  }
  if (modes.origin) out += "\x1b[?6h";
  static constexpr std::array<char, 4> Slots = {'(', ')', '*', '+'};
  for (std::size_t slot = 0; slot < Slots.size(); ++slot) {
    if (modes.charsets[slot] == 'B' && slot < 2) continue;  // made ASCII by the neutral sequence
    if (modes.charsets[slot] == 'B') continue;
    out += Esc;
    out += Slots[slot];
    out += modes.charsets[slot];
  }
  if (modes.shiftOut) out += '\x0e';
  if (modes.insert) out += "\x1b[4h";
  if (!modes.autowrap) out += "\x1b[?7l";
  out += modes.keypad ? "\x1b=" : "\x1b>";
  for (std::size_t bit = 0; bit < MouseModeNumbers.size(); ++bit) {
    if ((modes.mouse & (1U << bit)) != 0) {
      out += "\x1b[?" + std::to_string(MouseModeNumbers[bit]) + 'h';
    }
  }
  // The pop-up's cursor may have had another shape: the application's, or the user's default.
  out += "\x1b[" + std::to_string(std::max(modes.cursorStyle, 0)) + " q";
  ScreenModel::AppendPen(out, pen);
  // In origin mode the cursor is addressed within the region.
  const int rowOffset = modes.origin ? std::max(modes.scrollTop, 1) - 1 : 0;
  out += "\x1b[" + std::to_string(cursor.row - rowOffset + 1) + ';' +
         std::to_string(cursor.column + 1) + 'H';
  // Either way: the pop-up showed a cursor of its own.
  out += modes.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

}  // namespace qx
