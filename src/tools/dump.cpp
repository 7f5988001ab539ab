#include "tools/dump.h"

#include <string>
#include <vector>

#include "dialog_engine.h"
#include "platform/cp437.h"
#include "tools/guide_walk.h"
#include "tools/library.h"
#include "tools/output.h"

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

void DumpEntry(const WalkedEntry& entry, std::string& out) {
  const std::string heading = entry.parts.empty() ? "(the first entry)" : JoinPlace(entry.parts, 0);
  out += heading + "\n" + std::string(Characters(heading), '=') + "\n";
  for (const std::string_view line : entry.lines) {
    const std::string text = LineText(line);
    // Blanks at a line's end are not seen.
    out.append(text, 0, text.find_last_not_of(' ') + 1);
    out += "\n";
  }
  if (!entry.related.empty()) {
    out += "Related Topics:";
    for (std::size_t i = 0; i < entry.related.size(); ++i)
      out += (i == 0 ? " " : " | ") + PlaceText(entry.related[i].text);
    out += "\n";
  }
  out += "\n";
}

}  // namespace

int RunDump(DialogEngine& engine, const ToolRequest& request) {
  Console& console = engine.platform.console;
  if (request.gotoGiven) {
    console.WriteError("qx: --dump --goto is not in this build yet; --dump prints the whole guide");
    return ToolTrouble;
  }
  const std::string& name = request.guides.front();
  std::optional<std::string> path = FindGuide(engine, name, {});
  if (!path) path = FindGuide(engine, name, ListLibrary(engine));
  if (!path) {
    console.WriteError("qx: " + Utf8ToCp437(SafeText(name)) +
                       ": no such help file, here or in the library");
    return ToolTrouble;
  }
  std::string out;
  const WalkReport report = WalkGuide(engine, *path, [&](const WalkedEntry& entry) {
    DumpEntry(entry, out);
    if (out.size() >= (1 << 16)) {
      console.WriteOutput(out);
      out.clear();
    }
    return true;
  });
  console.WriteOutput(out);
  if (!report.message.empty()) {
    console.WriteError("qx: " + Utf8ToCp437(SafeText(name)) + ": " + report.message);
    return ToolTrouble;
  }
  return ToolFound;
}

}  // namespace qx
