/*
 * Exports a guide as a set of linked pages in two walks over the same file. The first collects the
 * offsets of the entries that get a page and the menus for the index; the second renders and
 * writes the pages. Two are needed because a link may lead to an entry the walk reaches later, and
 * whether it becomes a link or plain text depends on the finished plan. The directory is made
 * after the first walk has opened the guide, so a guide that cannot be opened leaves none behind.
 * Errors travel as optional strings, where nullopt means success.
 */
#include "tools/export_site.h"

#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "document/document_engine.h"
#include "document/help_format.h"
#include "platform/ascii.h"
#include "tools/guide_walk.h"

namespace qx {
namespace {

// The first walk's findings: the entries that get a page, and the menus for the index.
struct SitePlan {
  // Offsets of the entries with a page. LinkTo and the second walk both ask this set, so links and
  // files agree.
  std::unordered_set<std::uint32_t> pages;
  std::size_t leftOut = 0;
  struct Menu {
    std::string title;               // UTF-8
    std::vector<std::string> items;  // guide bytes
    // Runs parallel to items: BuildIndex takes targets[i] for items[i], so there must be at least
    // as many.
    std::vector<std::uint32_t> targets;
  };
  std::vector<Menu> menus;
  std::optional<std::uint32_t> first;  // a guide without menus: the entry it opens at
};

// The page of an entry, or none when the walk did not reach it (the file holds no entry
// there) or it is past the limit: such a link is written as text.
std::optional<std::string> LinkTo(const SitePlan& plan, SiteFormat format, std::uint32_t offset) {
  if (plan.pages.count(offset) == 0) return std::nullopt;
  return PageFileName(offset, format);
}

std::string JoinPlace(std::span<const std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += " > ";
    joined += part;
  }
  return joined;
}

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
  // With / as the separator, "site" gets one, "site/" does not get a second, and an empty
  // directory leaves the bare name.
  if (!path.empty() && path.back() != separator) path.push_back(separator);
  path += name;
  return path;
}

// Writes a file of ours in one step: a new file under a temporary name, renamed over the old.
std::optional<std::string> WriteFile(DocumentEngine& engine, const std::string& directory,
                                     std::string_view name, std::string_view text) {
  Dos& dos = engine.platform.dos;
  const std::string path = PathIn(engine, directory, name);
  // The temporary file lies beside the final one, so the rename stays within the directory; until
  // then an old file of that name is untouched.
  const std::string temporary = path + ".part";
  dos.Delete(temporary);  // one left by a run that was cut short
  const FileHandle handle = dos.Create(temporary, CreateKind::Published);
  if (handle == NoHandle) return "cannot write " + temporary + ": " + Reason(dos.lastError());
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const std::size_t written = dos.Write(handle, bytes);
  DosError error = dos.lastError();
  // A short count without an error is taken as a full disk: 900 bytes written of 1000 must not be
  // renamed into place.
  if (error == DosError::None && written != bytes.size()) error = DosError::DiskFull;
  // Close comes first in the test so that the handle is closed after a failed write too; its own
  // error counts if there was none before.
  if (!dos.Close(handle) && error == DosError::None) error = dos.lastError();
  if (error == DosError::None && !dos.Rename(temporary, path)) error = dos.lastError();
  if (error == DosError::None) return std::nullopt;
  dos.Delete(temporary);
  return "cannot write " + path + ": " + Reason(error);
}

std::optional<std::string> PrepareDirectory(DocumentEngine& engine, const std::string& directory) {
  Dos& dos = engine.platform.dos;
  if (!dos.MakeDirectory(directory) && dos.lastError() != DosError::FileExists) {
    return "cannot make the directory " + directory + ": " + Reason(dos.lastError());
  }
  // FileExists above may also mean a plain file of that name, which this test turns away.
  if (!engine.platform.environment.IsDirectory(directory)) {
    return "not a directory: " + directory;
  }
  return std::nullopt;
}

// The file's plain header: its title and credits (the walk has made sure it is a guide).
HelpHeader ReadHeader(DocumentEngine& engine, const std::string& guide) {
  Dos& dos = engine.platform.dos;
  std::array<std::uint8_t, HelpHeaderSize> bytes{};
  std::size_t got = 0;
  const FileHandle handle = dos.Open(guide, open_mode::ReadOnlyDenyWrite);
  // When the guide cannot be opened, got stays 0 and the parser is given an empty span; after a
  // short read it sees just the bytes that came.
  if (dos.lastError() == DosError::None) {
    got = dos.Read(handle, bytes);
    dos.Close(handle);
  }
  return ParseHelpHeader(std::span<const std::uint8_t>(bytes).first(got));
}

std::string CString(const char* text, std::size_t size) {
  // A field filled to its end has no NUL, so strnlen stops at the field's size.
  return {text, strnlen(text, size)};
}

IndexPage BuildIndex(const SitePlan& plan, SiteFormat format, const HelpHeader& header,
                     CodePage page) {
  IndexPage index;
  index.title = GuideText(CString(header.title.data(), header.title.size()), page);
  for (const auto& credit : header.credits) {
    std::string line = GuideText(CString(credit.data(), credit.size()), page);
    if (line.find_first_not_of(' ') != std::string::npos) index.credits.push_back(line);
  }
  for (const SitePlan::Menu& menu : plan.menus) {
    // The title is UTF-8 already, while the items are guide bytes and still have to go through
    // GuideText.
    IndexPage::Menu entry{menu.title, {}};
    for (std::size_t item = 0; item < menu.items.size(); ++item) {
      entry.items.push_back(
          {GuideText(menu.items[item], page), LinkTo(plan, format, menu.targets[item])});
    }
    index.menus.push_back(std::move(entry));
  }
  if (plan.first) {
    // A guide without menus opens at its first record.
    const std::string text = index.title.empty() ? std::string("Contents") : index.title;
    index.menus.push_back({"Contents", {{text, LinkTo(plan, format, *plan.first)}}});
  }
  return index;
}

EntryPage BuildPage(const SitePlan& plan, SiteFormat format, const WalkedEntry& entry,
                    const std::string& guideTitle, CodePage codePage) {
  EntryPage page;
  // The lines below are copied as guide bytes, so the code page goes with them; the related texts
  // are converted here.
  page.codePage = codePage;
  page.title = entry.parts.empty() ? guideTitle : JoinPlace(entry.parts);
  page.longEntry = entry.kind == EntryKind::Long;
  for (const std::string_view line : entry.lines)
    page.lines.emplace_back(line.begin(), line.end());
  for (const std::uint32_t target : entry.targets)
    page.lineLinks.push_back(LinkTo(plan, format, target));
  for (const RelatedLink& link : entry.related)
    page.related.push_back({GuideText(link.text, codePage), LinkTo(plan, format, link.target)});
  return page;
}

// The first walk: which entries the guide holds, and its menus.
WalkReport PlanSite(DocumentEngine& engine, const std::string& guide, SitePlan& plan) {
  return WalkGuide(engine, guide, [&](const WalkedEntry& entry) {
    if (entry.kind == EntryKind::Menu) {
      SitePlan::Menu menu;
      menu.title = entry.parts.empty() ? std::string{} : entry.parts.front();
      // The items are copied into strings of their own because the plan is read after the walk has
      // moved on.
      for (const std::string_view item : entry.lines)
        menu.items.emplace_back(item);
      menu.targets.assign(entry.targets.begin(), entry.targets.end());
      plan.menus.push_back(std::move(menu));
      return true;
    }
    if (entry.parts.empty()) plan.first = entry.offset;
    // The limit is tested before the insert: with 100000 pages in the set the next entry is
    // counted in leftOut instead, and links to it become text.
    if (plan.pages.size() < MaxExportPages) {
      plan.pages.insert(entry.offset);
    } else {
      ++plan.leftOut;
    }
    return true;
  });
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
  SitePlan plan;
  const WalkReport planned = PlanSite(engine, request.guide, plan);
  if (!planned.opened) {
    result.error = request.guide + " " + planned.message;
    return result;
  }
  if (auto error = PrepareDirectory(engine, request.directory)) {
    result.error = *error;
    return result;
  }
  const IndexPage index =
      BuildIndex(plan, request.format, ReadHeader(engine, request.guide), engine.settings.codePage);
  std::optional<std::string> error;
  if (request.format == SiteFormat::Html) {
    error = WriteFile(engine, request.directory, StyleSheetName, StyleSheet(ColorDefaults));
  }
  // The style sheet goes out for HTML alone; a failure there keeps the index and the pages from
  // being written.
  if (!error) {
    error = WriteFile(engine, request.directory, IndexFileName(request.format),
                      RenderIndexPage(index, request.format));
  }
  // The second walk writes the pages, each entry once, as the walk hands it over.
  if (!error) {
    WalkGuide(engine, request.guide, [&](const WalkedEntry& entry) {
      // Returning true skips the entry and lets the walk go on; the return below gives false at
      // the first failed write, to end it. Pages written by then stay on disk and in the count.
      if (entry.kind == EntryKind::Menu || plan.pages.count(entry.offset) == 0) return true;
      const EntryPage page =
          BuildPage(plan, request.format, entry, index.title, engine.settings.codePage);
      error = WriteFile(engine, request.directory, PageFileName(entry.offset, request.format),
                        RenderEntryPage(page, request.format));
      if (!error) ++result.pages;
      return !error;
    });
  }
  if (error) result.error = *error;
  result.leftOut = plan.leftOut;
  return result;
}

}  // namespace qx
