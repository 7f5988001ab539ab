// Arbitrary bytes as a help file, exported as HTML and as Markdown on the simulated disk. Every
// page must be whole: each "<" of the HTML one of its own tags closed by ">" (guide text never
// makes markup), and every link a name of the export's own making.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "platform/sim/sim_platform.h"
#include "tools/export_site.h"

namespace {

bool OwnName(std::string_view name) {
  if (name == "index.html" || name == "style.css") return true;
  if (name.size() < 7 || name.front() != 'e' || !name.ends_with(".html")) return false;
  for (const char c : name.substr(1, name.size() - 6)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void CheckHtml(const std::string& page) {
  std::size_t at = 0;
  while ((at = page.find('<', at)) != std::string::npos) {
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos || page.find('<', at + 1) < end) std::abort();
    const std::string_view tag(page.data() + at, end - at);
    if (const std::size_t href = tag.find("href=\""); href != std::string_view::npos) {
      const std::size_t start = href + 6;
      if (!OwnName(tag.substr(start, tag.find('"', start) - start))) std::abort();
    }
    at = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const qx::SiteFormat format : {qx::SiteFormat::Html, qx::SiteFormat::Markdown}) {
    qx::SimPlatform machine;
    qx::Engine engine(machine.platform());
    machine.disk.AddFile("C:\\FUZZ.NG", std::vector<std::uint8_t>(data, data + size));
    machine.environment.directories.push_back("C:\\OUT");
    const qx::ExportResult result = qx::ExportGuide(engine, {format, "C:\\FUZZ.NG", "C:\\OUT"});
    if (!result.ok() || format != qx::SiteFormat::Html) continue;
    qx::FindData found;
    for (bool more = engine.platform.dos.FindFirst("C:\\OUT\\*.HTML", found); more;
         more = engine.platform.dos.FindNext(found)) {
      const auto bytes = machine.disk.FileBytes(std::string("C:\\OUT\\") + found.name.data());
      CheckHtml(std::string(bytes.begin(), bytes.end()));
    }
  }
  return 0;
}
