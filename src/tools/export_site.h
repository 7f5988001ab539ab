// qx --export html|md GUIDE DIR: a guide as a static site or a Markdown tree. The index page
// holds the menus and credits; every entry a link can reach gets one page, named by its offset,
// however many links lead to it; a link to an entry the file does not hold is plain text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/site_writer.h"

namespace qx {

struct DocumentEngine;

struct ExportRequest {
  SiteFormat format = SiteFormat::Html;
  std::string guide;
  std::string directory;
};

struct ExportResult {
  std::string error;  // empty on success
  std::size_t pages = 0;
  std::size_t leftOut = 0;  // entries past MaxExportPages, whose links became text
  bool ok() const { return error.empty(); }
};

// More entries than this are not written: a file of links to everywhere ends somewhere.
inline constexpr std::size_t MaxExportPages = 100000;

// "html" or "md", in either case.
std::optional<SiteFormat> ParseSiteFormat(std::string_view name);

// Reads request.guide with the engine's reader (as its help file) and writes the pages into
// request.directory, made when missing (its parent must exist). Each file is written under a
// temporary name and then renamed over the old one.
// The guide's text is read in the code page of the engine's settings.
ExportResult ExportGuide(DocumentEngine& engine, const ExportRequest& request);

}  // namespace qx
