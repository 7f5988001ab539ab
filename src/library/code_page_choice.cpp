#include "library/code_page_choice.h"

#include <string_view>

#include "dialog_engine.h"
#include "library/guide_places.h"

namespace qx {

void ChooseCodePage(DialogEngine& engine) {
  Settings& settings = engine.settings;
  const std::string_view path = engine.helpFile.path.data();
  const std::optional<GuidePlace> place = RecallPlace(engine, path);
  if (settings.codePageGiven) {
    const auto number = static_cast<std::uint16_t>(CodePageNumber(settings.codePage));
    if (!place || place->codePage != number) {
      GuidePlace record;
      if (place) {
        record = *place;
      } else {
        record.path = path;
        record.stamp = ReadGuideStamp(engine, path).value_or(GuideStamp{});
      }
      record.codePage = number;
      // A record that cannot be written leaves the choice to this run.
      RememberPlace(engine, record);
    }
  } else {
    settings.codePage = CodePage::Cp437;
    if (place) settings.codePage = CodePageOfNumber(place->codePage).value_or(CodePage::Cp437);
  }
  if (engine.platform.video != nullptr) engine.platform.video->SetTextCodePage(settings.codePage);
}

}  // namespace qx
