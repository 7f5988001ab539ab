// Where the user left each guide: the places file QX.PLC in the settings directory, newest
// first, at most 100 guides. A guide is known by its path, size and date and time; a guide
// that changed since keeps its record (its code page) but not its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace qx {

struct DialogEngine;

inline constexpr std::string_view PlacesFileName = "QX.PLC";
// Where the file is written before it takes QX.PLC's place.
inline constexpr std::string_view PlacesBuildName = "QXPLC.TMP";
inline constexpr std::size_t MaxRememberedGuides = 100;
inline constexpr std::uint16_t DefaultCodePage = 437;
// Bounds on what one record may hold; a record beyond them is not read.
inline constexpr std::size_t MaxPlaceSteps = 32;
inline constexpr std::size_t MaxPlaceLine = 4096;
inline constexpr std::size_t MaxPlacesFileSize = (MaxRememberedGuides + 1) * MaxPlaceLine;

// What tells one state of a guide's file from another.
struct GuideStamp {
  std::uint32_t size = 0;
  DosDateTime modified;
  friend bool operator==(const GuideStamp&, const GuideStamp&) = default;
};

struct GuidePlace {
  std::string path;  // as the engine opens the guide
  GuideStamp stamp;
  // The code page the guide's text is shown in.
  std::uint16_t codePage = DefaultCodePage;
  // The walk that reopens the screen: a menu of the bar (1..10; 0: no walk, the guide's
  // starting entry) and its item (0-based), then the line of each short entry followed.
  std::uint8_t menu = 0;
  std::uint8_t item = 0;
  std::vector<std::uint16_t> steps;
  // The entry the walk must reach (else it is not taken), its line in the window's first row
  // and the line under the light bar.
  std::uint32_t entryOffset = 0;
  std::uint16_t topLine = 0;
  std::uint16_t line = 0;
  // The place in its written form (a menu title, an item, short-entry lines), UTF-8.
  std::vector<std::string> parts;

  bool HasWalk() const { return menu != 0; }
};

// The file's text from records, newest first; records beyond the limit are left out.
std::string FormatPlaces(std::span<const GuidePlace> places);
// Records from the file's bytes: a file without the header gives none, a record that is
// damaged or beyond the bounds is skipped, at most MaxRememberedGuides are read.
std::vector<GuidePlace> ParsePlaces(std::span<const std::uint8_t> bytes);

// The size and date and time of a guide's file; nullopt when it does not open.
std::optional<GuideStamp> ReadGuideStamp(DialogEngine& engine, std::string_view path);
// The records of QX.PLC, newest first; none when it is missing or not sound.
std::vector<GuidePlace> LoadPlaces(DialogEngine& engine);
// The record of the guide at path. When the file is no longer as it was (or cannot be
// read), the record comes without its walk, for the guide's start, its code page kept.
std::optional<GuidePlace> RecallPlace(DialogEngine& engine, std::string_view path);
// Puts the record first in QX.PLC (replacing the guide's old one), the oldest dropped beyond
// MaxRememberedGuides. Written as a new file that then takes QX.PLC's place, never through a
// link. The error that kept it from being written (None when it was).
DosError RememberPlace(DialogEngine& engine, const GuidePlace& place);

}  // namespace qx
