// The places of a guide, found by walking it as a user can (every menu item, then every line of
// the short entries that leads somewhere, each entry once): for each entry reached, the written
// form of one of its lines, with what the viewer then shows. Only places that resolve to the
// entry walked to are kept, so a name shared by two lines (the first one wins) is left out.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "document/help_format.h"
#include "document/reader.h"
#include "tests/support/document_fixture.h"
#include "tools/place.h"

namespace qx::test {

struct GuidePlace {
  std::string place;
  std::string text;  // of the line under the light bar
  int line = 0;      // 1-based
  int lineCount = 0;
  bool longEntry = false;
  std::size_t depth = 0;  // parts
};

class PlaceWalker {
 public:
  explicit PlaceWalker(const std::vector<std::uint8_t>& bytes) : machine_(bytes) {
    LoadMenus(machine_.engine);
  }

  std::vector<GuidePlace> Places() {
    DocumentEngine& engine = machine_.engine;
    if (engine.menus.menuCount == 0) {
      Visit({}, engine.menus.itemTargets[0][0]);
    }
    for (int slot = 1; slot <= engine.menus.menuCount; ++slot) {
      LoadMenuItems(engine, slot - 1);
      std::vector<std::pair<std::string, std::uint32_t>> items;
      const auto s = static_cast<std::size_t>(slot);
      for (int i = 0; i <= engine.menus.lastItem[s]; ++i) {
        const auto item = static_cast<std::size_t>(i);
        items.emplace_back(PartText(engine.menuItems.itemTexts[item].data()),
                           engine.menus.itemTargets[s - 1][item]);
      }
      const std::string title = PartText(engine.menus.menuTitles[s].data());
      Keep({{title},
            items.empty() ? 0U : items.front().second,
            1,
            false,
            static_cast<int>(items.size()),
            items.empty() ? "" : items.front().first});
      for (const auto& [text, target] : items)
        Visit({title, text}, target);
    }
    return std::move(places_);
  }

 private:
  struct Found {
    std::vector<std::string> parts;
    std::uint32_t entry;
    int line;
    bool longEntry;
    int lineCount;
    std::string text;
  };

  // A place is kept when the resolver takes it to the same entry and line.
  void Keep(const Found& found) {
    DocumentEngine& engine = machine_.engine;
    const std::string place = FormatPlace(found.parts, found.line);
    const PlaceResolution resolved = ResolvePlaceText(engine, place);
    if (!resolved.found || resolved.entry != found.entry) return;
    if (resolved.walk.pullDownOnly ? resolved.walk.item != found.line - 1
                                   : resolved.walk.line != found.line - 1)
      return;
    places_.push_back(
        {place, found.text, found.line, found.lineCount, found.longEntry, found.parts.size()});
  }

  void Visit(const std::vector<std::string>& parts, std::uint32_t offset) {
    constexpr std::size_t MaxDepth = 12;
    if (parts.size() > MaxDepth || !seen_.insert(offset).second) return;
    DocumentEngine& engine = machine_.engine;
    const std::uint16_t type = machine_.Open(offset);
    if (type > 1) return;
    const std::vector<std::string> lines = EntryLineTexts(engine);
    std::vector<std::uint32_t> targets;
    if (type == 0) {
      for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        engine.entry.entryOffset = offset;
        targets.push_back(ReadItemTarget(engine, i));
      }
    }
    if (!lines.empty()) {
      const int line = (static_cast<int>(lines.size()) + 1) / 2;
      Keep({parts, offset, line, type == 1, static_cast<int>(lines.size()),
            lines[static_cast<std::size_t>(line - 1)]});
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (targets[i] == NoLink) continue;
      std::vector<std::string> deeper = parts;
      deeper.push_back(lines[i]);
      Visit(deeper, targets[i]);
    }
  }

  DocumentMachine machine_;
  std::set<std::uint32_t> seen_;
  std::vector<GuidePlace> places_;
};

}  // namespace qx::test
