#include "library/code_page_choice.h"

#include <optional>

#include "dialog_engine.h"
#include "library/guide_places.h"

namespace qx {
namespace {

CodePage PageOf(const std::optional<GuidePlace>& place) {
  if (!place) return CodePage::Cp437;
  return CodePageOfNumber(place->codePage).value_or(CodePage::Cp437);
}

// The page given, kept for the guide beside its place (a record made when it has none).
void RememberCodePage(DialogEngine& engine, std::string_view path,
                      const std::optional<GuidePlace>& place, CodePage page) {
  const auto number = static_cast<std::uint16_t>(CodePageNumber(page));
  if (place && place->codePage == number) return;
  GuidePlace record;
  if (place) {
    record = *place;
  } else {
    // A file that does not open is no guide to keep a record of.
    const std::optional<GuideStamp> stamp = ReadGuideStamp(engine, path);
    if (!stamp) return;
    record.path = path;
    record.stamp = *stamp;
  }
  record.codePage = number;
  // A record that cannot be written leaves the choice to this run.
  RememberPlace(engine, record);
}

}  // namespace

CodePage RememberedCodePage(DialogEngine& engine, std::string_view path) {
  return PageOf(RecallPlace(engine, path));
}

CodePage GuideCodePage(DialogEngine& engine, std::string_view path, bool remember) {
  const Settings& settings = engine.settings;
  if (!settings.codePageGiven) return RememberedCodePage(engine, path);
  if (remember) RememberCodePage(engine, path, RecallPlace(engine, path), settings.codePage);
  return settings.codePage;
}

void ChooseCodePage(DialogEngine& engine) {
  Settings& settings = engine.settings;
  settings.codePage = GuideCodePage(engine, engine.helpFile.path.data(), true);
  if (engine.platform.video != nullptr) engine.platform.video->SetTextCodePage(settings.codePage);
}

}  // namespace qx
