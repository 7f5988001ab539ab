// The viewer's state, and one description of its modes with the rules that read them.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "platform/key_buffer.h"
#include "platform/video.h"
#include "viewer/walk.h"

namespace qx {

struct ViewerEngine;

inline constexpr int BlockRows = 70;  // the largest window: every row of the tallest screen
inline constexpr int TextAreaRows = 24;

struct ViewerState {
  bool lookupDue = false;
  bool searchDialogOpen = false;
  bool optionsActive = false;
  bool colorDialogActive = false;
  bool fileSelectionActive = false;
  bool pasteMarkActive = false;
  bool saveMarkActive = false;
  bool exitRequested = false;
  bool uninstallRequested = false;
  bool leaveImage = false;
  bool hotKeyPending = false;
  KeyCode currentKey = 0;
  // Where the next start of the viewer walks to (qx --goto), once.
  std::optional<Walk> startWalk;
  int savedWindowTop = 0;
  std::array<Cell, std::size_t{BlockRows} * 80> blockBuffer{};
};

// What holds the viewer's keys besides the window itself.
enum class Mode : std::uint8_t {
  SearchDialog,
  OptionsHelp,
  ColorDialog,  // inside the Options / Help screen
  FileSelection,
  PasteMark,
  SaveMark,
  RelatedList,
};

class ModeSet {
 public:
  constexpr ModeSet(std::initializer_list<Mode> modes) {
    for (const Mode mode : modes)
      bits_ = static_cast<std::uint8_t>(bits_ | Bit(mode));
  }
  constexpr bool Has(Mode mode) const { return (bits_ & Bit(mode)) != 0; }
  constexpr bool Any(ModeSet other) const { return (bits_ & other.bits_) != 0; }
  constexpr ModeSet With(Mode mode) const {
    ModeSet more = *this;
    more.bits_ = static_cast<std::uint8_t>(more.bits_ | Bit(mode));
    return more;
  }
  constexpr ModeSet Without(Mode mode) const {
    ModeSet rest = *this;
    rest.bits_ = static_cast<std::uint8_t>(rest.bits_ & ~Bit(mode));
    return rest;
  }

 private:
  static constexpr std::uint8_t Bit(Mode mode) {
    return static_cast<std::uint8_t>(1U << static_cast<unsigned>(mode));
  }
  std::uint8_t bits_ = 0;
};

// The modes that hold the keys for themselves: while one is on, the window's commands wait.
inline constexpr ModeSet ModalModes{Mode::SearchDialog, Mode::OptionsHelp, Mode::FileSelection,
                                    Mode::PasteMark,    Mode::SaveMark,    Mode::RelatedList};

ModeSet ActiveModes(const ViewerEngine& engine);

// The window's commands: menus, moves, full screen, Auto-Lookup, leaving.
inline bool CommandsAllowed(ModeSet active) {
  return !active.Any(ModalModes);
}
// Search and Find Next, also from inside the search dialog.
inline bool SearchAllowed(ModeSet active) {
  return !active.Any(ModalModes.Without(Mode::SearchDialog));
}
// Mark & Save's key, which also ends it.
inline bool SaveMarkKeyAllowed(ModeSet active) {
  return !active.Any(ModalModes.Without(Mode::SaveMark));
}
// Mark & Paste's key the same way (the resident way only, which its caller tests).
inline bool PasteMarkKeyAllowed(ModeSet active) {
  return !active.Any(ModalModes.Without(Mode::PasteMark));
}
// A letter selects a line of the entry, a pull-down or the Related Topics list.
inline bool LettersSelect(ModeSet active) {
  return !active.Any(ModalModes.Without(Mode::RelatedList));
}
// Marking holds on to the window until it ends.
inline bool Marking(ModeSet active) {
  return active.Any({Mode::PasteMark, Mode::SaveMark});
}

bool CommandsAllowed(const ViewerEngine& engine);

}  // namespace qx
