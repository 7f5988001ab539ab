#include "viewer/walk.h"

#include "document/entry_window.h"
#include "document/navigation.h"
#include "viewer/menu_bar.h"
#include "viewer/related_topics.h"
#include "viewer/viewer_engine.h"
#include "viewer/window.h"

namespace qx {
namespace {

bool InShortEntry(const ViewerEngine& engine) {
  return engine.entry.viewMode == ViewMode::ShortMode;
}

// The light bar on a line of the entry shown, as the cursor keys would leave it; in a long
// entry the line is marked as a search hit is, so that it shows.
void PutBarOn(ViewerEngine& engine, int line) {
  if (line < 0 || line >= engine.entry.lineCount) return;
  if (InShortEntry(engine)) {
    engine.navigation.selectedLine = static_cast<std::int16_t>(line);
  } else {
    engine.entryWindow.searchHit = true;
  }
  ScrollEntry(engine, ScrollCommand::Center, line);
  SaveTextArea(engine);
}

// The pull-down opened as Right opens the next one, then Down to the item.
void PullDown(ViewerEngine& engine, int slot, int item) {
  if (!InShortEntry(engine)) return;  // only a short entry has the menu bar
  engine.menuBar.openSlot = slot - 1;
  StepMenu(engine, 1);
  if (!PullDownOpen(engine)) return;
  for (int i = 0; i < item; ++i)
    StepItem(engine, 1);
}

// A short entry's line followed with Enter; false when the file does not allow it.
bool FollowLine(ViewerEngine& engine, int line) {
  if (!InShortEntry(engine) || line < 0 || line >= engine.entry.lineCount) return false;
  PutBarOn(engine, line);
  FollowShortEntryItem(engine);
  SaveTextArea(engine);
  return true;
}

// Enter opens the Related Topics, Down moves to the topic (past PREVIOUS ENTRY), Enter takes it.
bool FollowTopic(ViewerEngine& engine, int topic) {
  RelatedTopics& related = engine.related;
  if (InShortEntry(engine) || !related.relatedPresent) return false;
  const int row = topic + (related.previousEntryPresent ? 1 : 0);
  if (topic < 0 || row >= related.relatedCount) return false;
  OpenRelatedList(engine);
  for (int i = 0; i < row; ++i)
    MoveRelatedSelection(engine, RelatedMove::Down);
  SelectRelatedTopic(engine);
  if (related.relatedListOpen) {
    CloseRelatedList(engine);
    return false;
  }
  SaveTextArea(engine);
  return true;
}

}  // namespace

void TakeWalk(ViewerEngine& engine, const Walk& walk) {
  if (walk.pullDownOnly) {
    PullDown(engine, walk.slot, walk.item);
    return;
  }
  if (walk.slot > 0) {
    FollowMenuItem(engine, walk.slot, walk.item);
    SaveTextArea(engine);
  }
  for (const WalkStep& step : walk.steps) {
    const bool taken = step.kind == StepKind::Line ? FollowLine(engine, step.index)
                                                   : FollowTopic(engine, step.index);
    if (!taken) return;
  }
  PutBarOn(engine, walk.line);
}

}  // namespace qx
