// The written form of a place in a guide, as `qx --find` prints it and `qx --goto` reads it:
// the menu's title, the item, then the short-entry lines followed, joined by " > ", and ":N"
// for the line. The resolver finds such a place in the open help file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/walk.h"

namespace qx {

struct DocumentEngine;

inline constexpr std::string_view PlaceSeparator = " > ";

// The parts joined by " > ", then ":N" (line 0: none).
std::string FormatPlace(std::span<const std::string> parts, int line);

struct ParsedPlace {
  std::string file;                // a leading "FILE:" of a --find line, without the ':'
  std::vector<std::string> parts;  // trimmed
  int line = 0;                    // 1-based; 0: none given
  std::string text;                // what followed ":N:" on a --find line
};

// The place as written, read without the guide: a leading name ending in ".ng" before the
// first ':' is the file; the first ":N:" ends the place (the text follows it), or else a
// ":N" at the end gives the line. Where a name itself holds ":digits" the guide decides:
// see ResolvePlaceText.
ParsedPlace ParsePlace(std::string_view text);

// Every way of reading text as a place and a line, the longest place first: the whole text,
// the whole text less a ":N" at its end, and the text before each ":N:" (right to left).
std::vector<ParsedPlace> PlaceReadings(std::string_view text);

// The part texts of the lines of the current entry (short or long), read through the reader,
// in the code page of the engine's settings (as every part the resolver compares).
std::vector<std::string> EntryLineTexts(DocumentEngine& engine);

// What the resolver found: the walk the viewer takes to get there, or the first part that did
// not match (or the line that is not there).
struct PlaceResolution {
  bool found = false;
  Walk walk;
  std::uint32_t entry = 0;  // the record reached (the menu's first item for a menu place)
  bool longEntry = false;
  int lineCount = 0;           // of the entry reached (of the menu, for a menu place)
  std::size_t failedPart = 0;  // index into the parts; == parts.size(): the line
  std::string failedText;
  std::string reason;  // a sentence naming what did not match
};

// Finds the place in the help file open in the engine, whose menus are loaded: the menu by its
// title, the item, then each line of the short entries (after a long entry, one of its Related
// Topics), exact first, then with ASCII letters
// folded as Text Search folds them; the first match in file order wins, among lines that lead
// somewhere. In a guide without menus the parts start at the starting entry's lines.
// Reads entries through the engine's reader, so the current entry is changed.
PlaceResolution ResolvePlace(DocumentEngine& engine, std::span<const std::string> parts, int line);

// The place of a text as written (without a file prefix): the longest reading that resolves;
// when none does, the failure of the reading ParsePlace makes.
PlaceResolution ResolvePlaceText(DocumentEngine& engine, std::string_view text);

}  // namespace qx
