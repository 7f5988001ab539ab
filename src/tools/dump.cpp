#include "tools/dump.h"

#include <optional>
#include <string>
#include <vector>

#include "dialog_engine.h"
#include "document/entry_text.h"
#include "document/reader.h"
#include "library/code_page_choice.h"
#include "platform/cp437.h"
#include "tools/guide_walk.h"
#include "tools/library.h"
#include "tools/output.h"
#include "tools/place.h"

namespace qx {
namespace {

// The characters of UTF-8 text, for the rule under a heading.
std::size_t Characters(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

void DumpEntry(CodePage page, const WalkedEntry& entry, std::string& out) {
  const std::string heading =
      entry.parts.empty() ? "(the first entry)" : FormatPlace(entry.parts, 0);
  out += heading + "\n" + std::string(Characters(heading), '=') + "\n";
  for (const std::string_view line : entry.lines) {
    const std::string text = LineText(page, line);
    // Blanks at a line's end are not seen.
    out.append(text, 0, text.find_last_not_of(' ') + 1);
    out += "\n";
  }
  if (!entry.related.empty()) {
    out += "Related Topics:";
    for (std::size_t i = 0; i < entry.related.size(); ++i)
      out += (i == 0 ? " " : " | ") + PartText(page, entry.related[i].text);
    out += "\n";
  }
  out += "\n";
}

// Where --goto's place lies in the open guide: the longest reading of it that resolves (a
// --find line pasted with its file name too); nullopt and why when none does.
std::optional<WalkStart> StartAt(DialogEngine& engine, std::string_view text, std::string& why) {
  const ParsedPlace pasted = ParsePlace(text);
  // A leading "FILE:" of a --find line is no part of the place.
  std::string_view place = text;
  if (!pasted.file.empty() && place.starts_with(pasted.file + ":")) {
    place.remove_prefix(pasted.file.size() + 1);
  }
  for (const ParsedPlace& reading : PlaceReadings(place)) {
    const PlaceResolution found = ResolvePlace(engine, reading.parts, reading.line);
    if (!found.found) continue;
    WalkStart start;
    start.parts = reading.parts;
    if (found.walk.pullDownOnly) {
      start.menu = found.walk.slot - 1;
    } else {
      start.entry = found.entry;
    }
    return start;
  }
  why = ResolvePlaceText(engine, place).reason;
  return std::nullopt;
}

}  // namespace

int RunDump(DialogEngine& engine, const ToolRequest& request) {
  Console& console = engine.platform.console;
  const std::string& name = request.guides.front();
  std::optional<std::string> path = FindGuide(engine, name, {});
  if (!path) path = FindGuide(engine, name, ListLibrary(engine));
  if (!path) {
    console.WriteError("qx: " + Utf8ToCp437(SafeText(name)) +
                       ": no such help file, here or in the library");
    return ToolTrouble;
  }
  const std::string shown = Utf8ToCp437(SafeText(name));
  if (auto refused = OpenGuide(engine, *path)) {
    console.WriteError("qx: " + shown + ": " + *refused);
    return ToolTrouble;
  }
  // The place and the text in the guide's code page, as the viewer shows it.
  engine.settings.codePage = GuideCodePage(engine, *path, true);
  std::optional<WalkStart> start;
  if (request.gotoGiven) {
    std::string why;
    start = StartAt(engine, request.place, why);
    if (!start) {
      CloseHelpFile(engine);
      console.WriteError("qx: " + shown + ": " + Utf8ToCp437(why));
      return ToolTrouble;
    }
  }
  std::string out;
  const auto dump = [&](const WalkedEntry& entry) {
    DumpEntry(engine.settings.codePage, entry, out);
    if (out.size() >= (1 << 16)) {
      console.WriteOutput(out);
      out.clear();
    }
    return true;
  };
  const WalkReport report = WalkOpenGuide(engine, dump, start ? &*start : nullptr);
  console.WriteOutput(out);
  if (!report.message.empty()) {
    console.WriteError("qx: " + shown + ": " + report.message);
    return ToolTrouble;
  }
  return ToolFound;
}

}  // namespace qx
