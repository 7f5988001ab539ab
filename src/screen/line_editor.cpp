/*
 * Edits one line of text in place, in a field of fixed width at the pen. EditLine pads the text
 * with blanks to the full width, then loops: Redraw shows the window that holds the position, the
 * caller's reader supplies a key, and the key moves the position, changes the text or ends the
 * edit. On the way out the trailing blanks are cut off again with a NUL. Each redraw puts the pen
 * back at the field's start, where the next one begins.
 */
#include "screen/line_editor.h"

#include <algorithm>

#include "platform/key_codes.h"
#include "screen/screen_engine.h"
#include "screen/text_screen.h"

namespace qx {
namespace {

struct Field {
  std::span<char> text;  // exactly width characters
  int width;

  int First() const {
    for (int i = 0; i < width; ++i) {
      if (text[static_cast<std::size_t>(i)] != ' ') return i;
    }
    return 0;
  }
  // Just after the last non-blank character, at most width - 1; 0 for a blank field.
  int End() const {
    for (int i = width - 1; i >= 0; --i) {
      // With width 10, "abc" gives 3, while a full field gives 9, as the position must stay on a
      // cell.
      if (text[static_cast<std::size_t>(i)] != ' ') return std::min(i + 1, width - 1);
    }
    return 0;
  }
  char& At(int i) { return text[static_cast<std::size_t>(i)]; }

  // The rest closes up by one and a blank comes in at the end, so the width never changes.
  void DeleteAt(int position) {
    std::copy(text.begin() + position + 1, text.end(), text.begin() + position);
    text.back() = ' ';
  }
  // The last character drops off the end to make room; typing in insert mode into a full field
  // loses it this way.
  void InsertBlankAt(int position) {
    std::copy_backward(text.begin() + position, text.end() - 1, text.end());
    At(position) = ' ';
  }
};

// Right: the position moves on; at the last cell a field that starts with a blank moves left.
void MoveRight(Field& field, std::int16_t& position) {
  if (position + 1 <= field.width - 1) {
    ++position;
  } else if (field.At(0) == ' ') {
    field.DeleteAt(0);
  }
}

// The mirror of MoveRight: at cell 0 the whole text shifts right, but only while the last cell is
// blank, so no character is lost.
void MoveLeft(Field& field, std::int16_t& position) {
  if (position > 0) {
    --position;
  } else if (field.At(field.width - 1) == ' ') {
    field.InsertBlankAt(0);
  }
}

int ShownCells(int width, int shown) {
  return shown <= 0 ? width : std::min(shown, width);
}

// The first character shown: the field scrolls only as far as the position needs.
int FirstShown(int width, int shown, int position) {
  // With 10 cells shown, position 12 gives 12 - 9 = 3, so characters 3 to 12 are seen. A position
  // below width keeps the window inside the text.
  return std::max(position - (ShownCells(width, shown) - 1), 0);
}

void Redraw(ScreenEngine& engine, const Field& field, int startColumn, std::int16_t position,
            int shown) {
  TextScreen& screen = engine.screen;
  const int first = FirstShown(field.width, shown, position);
  SetCursor(engine, startColumn + position - first, screen.writeRow);
  SetCursorShape(
      engine, engine.keyboard.insertMode ? screen.insertCursorShape : screen.overwriteCursorShape);
  for (const char c : field.text.subspan(static_cast<std::size_t>(first),
                                         static_cast<std::size_t>(ShownCells(field.width, shown))))
    PutChar(engine, static_cast<std::uint8_t>(c));
  // PutChar moved the pen along; the next redraw needs it back at the start.
  screen.writeColumn = startColumn;
}

}  // namespace

void DrawFieldText(ScreenEngine& engine, std::span<const char> text, int width, int shown,
                   int position) {
  const TextScreen& screen = engine.screen;
  const int column = screen.writeColumn;
  const int row = screen.writeRow;
  const int first = FirstShown(width, shown, position);
  bool ended = false;
  // Counting from 0 rather than from first lets a NUL left of the window blank the shown part too.
  for (int i = 0; i < first + ShownCells(width, shown); ++i) {
    const char c =
        static_cast<std::size_t>(i) < text.size() ? text[static_cast<std::size_t>(i)] : '\0';
    ended = ended || c == '\0';
    if (i >= first) PutChar(engine, ended ? ' ' : static_cast<std::uint8_t>(c));
  }
  SetPen(engine, column, row);
}

// Alt-G (scan code 0x22 without a character) ends the edit like any other key without a
// character, so a NUL never enters the field.
bool EndsEdit(KeyCode key) {
  if (static_cast<std::int16_t>(key) < 0) return true;
  return (key & 0xFF) < 0x20 && key != key::CtrlG;
}

KeyCode EditLine(ScreenEngine& engine, std::span<char> buffer, int width, std::int16_t& position,
                 KeyReader reader, int shown) {
  // The extra byte holds the closing NUL; without room for it no key is read and 0 comes back.
  if (width <= 0 || buffer.size() < static_cast<std::size_t>(width) + 1) return 0;
  // The text becomes exactly width characters: blanks from its NUL on.
  const auto nul = std::find(buffer.begin(), buffer.begin() + width, '\0');
  std::fill(nul, buffer.begin() + width, ' ');
  buffer[static_cast<std::size_t>(width)] = '\0';
  Field field{buffer.first(static_cast<std::size_t>(width)), width};
  const int startColumn = engine.screen.writeColumn;

  if (position > width - 1) position = static_cast<std::int16_t>(field.End());
  if (position < 0) position = static_cast<std::int16_t>(field.First());

  KeyCode key = 0;
  for (;;) {
    Redraw(engine, field, startColumn, position, shown);
    const int end = field.End();
    const int first = field.First();
    key = reader.read(reader.context, engine, position);
    // A reader may move the position anywhere; keep it inside the field.
    position = static_cast<std::int16_t>(std::clamp<int>(position, 0, width - 1));
    // Keys with a branch of their own are tried before EndsEdit, so none of them can end the edit.
    if (key == key::Right) {
      MoveRight(field, position);
    } else if (key == key::Left) {
      MoveLeft(field, position);
    } else if (key == key::Backspace) {
      if (position > 0) field.DeleteAt(--position);
    } else if (key == key::Del) {
      field.DeleteAt(position);
    } else if (key == key::Ins) {
      engine.keyboard.insertMode = !engine.keyboard.insertMode;
    } else if (key == key::Home) {
      position = static_cast<std::int16_t>(position > first ? first : 0);
    } else if (key == key::End) {
      position = static_cast<std::int16_t>(position < end ? end : width - 1);
    } else if (key == key::Tab) {
      // For "  ab" in 10 cells, first is 2 and end is 4: Tab goes 0, 2, 4, 9 and Shift+Tab goes 9,
      // 4, 2, 0.
      position = static_cast<std::int16_t>(position < first ? first
                                           : position < end ? end
                                                            : width - 1);
    } else if (key == key::ShiftTab) {
      position = static_cast<std::int16_t>(position > end ? end : position > first ? first : 0);
    } else if (EndsEdit(key)) {
      break;
    } else {
      if (engine.keyboard.insertMode) field.InsertBlankAt(position);
      field.At(position) = static_cast<char>(key & 0xFF);
      MoveRight(field, position);
    }
  }
  const int end = field.End();
  position = static_cast<std::int16_t>(std::min<int>(position, end));
  // A field filled to its last cell has no blank here and ends at the NUL in buffer[width].
  if (field.At(end) == ' ') field.At(end) = '\0';
  return key;
}

}  // namespace qx
