#include "tools/export_site.h"

#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "document/document_engine.h"
#include "document/entry_text.h"
#include "document/entry_window.h"
#include "document/help_format.h"
#include "document/reader.h"
#include "platform/ascii.h"

namespace qx {
namespace {

// An entry as the reader gives it: its decoded lines, and where they and its topics lead.
struct EntryContent {
  bool longEntry = false;
  std::vector<std::vector<std::uint8_t>> lines;
  std::vector<std::uint32_t> lineTargets;  // a short entry's
  std::vector<std::pair<std::string, std::uint32_t>> related;
  std::uint32_t previous = 0;
  std::uint32_t next = 0;
};

std::optional<EntryContent> ReadEntryContent(DocumentEngine& engine, std::uint32_t offset) {
  engine.related.previousEntryPresent = false;
  const std::uint16_t type = OpenRecord(engine, offset);
  if (type == static_cast<std::uint16_t>(RecordType::ShortEntry)) {
    ReadShortEntry(engine);
  } else if (type == static_cast<std::uint16_t>(RecordType::LongEntry)) {
    ReadLongEntry(engine);
  } else {
    return std::nullopt;
  }
  EntryContent content;
  content.longEntry = type == static_cast<std::uint16_t>(RecordType::LongEntry);
  const int lines = engine.entry.lineCount;
  for (int line = 0; line < lines; ++line) {
    ReadLineChunk(engine, line, line);
    const auto bytes =
        std::span<const std::uint8_t>(engine.readBuffer.bytes).first(engine.readBuffer.valid);
    const std::string_view text = StringAt(bytes, 0);
    content.lines.emplace_back(text.begin(), text.end());
  }
  if (!content.longEntry) {
    for (int line = 0; line < lines; ++line)
      content.lineTargets.push_back(ReadItemTarget(engine, line));
    return content;
  }
  const RelatedTopics& related = engine.related;
  for (int topic = 0; topic < related.relatedCount; ++topic) {
    const auto t = static_cast<std::size_t>(topic);
    content.related.emplace_back(related.relatedTexts[t].data(), related.relatedTargets[t]);
  }
  content.previous = engine.entry.previousOffset;
  content.next = engine.entry.nextOffset;
  return content;
}

// A part of the way to an entry: the text as the viewer shows it, without styles or control
// codes, blanks trimmed.
std::string TrailPart(std::string_view text) {
  std::string part;
  for (const char c : text) {
    if (static_cast<std::uint8_t>(c) >= 0x20) part.push_back(c);
  }
  const std::size_t first = part.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return part.substr(first, part.find_last_not_of(' ') - first + 1);
}

std::string JoinTrail(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += " > ";
    joined += part;
  }
  return joined;
}

std::vector<std::string> Extended(std::vector<std::string> trail, std::string part) {
  trail.push_back(std::move(part));
  return trail;
}

// The pages to write: every entry a link reaches, once, in the order first reached.
struct Site {
  DocumentEngine& engine;
  SiteFormat format;
  std::map<std::uint32_t, std::vector<std::string>> trails;  // every entry given a page
  std::set<std::uint32_t> unreadable;
  std::deque<std::uint32_t> queue;
  std::size_t leftOut = 0;

  // The page of the entry at offset, queued the first time; none when it cannot be read.
  std::optional<std::string> LinkTo(std::uint32_t offset, std::vector<std::string> trail) {
    if (trails.count(offset) != 0) return PageFileName(offset, format);
    if (offset == NoLink || unreadable.count(offset) != 0) return std::nullopt;
    const std::uint16_t type = OpenRecord(engine, offset);
    if (type != static_cast<std::uint16_t>(RecordType::ShortEntry) &&
        type != static_cast<std::uint16_t>(RecordType::LongEntry)) {
      unreadable.insert(offset);
      return std::nullopt;
    }
    if (trails.size() >= MaxExportPages) {
      ++leftOut;
      return std::nullopt;
    }
    trails.emplace(offset, std::move(trail));
    queue.push_back(offset);
    return PageFileName(offset, format);
  }
};

std::string Reason(DosError error) {
  switch (error) {
    case DosError::FileNotFound:
    case DosError::PathNotFound:
      return "no such file or directory";
    case DosError::AccessDenied:
      return "permission denied";
    case DosError::DiskFull:
      return "no space left";
    case DosError::FileExists:
      return "the name is taken";
    default:
      return "error " + std::to_string(static_cast<int>(error));
  }
}

std::string PathIn(const DocumentEngine& engine, const std::string& directory,
                   std::string_view name) {
  const char separator = engine.platform.traits.separator;
  std::string path = directory;
  if (!path.empty() && path.back() != separator) path.push_back(separator);
  path += name;
  return path;
}

// Writes a file of ours in one step: a new file under a temporary name, renamed over the old.
std::optional<std::string> WriteFile(DocumentEngine& engine, const std::string& directory,
                                     std::string_view name, std::string_view text) {
  Dos& dos = engine.platform.dos;
  const std::string path = PathIn(engine, directory, name);
  const std::string temporary = path + ".part";
  dos.Delete(temporary);  // one left by a run that was cut short
  const FileHandle handle = dos.Create(temporary, CreateKind::Published);
  if (handle == NoHandle) return "cannot write " + temporary + ": " + Reason(dos.lastError());
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const std::size_t written = dos.Write(handle, bytes);
  DosError error = dos.lastError();
  if (error == DosError::None && written != bytes.size()) error = DosError::DiskFull;
  if (!dos.Close(handle) && error == DosError::None) error = dos.lastError();
  if (error == DosError::None && !dos.Rename(temporary, path)) error = dos.lastError();
  if (error == DosError::None) return std::nullopt;
  dos.Delete(temporary);
  return "cannot write " + path + ": " + Reason(error);
}

std::string CString(const char* text, std::size_t size) {
  return {text, strnlen(text, size)};
}

IndexPage BuildIndex(Site& site, const HelpHeader& header) {
  DocumentEngine& engine = site.engine;
  IndexPage index;
  index.title = CString(header.title.data(), header.title.size());
  for (const auto& credit : header.credits) {
    std::string line = CString(credit.data(), credit.size());
    if (!TrailPart(line).empty()) index.credits.push_back(std::move(line));
  }
  LoadMenus(engine);
  const MenuTable& menus = engine.menus;
  if (menus.menuCount == 0) {
    // A guide without menus opens at its first record.
    IndexPage::Menu contents{"Contents", {}};
    const std::string text = index.title.empty() ? std::string("Contents") : index.title;
    contents.items.push_back({text, site.LinkTo(FirstRecordOffset, {TrailPart(text)})});
    index.menus.push_back(std::move(contents));
    return index;
  }
  for (int menu = 0; menu < menus.menuCount; ++menu) {
    const auto m = static_cast<std::size_t>(menu);
    IndexPage::Menu entry{CString(menus.menuTitles[m + 1].data(), MenuTitleSize), {}};
    LoadMenuItems(engine, menu);
    // The item texts are copied first: following a link reads other records.
    std::vector<std::string> texts;
    for (int item = 0; item <= menus.lastItem[m + 1]; ++item) {
      texts.push_back(
          CString(engine.menuItems.itemTexts[static_cast<std::size_t>(item)].data(), ItemTextSize));
    }
    for (std::size_t item = 0; item < texts.size(); ++item) {
      const std::uint32_t target = menus.itemTargets[m][item];
      entry.items.push_back(
          {texts[item], site.LinkTo(target, {TrailPart(entry.title), TrailPart(texts[item])})});
    }
    index.menus.push_back(std::move(entry));
  }
  return index;
}

EntryPage BuildPage(Site& site, const std::vector<std::string>& trail,
                    const EntryContent& content) {
  EntryPage page;
  page.title = JoinTrail(trail);
  page.longEntry = content.longEntry;
  page.lines = content.lines;
  for (std::size_t line = 0; line < content.lineTargets.size(); ++line) {
    const std::string part = TrailPart(PlainText(content.lines[line]));
    page.lineLinks.push_back(site.LinkTo(content.lineTargets[line], Extended(trail, part)));
  }
  for (const auto& [text, target] : content.related) {
    page.related.push_back({text, site.LinkTo(target, Extended(trail, TrailPart(text)))});
  }
  if (IsNeighbourLink(content.previous)) page.previous = site.LinkTo(content.previous, trail);
  if (IsNeighbourLink(content.next)) page.next = site.LinkTo(content.next, trail);
  return page;
}

std::optional<std::string> PrepareDirectory(DocumentEngine& engine, const std::string& directory) {
  Dos& dos = engine.platform.dos;
  if (!dos.MakeDirectory(directory) && dos.lastError() != DosError::FileExists) {
    return "cannot make the directory " + directory + ": " + Reason(dos.lastError());
  }
  if (!engine.platform.environment.IsDirectory(directory)) {
    return "not a directory: " + directory;
  }
  return std::nullopt;
}

std::optional<std::string> OpenGuide(DocumentEngine& engine, const std::string& guide) {
  HelpFile& file = engine.helpFile;
  if (guide.size() >= file.path.size()) {
    return "help file path too long (at most " + std::to_string(file.path.size() - 1) +
           " characters): " + guide;
  }
  file.path.fill('\0');
  std::memcpy(file.path.data(), guide.data(), guide.size());
  if (!OpenHelpFile(engine, false)) {
    return "cannot open " + guide + ": " + Reason(engine.platform.dos.lastError());
  }
  ReadBlock(engine, 0, RecognitionSize);
  const auto first =
      std::span<const std::uint8_t>(engine.readBuffer.bytes).first(engine.readBuffer.valid);
  if (!IsHelpFile(first)) {
    CloseHelpFile(engine);
    return "not a help file: " + guide;
  }
  return std::nullopt;
}

HelpHeader ReadHeader(DocumentEngine& engine) {
  ReadBlock(engine, 0, HelpHeaderSize);
  return ParseHelpHeader(
      std::span<const std::uint8_t>(engine.readBuffer.bytes).first(engine.readBuffer.valid));
}

std::optional<std::string> WritePages(Site& site, const std::string& directory,
                                      const HelpHeader& header) {
  DocumentEngine& engine = site.engine;
  const IndexPage index = BuildIndex(site, header);
  if (site.format == SiteFormat::Html) {
    if (auto error = WriteFile(engine, directory, StyleSheetName, StyleSheet(ColorDefaults)))
      return error;
  }
  if (auto error = WriteFile(engine, directory, IndexFileName(site.format),
                             RenderIndexPage(index, site.format)))
    return error;
  while (!site.queue.empty()) {
    const std::uint32_t offset = site.queue.front();
    site.queue.pop_front();
    const std::vector<std::string> trail = site.trails.at(offset);
    // LinkTo read the record's type; one that reads no further still gets its (empty) page.
    const EntryContent content = ReadEntryContent(engine, offset).value_or(EntryContent{});
    const EntryPage page = BuildPage(site, trail, content);
    if (auto error = WriteFile(engine, directory, PageFileName(offset, site.format),
                               RenderEntryPage(page, site.format)))
      return error;
  }
  return std::nullopt;
}

}  // namespace

std::optional<SiteFormat> ParseSiteFormat(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    c = LowerAscii(c);
  if (lower == "html") return SiteFormat::Html;
  if (lower == "md") return SiteFormat::Markdown;
  return std::nullopt;
}

ExportResult ExportGuide(DocumentEngine& engine, const ExportRequest& request) {
  ExportResult result;
  if (auto error = OpenGuide(engine, request.guide)) {
    result.error = *error;
    return result;
  }
  const HelpHeader header = ReadHeader(engine);
  if (auto error = PrepareDirectory(engine, request.directory)) {
    CloseHelpFile(engine);
    result.error = *error;
    return result;
  }
  Site site{engine, request.format, {}, {}, {}, 0};
  if (auto error = WritePages(site, request.directory, header)) result.error = *error;
  CloseHelpFile(engine);
  result.pages = site.trails.size();
  result.leftOut = site.leftOut;
  return result;
}

}  // namespace qx
