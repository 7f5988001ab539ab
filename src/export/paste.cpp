#include "export/paste.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "dialog_engine.h"
#include "document/entry_text.h"
#include "document/entry_window.h"
#include "document/reader.h"
#include "screen/format.h"
#include "screen/sound.h"

namespace qx {
namespace {

// The key words that pasting types.
namespace paste_key {
inline constexpr KeyCode Blank = 0x0020;
inline constexpr KeyCode Enter = 0x1C0D;
inline constexpr KeyCode Home = 0x4700;
inline constexpr KeyCode F10 = 0x4400;
}  // namespace paste_key

// Text keys a batch may start an element with; with a line end and the character after it a
// batch stays within the 15 keys of the BIOS buffer.
constexpr int BatchKeys = 5;
// The command that the Brief and Sage editors take after F10.
constexpr std::string_view IndentCommand = "indentx 1";

struct Batch {
  std::vector<KeyCode> keys;
  int n = 0;                 // the keys that count towards BatchKeys
  bool asPaste = false;      // one bracketed paste: no Home, no indent macro
  bool lineAsBlank = false;  // the shell is running: the lines become one command line
  bool outdent = true;
};

void StoreCharacter(Batch& batch, std::uint8_t character) {
  batch.keys.push_back(character < 0x20 ? paste_key::Blank : KeyCode{character});
  ++batch.n;
}

void StoreLineEnd(Batch& batch) {
  if (batch.lineAsBlank) {
    batch.keys.push_back(paste_key::Blank);
    ++batch.n;
    return;
  }
  batch.keys.push_back(paste_key::Enter);
  ++batch.n;
  if (batch.outdent && !batch.asPaste) {
    batch.keys.push_back(paste_key::Home);
    ++batch.n;
  }
}

void StoreIndentMacro(Batch& batch) {
  batch.keys.push_back(paste_key::F10);
  for (const char c : IndentCommand)
    batch.keys.push_back(static_cast<std::uint8_t>(c));
  batch.keys.push_back(paste_key::Enter);
}

std::span<const std::uint8_t> Piece(const PasteState& paste) {
  return std::span<const std::uint8_t>(paste.piece).first(paste.pieceLength);
}

// A character, a caret sequence or a blank run at the position (never the piece's last byte).
void TakeItem(PasteState& paste, Batch& batch) {
  // The piece's last byte ends its last line: the items stop before it.
  const auto text = Piece(paste).first(paste.pieceLength - 1);
  const std::size_t before = paste.position;
  const TextItem item = NextTextItem(text, paste.position);
  if (paste.position == before) {
    // A sequence cut short by the line's end: its first byte is dropped.
    ++paste.position;
    return;
  }
  if (item.token == TextToken::Character) StoreCharacter(batch, item.value);
  if (item.token == TextToken::BlankRun) paste.blanks = item.value;
}

// Reads the next piece: whole lines up to the last marked one (a line longer than the buffer
// as much of it as fits, so that every piece moves on).
void ReadPiece(DialogEngine& engine, int last) {
  PasteState& paste = engine.paste;
  const int next = ReadLineChunk(engine, paste.line, last);
  paste.pieceLength = std::min(engine.readBuffer.valid, paste.piece.size());
  std::copy_n(engine.readBuffer.bytes.begin(), paste.pieceLength, paste.piece.begin());
  paste.position = 0;
  paste.line = next;
  if (paste.line > last) paste.moreLines = false;
  if (paste.pieceLength > 0) paste.needsText = false;
}

void TypeElements(PasteState& paste, Batch& batch) {
  while (batch.n < BatchKeys && !paste.needsText) {
    for (; paste.blanks > 0 && batch.n < BatchKeys; --paste.blanks) {
      batch.keys.push_back(paste_key::Blank);
      ++batch.n;
    }
    if (batch.n >= BatchKeys) break;
    if (paste.position + 1 >= paste.pieceLength) {
      paste.needsText = true;
      paste.position = 0;
      StoreLineEnd(batch);
      continue;
    }
    if (paste.piece[paste.position] == 0) {
      StoreLineEnd(batch);
      ++paste.position;
      // The next line's first item comes in the same element; a further line end waits.
      if (paste.position + 1 < paste.pieceLength && paste.piece[paste.position] != 0) {
        TakeItem(paste, batch);
      }
      continue;
    }
    TakeItem(paste, batch);
  }
}

}  // namespace

bool PasteRunning(const DialogEngine& engine) {
  return !engine.paste.starting;
}

void EndPaste(DialogEngine& engine) {
  engine.paste = PasteState{};
}

PasteOutcome PasteBatch(DialogEngine& engine) {
  PasteState& paste = engine.paste;
  Host& host = *engine.platform.host;
  if (host.InputWaiting()) return PasteOutcome::Again;
  if (!OpenHelpFile(engine, true)) {
    const auto error = static_cast<int>(engine.platform.dos.lastError());
    host.ShowMessage(Format("\nDOS Error:%d\nText Pasting Aborted", error));
    StandardBeep(engine);
    EndPaste(engine);
    return PasteOutcome::Over;
  }
  Batch batch;
  batch.asPaste = host.TakesPastedText();
  batch.lineAsBlank = host.ShellIsActive();
  batch.outdent = engine.settings.outdent;
  const bool macro = engine.settings.briefIndent && !batch.asPaste;
  const int last = std::min<int>(engine.mark.markLast, engine.entry.lineCount - 1);
  if (paste.starting) {
    paste.line = std::max(engine.mark.markFirst, 0);
    if (paste.line > last) paste.moreLines = false;
    if (macro) {
      StoreIndentMacro(batch);
      batch.n += static_cast<int>(IndentCommand.size());
    }
    paste.position = 0;
    paste.starting = false;
  }
  if (paste.needsText && paste.moreLines) ReadPiece(engine, last);
  TypeElements(paste, batch);
  PasteOutcome outcome = PasteOutcome::Again;
  if (paste.needsText && !paste.moreLines && batch.n == 0) {
    if (macro) StoreIndentMacro(batch);
    EndPaste(engine);
    outcome = PasteOutcome::Over;
  }
  CloseHelpFile(engine);
  if (!batch.keys.empty()) host.TypeKeys(batch.keys, batch.asPaste, engine.settings.codePage);
  return outcome;
}

}  // namespace qx
