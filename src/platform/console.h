// Line output to the user's terminal for messages that outlive the program (start-up
// refusals, reports, the usage text): what stays in the terminal after the program ends.
#pragma once

#include <string_view>

namespace qx {

class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  virtual ~Console() = default;

  // Blanks the whole visible screen; the text position goes to the top-left corner.
  virtual void Clear() = 0;
  // Writes text at the text position. "\n" starts a new line; every other control byte is
  // shown as a visible character, never passed to the terminal as a control.
  virtual void Write(std::string_view text) = 0;
  // Moves the text position to a column of the current line, so that what is written next
  // replaces what stood there. False where output cannot move back (a file or a pipe).
  virtual bool MoveToColumn(int column) = 0;
  // Writes a line to standard error: the reason a run is refused, kept apart from output.
  virtual void WriteError(std::string_view line) = 0;
  // Writes what a shell command prints to standard output: UTF-8 text as it is (the caller
  // has left no control byte in it but "\n"), kept and written in large blocks.
  virtual void WriteOutput(std::string_view utf8) = 0;
  // A line of progress on standard error, over the one before ("" takes it away), where
  // standard error is a terminal; false, with nothing written, where it is not.
  virtual bool ShowProgress(std::string_view utf8) = 0;
};

}  // namespace qx
