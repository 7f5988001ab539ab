// Arbitrary bytes as a help file: the menus are loaded, every record that a menu item, a
// short-entry line, a Related Topic or a neighbour reaches is opened (up to a bound), and each
// entry is drawn on the simulated screen with every scroll command and saved as plain text;
// the header's credits are shown on the Options / Help screen; the shell commands walk every
// entry the file's links reach (qx --find, with a text and an expression, and qx --dump).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "document/entry_window.h"
#include "document/reader.h"
#include "engine.h"
#include "export/save_dialog.h"
#include "options/options_screen.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_platform.h"
#include "screen/text_screen.h"
#include "tools/commands.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace {

constexpr std::size_t MaxRecords = 64;

void Visit(qx::Engine& engine, std::uint32_t offset, std::vector<std::uint32_t>& queue) {
  const std::uint16_t type = qx::OpenRecord(engine, offset);
  if (type > 1) return;
  engine.entry.viewMode = type == 0 ? qx::ViewMode::ShortMode : qx::ViewMode::LongMode;
  if (type == 0) {
    qx::ReadShortEntry(engine);
  } else {
    qx::ReadLongEntry(engine);
  }
  const qx::Entry entry = engine.entry;
  if (type == 0) {
    for (int line = 0; line < entry.lineCount && line < 32; ++line) {
      queue.push_back(qx::ReadItemTarget(engine, line));
    }
  } else {
    for (int topic = 0; topic < engine.related.relatedCount; ++topic) {
      queue.push_back(engine.related.relatedTargets[static_cast<std::size_t>(topic)]);
    }
    queue.push_back(entry.previousOffset);
    queue.push_back(entry.nextOffset);
  }
  // Every line saved as plain text.
  engine.mark.markFirst = 0;
  engine.mark.markLast = entry.lineCount - 1;
  const qx::FileHandle saved =
      engine.platform.dos.Create("C:\\SAVED.TXT", qx::CreateKind::Ordinary);
  qx::WriteMarkedLines(engine, saved);
  engine.platform.dos.Close(saved);
  for (const auto command :
       {qx::ScrollCommand::Init, qx::ScrollCommand::LineDown, qx::ScrollCommand::PageDown,
        qx::ScrollCommand::Last, qx::ScrollCommand::LineUp, qx::ScrollCommand::PageUp,
        qx::ScrollCommand::First, qx::ScrollCommand::Redraw, qx::ScrollCommand::Center}) {
    qx::ScrollEntry(engine, command, entry.lineCount / 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qx::SimPlatform machine;
  qx::Engine engine(machine.platform());
  qx::DetectAdapter(engine);
  qx::ApplyColorSets(engine);
  qx::InstallViewerHooks(engine);
  machine.disk.AddFile("C:\\FUZZ.NG", std::vector<std::uint8_t>(data, data + size));
  std::snprintf(engine.helpFile.path.data(), engine.helpFile.path.size(), "C:\\FUZZ.NG");
  if (!qx::OpenHelpFile(engine, true)) return 0;
  qx::LoadMenus(engine);
  qx::LayoutMenuBar(engine);
  // The header's credits on the Options / Help screen.
  qx::OpenOptionsScreen(engine);
  qx::CloseOptionsScreen(engine);
  std::vector<std::uint32_t> queue;
  for (std::size_t m = 0; m < qx::MaxMenus; ++m) {
    for (int i = 0; i <= engine.menus.lastItem[m + 1]; ++i) {
      qx::LoadMenuItems(engine, static_cast<int>(m));
      queue.push_back(engine.menus.itemTargets[m][static_cast<std::size_t>(i)]);
    }
  }
  queue.push_back(engine.menus.itemTargets[0][0]);
  std::set<std::uint32_t> seen;
  while (!queue.empty() && seen.size() < MaxRecords) {
    const std::uint32_t offset = queue.back();
    queue.pop_back();
    if (offset == 0xFFFFFFFF || !seen.insert(offset).second) continue;
    Visit(engine, offset, queue);
  }
  // The search walks every link of the file itself: all text, then Find Next.
  std::snprintf(engine.search.searchText.data(), engine.search.searchText.size(), "e");
  engine.search.searchAll = true;
  for (int step = 0; step < 3; ++step) {
    machine.keyboard.buffer.Clear();
    machine.keyboard.script = {qx::key::Esc};
    machine.keyboard.scriptPosition = 0;
    qx::TextSearch(engine, false);
  }
  qx::CloseHelpFile(engine);
  for (const bool regex : {false, true}) {
    qx::ToolRequest find;
    find.command = qx::ToolCommand::Find;
    find.text = regex ? "^e|x$" : "e";
    find.regex = regex;
    find.guides = {"C:\\FUZZ.NG"};
    qx::RunTool(engine, find);
  }
  qx::ToolRequest dump;
  dump.command = qx::ToolCommand::Dump;
  dump.guides = {"C:\\FUZZ.NG"};
  qx::RunTool(engine, dump);
  return 0;
}
