#include "tools/goto.h"

#include "dialog_engine.h"
#include "document/reader.h"
#include "library/code_page_choice.h"
#include "library/help_library.h"
#include "tools/place.h"

namespace qx {
namespace {

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The "FILE" of a leading "FILE:", when the text has one that could be a file.
std::optional<std::string_view> FilePrefix(std::string_view place) {
  const std::size_t colon = place.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view prefix = place.substr(0, colon);
  if (prefix.find(PlaceSeparator) != std::string_view::npos) return std::nullopt;
  return prefix;
}

// The guide's path as given, or a path (or bare name) that ends in its file name.
bool NamesFile(std::string_view prefix, std::string_view path) {
  return !path.empty() && (prefix == path || FileNameOf(prefix) == FileNameOf(path));
}

// The library's guide of that file name: its path, or nullopt.
std::optional<std::string> LibraryGuide(DialogEngine& engine, std::string_view fileName) {
  OpenOrBuildFileList(engine, false);
  std::optional<std::string> found;
  const std::string chosen = engine.settings.helpFileName;
  FileRecord record;
  for (int position = 0; position < engine.fileList.header.entryCount; ++position) {
    if (!ReadIndexRecord(engine, position, record) || record.fileName() != fileName) continue;
    SelectEntryPath(engine, position);
    if (!engine.settings.helpFileName.empty()) found = engine.settings.helpFileName;
    break;
  }
  engine.settings.helpFileName = chosen;
  CloseFileList(engine);
  return found;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

std::string ChooseGotoGuide(DialogEngine& engine, std::string_view place, bool fileGiven,
                            std::string_view fileArgument) {
  const std::optional<std::string_view> prefix = FilePrefix(place);
  if (!prefix) return std::string(place);
  std::string rest(place.substr(prefix->size() + 1));
  std::string& guide = engine.settings.helpFileName;
  if (fileGiven) {
    return NamesFile(*prefix, fileArgument) || NamesFile(*prefix, guide) ? rest
                                                                         : std::string(place);
  }
  if (NamesFile(*prefix, guide)) return rest;
  if (const auto path = LibraryGuide(engine, *prefix)) {
    guide = *path;
    return rest;
  }
  return std::string(place);
}

std::optional<std::string> PrepareGoto(DialogEngine& engine, std::string_view place) {
  const std::string path = engine.helpFile.path.data();
  if (!OpenHelpFile(engine, false)) return "qx: cannot open the help file " + path;
  LoadMenus(engine);
  // The parts are compared in the guide's code page, as --find wrote them.
  engine.settings.codePage = GuideCodePage(engine, path, false);
  const PlaceResolution found = ResolvePlaceText(engine, place);
  CloseHelpFile(engine);
  if (!found.found) {
    return "qx: no place " + Quoted(place) + " in " + path + ": " + found.reason;
  }
  engine.viewer.startWalk = found.walk;
  return std::nullopt;
}

}  // namespace qx
