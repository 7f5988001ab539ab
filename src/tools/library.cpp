/*
 * Turns the file list into the guides that the shell commands work on. ListLibrary makes sure the
 * list is usable, then joins each of its records with a directory scan, for the real name and
 * size, and with the remembered places, for the code page. FindGuide tries a name as a path first
 * and only then against that result, and RunList prints the result as tab-separated lines or JSON.
 * Paths come out of the list through engine.settings.helpFileName, which ListLibrary leaves empty.
 */
#include "tools/library.h"

#include <algorithm>
#include <map>

#include "dialog_engine.h"
#include "document/entry_text.h"
#include "library/guide_places.h"
#include "library/help_library.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "tools/output.h"
#include "tools/place.h"

namespace qx {
namespace {

struct DirectoryFile {
  std::string name;
  std::uint64_t size = 0;
};

// The help-file candidates of a directory by their short names (a long name has an alias in
// the list), read once per directory.
using DirectoryFiles = std::map<std::string, DirectoryFile>;

DirectoryFiles ReadDirectory(Dos& dos, const std::string& directory) {
  DirectoryFiles files;
  FindData found;
  for (bool more = dos.FindFirst(directory + "*.ng", found); more; more = dos.FindNext(found)) {
    const std::string name = found.name.data();
    // Keyed by short name because that is what the list's records are looked up by; of two files
    // with one short name the later stays.
    files[ShortNameFor(name)] = {name, found.size};
  }
  dos.FindClose(found);
  return files;
}

bool EndsWithGuideExtension(std::string_view name) {
  if (name.size() < 3) return false;
  const std::string_view end = name.substr(name.size() - 3);
  return LowerAscii(end[0]) == '.' && LowerAscii(end[1]) == 'n' && LowerAscii(end[2]) == 'g';
}

// The DOS error state decides, not the handle's value. The handle is closed at once, since only
// the answer counts.
bool FileOpens(Dos& dos, const std::string& path) {
  const FileHandle handle = dos.Open(path, open_mode::ReadOnlyDenyWrite);
  if (dos.lastError() != DosError::None) return false;
  dos.Close(handle);
  return true;
}

}  // namespace

std::vector<LibraryGuide> ListLibrary(DialogEngine& engine) {
  FileList& list = engine.fileList;
  list.progressHidden = true;
  const bool built = OpenOrBuildFileList(engine, false);
  // Only a list that was opened as it stood is tested for staleness. It is forgotten first, so
  // that the second call builds it anew.
  if (!built && FileListIsStale(engine)) {
    ForgetFileList(engine);
    OpenOrBuildFileList(engine, false);
  }
  std::vector<LibraryGuide> guides;
  std::map<std::string, DirectoryFiles> directories;
  // The code pages remembered for guides, read once for the whole list.
  std::map<std::string, CodePage> codePages;
  for (const GuidePlace& place : LoadPlaces(engine)) {
    // emplace keeps the first page met for a path, so with the places newest first the latest one
    // counts. Numbers of no known code page are passed over.
    if (const auto page = CodePageOfNumber(place.codePage)) codePages.emplace(place.path, *page);
  }
  Dos& dos = engine.platform.dos;
  for (int position = 0; position < list.header.entryCount; ++position) {
    SelectEntryPath(engine, position);
    const std::string stored = engine.settings.helpFileName;
    const std::string shortName(list.currentRecord.fileName());
    // Keeps the subtraction below from wrapping when the record's name is longer than the path.
    if (stored.empty() || shortName.size() > stored.size()) continue;
    // The separator stays on: "C:\NG\DOS.NG" less the 6 characters of "DOS.NG" leaves "C:\NG\", to
    // which a pattern or a name is simply appended.
    const std::string directory = stored.substr(0, stored.size() - shortName.size());
    auto there = directories.find(directory);
    if (there == directories.end()) {
      there = directories.emplace(directory, ReadDirectory(dos, directory)).first;
    }
    const auto file = there->second.find(shortName);
    // A file gone since the list was read is not listed.
    if (file == there->second.end()) continue;
    std::string path = directory + file->second.name;
    const auto remembered = codePages.find(path);
    const CodePage page = remembered == codePages.end() ? CodePage::Cp437 : remembered->second;
    const std::string title = PartText(page, list.currentRecord.title());
    guides.push_back({std::move(path), file->second.name, title, file->second.size, page});
  }
  CloseFileList(engine);
  // The loop left the last guide's path here; a path set before the call is not brought back.
  engine.settings.helpFileName.clear();
  return guides;
}

std::optional<std::string> FindGuide(DialogEngine& engine, std::string_view name,
                                     const std::vector<LibraryGuide>& library) {
  Dos& dos = engine.platform.dos;
  const std::string given(name);
  if (FileOpens(dos, given)) return given;
  const std::string withExtension = EndsWithGuideExtension(given)
                                        ? given
                                        : given + std::string(engine.platform.traits.helpExtension);
  if (withExtension != given && FileOpens(dos, withExtension)) return withExtension;
  // A name with a separator is meant as a path, so the library, which is searched by bare names,
  // is not asked.
  if (given.find(engine.platform.traits.separator) != std::string::npos) return std::nullopt;
  // Where names are folded to upper case, the name of a guide is too.
  const auto same = [&](std::string_view a, std::string_view b) {
    if (!engine.platform.traits.upperCaseNames) return a == b;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return UpperAscii(x) == UpperAscii(y);
           });
  };
  // The first guide in list order wins when two directories hold the same name.
  for (const LibraryGuide& guide : library) {
    if (same(guide.name, given) || same(guide.name, withExtension)) return guide.path;
  }
  return std::nullopt;
}

void ReportEmptyLibrary(DialogEngine& engine) {
  Console& console = engine.platform.console;
  console.WriteError("qx: no help files found. Quexa looks for guides (*.ng) in:");
  for (const std::string& directory : engine.fileList.searchDirectories)
    console.WriteError("  " + Utf8ToCp437(directory));
  console.WriteError("Put guides in one of them, or name their directory in QXFILES.");
}

int RunList(DialogEngine& engine, const ToolRequest& request) {
  const std::vector<LibraryGuide> guides = ListLibrary(engine);
  if (guides.empty()) {
    ReportEmptyLibrary(engine);
    // With --json too, an empty library prints no empty array: the message goes out as an error
    // and the exit code tells.
    return ToolNotFound;
  }
  Console& console = engine.platform.console;
  std::string out;
  if (request.json) {
    out = "[\n";
    for (std::size_t i = 0; i < guides.size(); ++i) {
      const LibraryGuide& guide = guides[i];
      // The path is made of file names, which may hold any bytes, so it passes SafeText first; the
      // title is already UTF-8 from PartText.
      out += "  {\"path\": " + JsonString(SafeText(guide.path)) +
             ", \"title\": " + JsonString(guide.title) +
             ", \"size\": " + std::to_string(guide.size) +
             ", \"codePage\": " + std::to_string(CodePageNumber(guide.codePage)) + "}" +
             (i + 1 < guides.size() ? ",\n" : "\n");
    }
    out += "]\n";
  } else {
    for (const LibraryGuide& guide : guides) {
      out += SafeText(guide.path) + "\t" + guide.title + "\t" + std::to_string(guide.size);
      // A guide read in another code page than 437 says which, as the file selection does.
      if (guide.codePage != CodePage::Cp437)
        out += "\t" + std::to_string(CodePageNumber(guide.codePage));
      out += "\n";
    }
  }
  console.WriteOutput(out);
  return ToolFound;
}

}  // namespace qx
