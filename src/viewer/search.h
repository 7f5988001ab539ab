// Text Search, Find Next and Auto-Lookup: one search text and one search state, so Find Next
// continues whichever search ran last.
#pragma once

#include <array>
#include <cstdint>

#include "document/document_model.h"
#include "document/search_state.h"
#include "platform/key_buffer.h"

namespace qx {

struct ViewerEngine;

inline constexpr int SearchStackLevels = 100;

// The entries one phase of an all-text walk has searched already. An entry reached along a
// second path (shared sub-menus) is neither searched nor entered again, so the walk visits each
// entry once instead of once per path, which grows exponentially with shared depth. A fixed
// table, open addressing; once full, entries are no longer recorded (and may be visited again).
struct SeenEntries {
  static constexpr std::size_t Capacity = 8192;   // a power of two
  std::array<std::uint32_t, Capacity> offsets{};  // 0: free (no record lies at offset 0)
  std::size_t count = 0;

  // True the first time an offset is offered in a phase.
  bool FirstVisit(std::uint32_t offset);
  void Clear();
};

// Where the walk of the last search found its match, so that Find Next can go on from there
// instead of walking again from the start, when nothing the walk depends on has changed.
struct SearchCursor {
  enum class Point : std::uint8_t { Entry, TopLong, TopShort, BelowLong, BelowShort };
  struct Frame {
    std::uint32_t offset = 0;
    int item = 0;
    int lines = 0;
  };
  struct Key {
    std::array<char, HelpPathSize> path{};
    DosDateTime stamp;
    std::array<char, SearchTextSize> text{};
    bool all = false;
    SearchPhase phase = SearchPhase::KeywordPhase;
    int wanted = 0;
    std::uint32_t entry = 0;  // the current-entry search's entry
    friend bool operator==(const Key&, const Key&) = default;
  };

  bool valid = false;
  Key key;
  Point point = Point::Entry;
  std::uint32_t record = 0;  // the entry of the hit
  int line = 0;              // the line of the hit
  bool shortRead = false;    // the walk had read a short entry before the hit
  // The walk's place: menu slot and item, and below a short entry the path down to it.
  int slot = 1;
  int menuItem = 0;
  bool below = false;
  std::array<Frame, SearchStackLevels> stack{};
  int depth = 0;
  std::uint32_t current = 0;
  int lines = 0;
  int item = 0;
  SeenEntries seen;                // of the walk's phase
  std::uint64_t presentedAt = 0;   // when the walk last showed the screen
  bool keysLooked = false;         // the walk has looked at the keyboard since it began
  std::uint64_t keysLookedAt = 0;  // and when it last did
};

// The dialog that asks for the text; returns the key that ended it.
KeyCode SearchDialog(ViewerEngine& engine);
// Text Search (ask) or Find Next and Auto-Lookup (not ask).
void TextSearch(ViewerEngine& engine, bool ask);
void ShowSearching(ViewerEngine& engine);
void ShowNotFound(ViewerEngine& engine);
// The word under the application's cursor becomes the search text and is painted.
void CaptureWord(ViewerEngine& engine);

}  // namespace qx
