// Mark & Paste: the marked lines typed into the application underneath a few keys at a time,
// each batch only once the application has read everything typed to it before.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "document/document_model.h"

namespace qx {

struct DialogEngine;

// Kept between batches; as initialised between pastes.
struct PasteState {
  bool starting = true;   // the next batch is the first of a paste
  bool needsText = true;  // the piece is used up: the next batch reads the next one
  bool moreLines = true;  // marked lines remain to be read
  int line = 0;           // the next line of the entry to read
  std::size_t position = 0;
  std::size_t pieceLength = 0;
  int blanks = 0;  // of a blank run, still to be typed
  // The piece of whole lines being typed, decoded. Its own copy: nothing else changes it.
  std::array<std::uint8_t, ReadBufferSize> piece{};
};

enum class PasteOutcome : std::uint8_t { Again, Over };

// One batch. Again: the next one is due in pasteSpeed ticks; Over: the paste has ended.
PasteOutcome PasteBatch(DialogEngine& engine);
// The paste is running: a batch has been typed and the last one has not.
bool PasteRunning(const DialogEngine& engine);
// Ends a paste: the state as between pastes, so the next one starts at its first line.
void EndPaste(DialogEngine& engine);

}  // namespace qx
