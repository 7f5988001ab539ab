#include "platform/posix/host/screen_model.h"

#include <vterm.h>

#include <algorithm>
#include <charconv>

#include "platform/cp437.h"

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

// ESC [ digits ; : m at the start of bytes: its length, 0 when it is something else.
std::size_t PenSequenceLength(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[1] != '[') return 0;
  for (std::size_t at = 2; at < bytes.size() && at < ParameterLimit; ++at) {
    const char c = bytes[at];
    if (c == 'm') return at + 1;
    if ((c < '0' || c > '9') && c != ';' && c != ':') return 0;
  }
  return 0;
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

// Past the bytes that change no mode outside a sequence: all but Esc, SO and SI.
std::size_t SkipText(std::string_view bytes, std::size_t at) {
  while (at < bytes.size()) {
    const auto u = static_cast<unsigned char>(bytes[at]);
    if (u == 0x1B || u == 0x0E || u == 0x0F) break;
    ++at;
  }
  return at;
}

}  // namespace

void ModeTracker::Feed(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (state_ == State::Ground && (at = SkipText(bytes, at)) == bytes.size()) break;
    Step(bytes[at++]);
  }
}

std::size_t ModeTracker::FeedToCharsetChange(std::string_view bytes) {
  const bool before = LineDrawing();
  for (std::size_t at = 0; at < bytes.size();) {
    if (state_ == State::Ground && (at = SkipText(bytes, at)) == bytes.size()) break;
    Step(bytes[at++]);
    if (LineDrawing() != before) return at;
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
  for (auto& cells : lineCells_.screens)
    cells.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), 0);
  // The emulator repeats (CSI b) the last character it drew, and loops for ever when it has
  // drawn none: it draws one, which the clear takes away again.
  Take(" \x1b[H\x1b[2J");
}

int EmulatorEvents::Damage(VTermRect rect, void* user) {
  auto& model = *static_cast<ScreenModel*>(user);
  auto& line = model.lineCells_;
  const bool drawing = line.drawing;
  if (!drawing && !line.any) return 1;
  // The whole screen reported after a switch of screens: nothing was drawn.
  if (std::exchange(line.skipSwitchDamage, false) && rect.start_row == 0 && rect.start_col == 0 &&
      rect.end_row == model.rows_ && rect.end_col == model.columns_) {
    return 1;
  }
  line.any = line.any || drawing;
  auto& cells = model.ActiveLineCells();
  for (int row = std::max(rect.start_row, 0); row < std::min(rect.end_row, model.rows_); ++row) {
    for (int column = std::max(rect.start_col, 0); column < std::min(rect.end_col, model.columns_);
         ++column) {
      cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(model.columns_) +
            static_cast<std::size_t>(column)] = drawing ? 1 : 0;
    }
  }
  return 1;
}

int EmulatorEvents::MoveRect(VTermRect dest, VTermRect src, void* user) {
  auto& model = *static_cast<ScreenModel*>(user);
  if (!model.lineCells_.any) return 1;
  auto& cells = model.ActiveLineCells();
  const auto columns = static_cast<std::size_t>(model.columns_);
  const std::vector<std::uint8_t> before = cells;
  for (int row = 0; row < src.end_row - src.start_row; ++row) {
    for (int column = 0; column < src.end_col - src.start_col; ++column) {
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
          before[static_cast<std::size_t>(fromRow) * columns +
                 static_cast<std::size_t>(fromColumn)];
    }
  }
  return 1;
}

int EmulatorEvents::Property(VTermProp property, VTermValue* value, void* user) {
  auto& model = *static_cast<ScreenModel*>(user);
  if (property == VTERM_PROP_ALTSCREEN) {
    model.lineCells_.active = value->boolean != 0 ? 1 : 0;
    if (value->boolean != 0)
      std::fill(model.ActiveLineCells().begin(), model.ActiveLineCells().end(), 0);
    model.lineCells_.skipSwitchDamage = true;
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
  // Which cells were line drawing is not followed through a new size.
  for (auto& cells : lineCells_.screens)
    cells.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), 0);
  vterm_set_size(vterm_, rows_, columns_);
}

// The emulator gets the bytes in pieces that end where the charset in use changes, so that
// each cell it draws is known to be line drawing or not.
void ScreenModel::Take(std::string_view bytes) {
  while (!bytes.empty()) {
    // What the piece draws, it draws in the charset in use before its last byte.
    lineCells_.drawing = tracker_.LineDrawing();
    const std::size_t piece = tracker_.FeedToCharsetChange(bytes);
    const std::string_view shown = hidden_.Filter(bytes.substr(0, piece), shown_);
    const std::string_view safe = guard_.Filter(shown, guarded_);
    vterm_input_write(vterm_, safe.data(), safe.size());
    bytes.remove_prefix(piece);
  }
}

void ScreenModel::Defer(std::string_view bytes) {
  backlog_.append(bytes);
  if (backlog_.size() >= BacklogLimit) CatchUp();
}

void ScreenModel::Feed(std::string_view bytes) {
  CatchUp();
  Take(bytes);
}

void ScreenModel::CatchUp() {
  if (backlog_.empty()) return;
  std::string shortened;
  std::size_t cut = 0;
  if (Shorten(backlog_, shortened, cut)) {
    skipped_ += cut;
    // The skipped part changed no mode; its pen is set again by what replaces it.
    tracker_.Feed(std::string_view(backlog_).substr(0, cut));
    Take(shortened);
    Take(std::string_view(backlog_).substr(cut));
  } else {
    Take(backlog_);
  }
  backlog_.clear();
}

// Plain text that scrolls the whole screen leaves on it only what its last rows say. So when a
// run starts with such text and that text holds at least twice as many line feeds as the screen
// has rows, everything before a line start with a screen's worth of line feeds still to come is
// covered: it is replaced by the pen it left and line feeds that scroll the old screen away.
bool ScreenModel::Shorten(std::string_view bytes, std::string& shortened, std::size_t& cut) const {
  const ModelModes& modes = tracker_.Modes();
  if (!tracker_.Between() || modes.scrollTop != 0 || modes.scrollBottom != 0 || modes.origin ||
      bytes.size() < static_cast<std::size_t>(rows_) * 8) {
    return false;
  }
  // The plain start: its end, its line feeds, and the pen sequences since the last reset.
  // The text must be well-formed UTF-8 (after the end of a character an earlier run cut), or
  // the emulator's reading of it could depend on where it is cut.
  std::size_t plainEnd = 0;
  while (plainEnd < bytes.size() && plainEnd < 3 && IsContinuation(bytes[plainEnd]))
    ++plainEnd;
  std::size_t lineFeeds = 0;
  while (plainEnd < bytes.size()) {
    const auto u = static_cast<unsigned char>(bytes[plainEnd]);
    if (u == static_cast<unsigned char>(Esc)) {
      const std::size_t length = PenSequenceLength(bytes.substr(plainEnd));
      if (length == 0) break;
      plainEnd += length;
      continue;
    }
    if (u >= 0x80) {
      const std::size_t length = Utf8Length(bytes.substr(plainEnd));
      if (length == 0) break;
      plainEnd += length;
      continue;
    }
    if (!PlainByte(u)) break;
    if (u == '\n') ++lineFeeds;
    ++plainEnd;
  }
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
  // The pen at the cut: the pen sequences since the last one that reset it.
  std::string pen;
  for (std::size_t at = 0; at < cut;) {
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
  shortened = pen;
  shortened += '\r';
  shortened.append(screenRows, '\n');
  return true;
}

ModelCell ScreenModel::CellAt(int row, int column) const {
  ModelCell cell;
  VTermScreenCell source{};
  if (vterm_screen_get_cell(screen_, VTermPos{row, column}, &source) == 0) return cell;
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return cell;
  cell.lineDrawing =
      lineCells_.screens[static_cast<std::size_t>(lineCells_.active)]
                        [static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                         static_cast<std::size_t>(column)] != 0;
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
  return pen;
}

void ScreenModel::AppendPen(std::string& out, const ModelPen& pen) {
  out += "\x1b[0";
  if (pen.bold) out += ";1";
  if (pen.italic) out += ";3";
  if (pen.underline == 1) out += ";4";
  if (pen.underline > 1) out += ";4:" + std::to_string(pen.underline);
  if (pen.blink) out += ";5";
  if (pen.reverse) out += ";7";
  if (pen.strike) out += ";9";
  AppendColor(out, pen.foreground, true);
  AppendColor(out, pen.background, false);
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
