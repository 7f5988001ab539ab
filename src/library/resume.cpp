#include "library/resume.h"

#include <algorithm>
#include <array>

#include "dialog_engine.h"
#include "document/entry_text.h"
#include "document/help_format.h"
#include "document/navigation.h"
#include "document/reader.h"

namespace qx {
namespace {

constexpr std::uint16_t ShortType = 0;
// The window's first text row, below its frame and title rows (as the entry window has it).
constexpr int FirstTextRow = 3;
// What is read of a short-entry line for its written form.
constexpr std::size_t PartReadSize = 256;

// The guide read through a handle of its own, so that nothing the viewer holds moves.
class GuideReader {
 public:
  GuideReader(Dos& dos, std::string_view path)
      : dos_(dos), handle_(dos.Open(path, open_mode::ReadOnlyDenyWrite)) {}
  GuideReader(const GuideReader&) = delete;
  GuideReader& operator=(const GuideReader&) = delete;
  ~GuideReader() {
    if (handle_ != NoHandle) dos_.Close(handle_);
  }
  bool Open() const { return handle_ != NoHandle; }

  // count decoded bytes at offset; fewer when the file ends.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (handle_ == NoHandle || offset > INT32_MAX) return 0;
    dos_.Seek(handle_, static_cast<std::int32_t>(offset), SeekOrigin::Start);
    if (dos_.lastError() != DosError::None) return 0;
    const std::size_t got = dos_.Read(handle_, into);
    if (dos_.lastError() != DosError::None) return 0;
    DecodeBlock(into.first(got));
    return got;
  }
  std::optional<RecordHeader> Header(std::uint32_t offset) {
    std::array<std::uint8_t, RecordHeaderSize> bytes{};
    if (ReadAt(offset, bytes) != bytes.size()) return std::nullopt;
    return ParseRecordHeader(bytes);
  }
  // Item line of the short entry at offset; nullopt when the entry has no such line.
  std::optional<ShortEntryItem> Item(std::uint32_t offset, std::uint16_t line) {
    const std::optional<RecordHeader> header = Header(offset);
    if (!header || header->recordType != ShortType || line >= header->lineCount || line >= MaxLines)
      return std::nullopt;
    std::array<std::uint8_t, ShortEntryItemSize> bytes{};
    const std::uint64_t at = std::uint64_t{offset} + RecordHeaderSize + ShortEntryItemSize * line;
    if (ReadAt(at, bytes) != bytes.size()) return std::nullopt;
    return ShortEntryItem{*U16At(bytes, 0), *U32At(bytes, 2)};
  }
  // The decoded bytes of a line, up to its NUL.
  std::string LineBytes(std::uint32_t offset, std::uint16_t textOffset) {
    std::array<std::uint8_t, PartReadSize> bytes{};
    const std::size_t got = ReadAt(std::uint64_t{offset} + RecordHeaderSize + textOffset, bytes);
    const auto line = std::span<const std::uint8_t>(bytes).first(got);
    const auto end = std::find(line.begin(), line.end(), std::uint8_t{0});
    return {line.begin(), end};
  }

 private:
  Dos& dos_;
  FileHandle handle_;
};

struct Step {
  std::uint32_t parent = NoLink;
  std::uint16_t line = 0;
};

// Whether line of the short entry at parent leads to child.
bool Leads(GuideReader& guide, const Step& step, std::uint32_t child) {
  const std::optional<ShortEntryItem> item = guide.Item(step.parent, step.line);
  return item && item->targetOffset == child;
}

// The step that led to the entry the viewer shows: for a long entry the short entry and line
// it was followed from, when they lead to it, else the parent the file names.
std::optional<Step> StepToShown(DialogEngine& engine, GuideReader& guide) {
  const Entry& entry = engine.entry;
  const Navigation& navigation = engine.navigation;
  if (entry.viewMode == ViewMode::LongMode) {
    const Step from{navigation.fromEntry, static_cast<std::uint16_t>(navigation.selectedLine)};
    if (navigation.selectedLine >= 0 && Leads(guide, from, entry.entryOffset)) return from;
  }
  if (entry.parentOffset == NoLink) return std::nullopt;
  const Step parent{entry.parentOffset, entry.parentLine};
  if (!Leads(guide, parent, entry.entryOffset)) return std::nullopt;
  return parent;
}

// The menu item that leads to the entry at offset: slot 1..10 and item, or nullopt.
std::optional<std::pair<int, int>> MenuItemTo(const MenuTable& menus, std::uint32_t offset) {
  const int menuCount = std::max<int>(menus.menuCount, 1);
  for (int slot = 1; slot <= menuCount; ++slot) {
    const auto& targets = menus.itemTargets[static_cast<std::size_t>(slot - 1)];
    const int items = menus.menuCount == 0 ? 1 : menus.lastItem[static_cast<std::size_t>(slot)] + 1;
    for (int item = 0; item < std::min<int>(items, MaxMenuItems); ++item) {
      if (targets[static_cast<std::size_t>(item)] == offset) return std::pair{slot, item};
    }
  }
  return std::nullopt;
}

std::string MenuItemText(DialogEngine& engine, int slot, int item) {
  const MenuItems kept = engine.menuItems;
  LoadMenuItems(engine, slot - 1);
  std::string text = PartText(engine.settings.codePage,
                              engine.menuItems.itemTexts[static_cast<std::size_t>(item)].data());
  engine.menuItems = kept;
  return text;
}

// Steps the engine's own line and bar take for the place.
void ShowLines(DialogEngine& engine, const GuidePlace& place) {
  const int last = std::max<int>(engine.entry.lineCount - 1, 0);
  const int rows = engine.window.textRows;
  const int line = std::min<int>(place.line, last);
  // The top line keeps the bar inside the window and the window inside the entry.
  const int highestTop = std::max(last - (rows - 1), 0);
  int top = std::min<int>(place.topLine, std::min(line, highestTop));
  top = std::max(top, line - (rows - 1));
  engine.entryWindow.currentLine = static_cast<std::int16_t>(line);
  engine.entryWindow.barRow = static_cast<std::int16_t>(FirstTextRow + line - top);
  ScrollEntry(engine, ScrollCommand::Redraw, line);
  if (engine.entry.viewMode == ViewMode::ShortMode) {
    engine.navigation.selectedLine = static_cast<std::int16_t>(line);
  }
}

// The entry the place's menu item leads to; NoLink for an item the menu does not have.
std::uint32_t Target(const DialogEngine& engine, const GuidePlace& place) {
  const MenuTable& menus = engine.menus;
  const int menuCount = std::max<int>(menus.menuCount, 1);
  const int items =
      menus.menuCount == 0 ? 1 : menus.lastItem[std::min<std::size_t>(place.menu, MaxMenus)] + 1;
  if (place.menu < 1 || place.menu > menuCount || place.item >= std::min<int>(items, MaxMenuItems))
    return NoLink;
  return menus.itemTargets[place.menu - 1u][place.item];
}

bool WalkToPlace(DialogEngine& engine, const GuidePlace& place) {
  // The item must be one of the menu's, and its entry the one the viewer then shows.
  const std::uint32_t target = Target(engine, place);
  if (target == NoLink) return false;
  FollowMenuItem(engine, place.menu, place.item);
  if (engine.entry.entryOffset != target) return false;
  for (const std::uint16_t line : place.steps) {
    if (engine.entry.viewMode != ViewMode::ShortMode || line >= engine.entry.lineCount)
      return false;
    engine.navigation.selectedLine = static_cast<std::int16_t>(line);
    engine.entryWindow.currentLine = static_cast<std::int16_t>(line);
    FollowShortEntryItem(engine);
  }
  return engine.entry.entryOffset == place.entryOffset;
}

}  // namespace

std::optional<GuidePlace> CaptureCurrentPlace(DialogEngine& engine) {
  const Entry& entry = engine.entry;
  if (engine.helpFile.helpFileClosed || entry.viewMode == ViewMode::FileListMode)
    return std::nullopt;
  const std::string path = engine.helpFile.path.data();
  GuideReader guide(engine.platform.dos, path);
  if (!guide.Open()) return std::nullopt;
  GuidePlace place;
  place.path = path;
  place.entryOffset = entry.entryOffset;
  place.line = static_cast<std::uint16_t>(std::max<int>(engine.entryWindow.currentLine, 0));
  const int row = engine.entryWindow.barRow - FirstTextRow;
  place.topLine = static_cast<std::uint16_t>(std::max(place.line - row, 0));
  // The way back, up to the entry a menu item leads to; a loop of parents ends at the bound.
  std::vector<Step> way;
  std::uint32_t reached = entry.entryOffset;
  std::optional<Step> step = StepToShown(engine, guide);
  while (step && way.size() < MaxPlaceSteps) {
    way.push_back(*step);
    reached = step->parent;
    const std::optional<RecordHeader> header = guide.Header(reached);
    if (!header || header->parentOffset == NoLink) break;
    const Step parent{header->parentOffset, header->parentLine};
    step = Leads(guide, parent, reached) ? std::optional(parent) : std::nullopt;
  }
  const std::optional<std::pair<int, int>> root = MenuItemTo(engine.menus, reached);
  if (!root) return std::nullopt;
  place.menu = static_cast<std::uint8_t>(root->first);
  place.item = static_cast<std::uint8_t>(root->second);
  place.parts.push_back(
      PartText(engine.settings.codePage, engine.menus.menuTitles[root->first].data()));
  place.parts.push_back(MenuItemText(engine, root->first, root->second));
  for (auto it = way.rbegin(); it != way.rend(); ++it) {
    place.steps.push_back(it->line);
    const std::optional<ShortEntryItem> item = guide.Item(it->parent, it->line);
    place.parts.push_back(
        item ? PartText(engine.settings.codePage, guide.LineBytes(it->parent, item->textOffset))
             : "");
  }
  if (const std::optional<GuideStamp> stamp = ReadGuideStamp(engine, path)) {
    place.stamp = *stamp;
  } else {
    return std::nullopt;
  }
  return place;
}

void RememberCurrentPlace(DialogEngine& engine) {
  if (!engine.settings.resume) return;
  std::optional<GuidePlace> place = CaptureCurrentPlace(engine);
  if (!place) return;
  if (const std::optional<GuidePlace> old = RecallPlace(engine, place->path)) {
    place->codePage = old->codePage;
  }
  RememberPlace(engine, *place);
}

bool ShowRememberedPlace(DialogEngine& engine) {
  // A place asked for on the command line (--goto) goes before the one kept.
  if (!engine.settings.resume || engine.helpFile.helpFileClosed || engine.viewer.startWalk)
    return false;
  const std::optional<GuidePlace> place = RecallPlace(engine, engine.helpFile.path.data());
  if (!place || !place->HasWalk()) return false;
  // The walk starts where every session starts, and takes the steps the user took.
  ShowStartingEntry(engine);
  if (!WalkToPlace(engine, *place)) {
    engine.navigation.cameFrom = CameFrom{};
    return false;
  }
  ShowLines(engine, *place);
  return true;
}

void InstallResumeHooks(DialogEngine& engine) {
  engine.viewerHooks.showStartingPlace = [](ViewerEngine& e) {
    return ShowRememberedPlace(DialogPart(e));
  };
}

}  // namespace qx
