/*
 * Gathers the whole listing in one string before a single write, skipping remembered places
 * without a walk; the stored line counts from 0.
 */
#include "tools/history.h"

#include "dialog_engine.h"
#include "library/guide_places.h"
#include "tools/place.h"

namespace qx {

std::string HistoryLine(const GuidePlace& place) {
  return place.path + ":" + FormatPlace(place.parts, place.line + 1);
}

void PrintHistory(DialogEngine& engine) {
  std::string text;
  for (const GuidePlace& place : LoadPlaces(engine)) {
    if (place.HasWalk()) text += HistoryLine(place) + "\n";
  }
  engine.platform.console.Write(text);
}

}  // namespace qx
