/*
 * Shows the Related Topics list over a long entry, moves its selection and opens the chosen topic.
 * Opening measures the list, saves what it will cover and draws it; Geometry then works out the
 * same box anew for each later paint and for putting the screen back. So relatedCount,
 * relatedWidth and the window's place must not change while the list is up. Row 0 is PREVIOUS
 * ENTRY when previousEntryPresent is set, which moves the topics down by one row.
 */
#include "viewer/related_topics.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/entry_window.h"
#include "document/help_format.h"
#include "document/reader.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "viewer/menu_bar.h"
#include "viewer/viewer_engine.h"
#include "viewer/window.h"

namespace qx {
namespace {

constexpr std::string_view PreviousEntryText = "PREVIOUS ENTRY";
constexpr std::string_view BoxTitle = " Related Topics ";
// Holds the 16 characters of the box title and the two frame sides, and also PREVIOUS ENTRY with
// its margins.
constexpr int MinimumWidth = 18;
constexpr int BoxLeft = 2;
constexpr int MaximumWidth = 77;

// The topic rows: the file's topics, without the PREVIOUS ENTRY row.
int TopicCount(const RelatedTopics& related) {
  return related.relatedCount - (related.previousEntryPresent ? 1 : 0);
}

struct Box {
  bool atBottom;
  int frameTop;
  int firstRow;
  int left;  // moved left on a narrow screen
  int width;
};

// The box hangs two rows below the window's top if it and a shadow row fit the screen, and
// otherwise stands at the bottom. With 25 rows and the window at 0, a list of 20 fits; one of 21
// gets frameTop 25 - 21 - 3 = 1, fills rows 1 to 23 and leaves row 24 for the shadow.
Box Geometry(const ViewerEngine& engine) {
  const int count = engine.related.relatedCount;
  const int top = engine.window.windowTop;
  const int rows = engine.screen.rows;
  const bool atBottom = top + count + 4 >= rows;
  const int frameTop = atBottom ? rows - count - 3 : top + 2;
  const Rect frame =
      FitFrame(engine.screen,
               {BoxLeft, frameTop, std::min(engine.related.relatedWidth, MaximumWidth), count + 2});
  return {atBottom, frameTop, frameTop + 1, frame.left, frame.width};
}

Rect FrameOf(const Box& box, const RelatedTopics& related) {
  return {box.left, box.frameTop, box.width, related.relatedCount + 2};
}

void PaintRow(ViewerEngine& engine, int row, std::uint8_t attribute) {
  const Box box = Geometry(engine);
  SetPen(engine, box.left + 1, box.firstRow + row);
  engine.screen.currentAttribute = attribute;
  FillAttribute(engine, box.width - 2);
}

void WriteRow(ViewerEngine& engine, int row, std::string_view text) {
  const Box box = Geometry(engine);
  SetPen(engine, box.left + 2, box.firstRow + row);
  engine.screen.currentAttribute = engine.screen.activeColors.menu;
  // The limit is the last column inside the frame, so a long text cannot overwrite the box's side.
  PutStringUpTo(engine, text, box.left + box.width - 2);
}

// The rows a box at the bottom of the screen covers, with its shadow.
void SaveBottomRows(ViewerEngine& engine, const Box& box) {
  SetPen(engine, 0, box.frameTop);
  GetBlock(engine, engine.screen.layoutColumns, engine.screen.rows - box.frameTop,
           engine.viewer.blockBuffer);
}

// Must use the same box as the opening did: the block is put back by the row and size worked out
// here, and atBottom decides which of the two saved copies is used.
void PutScreenBack(ViewerEngine& engine) {
  const Box box = Geometry(engine);
  if (!box.atBottom) {
    RestoreTextArea(engine);
    return;
  }
  SetPen(engine, 0, box.frameTop);
  PutBlock(engine, engine.screen.layoutColumns, engine.screen.rows - box.frameTop,
           engine.viewer.blockBuffer);
}

}  // namespace

void MeasureRelatedList(ViewerEngine& engine) {
  RelatedTopics& related = engine.related;
  std::size_t longest = 0;
  for (int i = 0; i < TopicCount(related); ++i) {
    longest =
        std::max(longest, std::strlen(related.relatedTexts[static_cast<std::size_t>(i)].data()));
  }
  // The 4 are a frame side and a blank at each end, so a longest topic of 30 gives a box of 34.
  // The limit to the screen is applied in Geometry.
  related.relatedWidth = std::max(static_cast<int>(longest) + 4, MinimumWidth);
}

void OpenRelatedList(ViewerEngine& engine) {
  RelatedTopics& related = engine.related;
  related.relatedListOpen = true;
  // Both saves have to come before the frame is drawn, or the list itself would be put back on
  // closing.
  SaveTextArea(engine);
  related.relatedSelection = 0;
  // The width is needed by Geometry, so it is measured first.
  MeasureRelatedList(engine);
  const Box box = Geometry(engine);
  const std::uint8_t menu = engine.screen.activeColors.menu;
  if (box.atBottom) SaveBottomRows(engine, box);
  DrawFrame(engine, FrameOf(box, related), SingleLine, menu, true);
  if (box.atBottom) {
    SetPen(engine, (box.width - static_cast<int>(BoxTitle.size())) / 2 + box.left, box.frameTop);
    engine.screen.currentAttribute = menu;
    PutString(engine, BoxTitle);
  }
  int row = 0;
  if (related.previousEntryPresent) WriteRow(engine, row++, PreviousEntryText);
  for (int i = 0; i < TopicCount(related); ++i) {
    WriteRow(engine, row++, related.relatedTexts[static_cast<std::size_t>(i)].data());
  }
  PaintRow(engine, 0, engine.screen.activeColors.highlight);
}

// Up and Down wrap round, PREVIOUS ENTRY included. The old row is painted first, so a list of one
// row stays highlighted.
void MoveRelatedSelection(ViewerEngine& engine, RelatedMove move) {
  RelatedTopics& related = engine.related;
  const int last = related.relatedCount - 1;
  int next = related.relatedSelection;
  switch (move) {
    case RelatedMove::Up:
      next = next == 0 ? last : next - 1;
      break;
    case RelatedMove::Down:
      next = next >= last ? 0 : next + 1;
      break;
    case RelatedMove::First:
      next = 0;
      break;
    case RelatedMove::Last:
      next = last;
      break;
  }
  PaintRow(engine, related.relatedSelection, engine.screen.activeColors.menu);
  related.relatedSelection = next;
  PaintRow(engine, next, engine.screen.activeColors.highlight);
}

// Follows the selected row to a short or long entry. The screen is put back before the new entry
// is read, while the related fields still describe the box that was drawn. A row without a target,
// or a record of another type, leaves the list open.
void SelectRelatedTopic(ViewerEngine& engine) {
  RelatedTopics& related = engine.related;
  Entry& entry = engine.entry;
  Navigation& navigation = engine.navigation;
  const std::uint32_t shown = entry.entryOffset;
  std::uint32_t target = NoLink;
  if (related.previousEntryPresent && related.relatedSelection == 0) {
    // The link is exchanged with the entry being left, so going back from A to B makes A the next
    // PREVIOUS ENTRY.
    target = related.backLink;
    related.backLink = shown;
    related.returning = true;
  } else {
    const int topic = related.relatedSelection - (related.previousEntryPresent ? 1 : 0);
    if (topic < 0 || topic >= TopicCount(related)) return;
    target = related.relatedTargets[static_cast<std::size_t>(topic)];
    if (target == NoLink) return;  // the list stays open
    related.backLink = shown;
  }
  const std::uint16_t type = OpenRecord(engine, target);
  if (type == 0) {
    PutScreenBack(engine);
    related.relatedPresent = false;
    related.relatedListOpen = false;
    entry.viewMode = ViewMode::ShortMode;
    navigation.fromEntry = target;
    navigation.selectedLine = 0;
    ReadShortEntry(engine);
    engine.hooks.drawWindow(engine);
    ScrollEntry(engine, ScrollCommand::Init, 0);
    UpdateCheckMark(engine);
    return;
  }
  if (type != 1) {
    // The entry shown has not changed, so its offset is put back after the attempt to open the
    // other record.
    entry.entryOffset = shown;
    related.returning = false;
    return;
  }
  entry.viewMode = ViewMode::LongMode;
  related.relatedPresent = false;
  PutScreenBack(engine);
  related.relatedListOpen = false;
  related.previousEntryPresent = true;
  if (entry.parentOffset != NoLink) {
    navigation.fromEntry = entry.parentOffset;
    UpdateCheckMark(engine);
  }
  // Going back returns to the remembered line, while a topic newly followed starts from the top
  // through Init.
  if (related.returning) navigation.selectedLine = related.returnLine;
  ReadLongEntry(engine);
  if (related.returning) {
    // Center draws the window anew itself.
    ScrollEntry(engine, ScrollCommand::Center, navigation.selectedLine);
    related.returning = false;
  } else {
    engine.hooks.drawWindow(engine);
    ScrollEntry(engine, ScrollCommand::Init, 0);
  }
}

// Opening saves the screen again and selects row 0, so the entry must already be drawn without the
// list, and the selection is remembered across the call.
void RedrawRelatedList(ViewerEngine& engine) {
  RelatedTopics& related = engine.related;
  const int selection = related.relatedSelection;
  OpenRelatedList(engine);
  PaintRow(engine, 0, engine.screen.activeColors.menu);
  related.relatedSelection = selection;
  PaintRow(engine, selection, engine.screen.activeColors.highlight);
}

void CloseRelatedList(ViewerEngine& engine) {
  PutScreenBack(engine);
  engine.related.relatedListOpen = false;
}

// With the list open, a letter selects the first topic that begins with it and leaves the opening
// to the stuffed Enter. PREVIOUS ENTRY is not compared. With the list closed, E and R stand for
// Enter if the entry has related topics.
bool RelatedFirstLetter(ViewerEngine& engine, KeyCode key) {
  RelatedTopics& related = engine.related;
  const int letter = LetterOf(key);
  if (related.relatedListOpen) {
    for (int i = 0; i < TopicCount(related); ++i) {
      if (LetterOf(related.relatedTexts[static_cast<std::size_t>(i)].data()) != letter) continue;
      PaintRow(engine, related.relatedSelection, engine.screen.activeColors.menu);
      // Back from topic number to row: topic 2 is row 3 under a PREVIOUS ENTRY row.
      related.relatedSelection = i + (related.previousEntryPresent ? 1 : 0);
      PaintRow(engine, related.relatedSelection, engine.screen.activeColors.highlight);
      StuffKey(engine, key::Enter);
      return true;
    }
    return false;
  }
  if (related.relatedPresent && (letter == 'E' || letter == 'R')) {
    StuffKey(engine, key::Enter);
    return true;
  }
  return false;
}

}  // namespace qx
