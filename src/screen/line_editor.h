// The one-line field editor of every text field.
#pragma once

#include <cstdint>
#include <span>

#include "platform/key_buffer.h"

namespace qx {

struct ScreenEngine;

// Reads the next key for the editor; it may change the position and the text.
struct KeyReader {
  KeyCode (*read)(void* context, ScreenEngine& engine, std::int16_t& position);
  void* context = nullptr;
};

// Edits buffer (width + 1 bytes) in a field of width cells at the pen, starting at position
// (-1: the first non-blank character; beyond the field: the end of the text). Returns the key
// that ended the edit; position and the NUL-terminated text are left for the caller.
// Keys that end an edit: codes negative as 16-bit numbers, and control characters other than
// Ctrl-G (which enters the bell character).
bool EndsEdit(KeyCode key);

// A field on a screen too narrow for all of it is shown in `shown` cells (0: all of it),
// scrolled just far enough to hold the position; the text keeps its whole width.
//
// A field's text at the pen as the editor shows it: width cells, blanks from its NUL on; the
// pen is left where it was. For a dialog drawn again while its edit waits.
void DrawFieldText(ScreenEngine& engine, std::span<const char> text, int width, int shown = 0,
                   int position = 0);

KeyCode EditLine(ScreenEngine& engine, std::span<char> buffer, int width, std::int16_t& position,
                 KeyReader reader, int shown = 0);

}  // namespace qx
