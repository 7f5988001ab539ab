// ngbuild SOURCE OUT.ng: compiles a help-file source into a help file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/guide_source.h"

namespace {

constexpr const char* Usage = "Usage: ngbuild SOURCE OUT.ng\n";
constexpr const char* Help =
    "Compiles a guide source (UTF-8 text, see ngbuild(1)) into a help file for qx.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Errors name the source line (SOURCE:LINE: what is wrong). Exit status: 0 built,\n"
    "1 the source has an error or a file cannot be read or written, 2 a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
  // Stays empty when there are no arguments, so argv[1] is not read and the argc test below prints
  // the usage.
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--help") {
    std::fputs(Usage, stdout);
    std::fputs(Help, stdout);
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::puts("ngbuild (Quexa) 1.33");
    return 0;
  }
  // A source name starting with '-' is taken for a mistyped option; "./-name" gets around that.
  if (argc != 3 || first.starts_with('-')) {
    std::fputs(Usage, stderr);
    std::fputs("Try 'ngbuild --help'.\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ngbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  // An empty file sets the fail state of text, but str() still returns an empty string, which is
  // compiled like any other source.
  text << in.rdbuf();
  const auto result = qx::build::CompileGuideSource(text.str(), argv[1]);
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return 1;
  }
  // Written beside the target and renamed, so a failed build never leaves half a file.
  const std::string target = argv[2];
  const std::string temporary = target + ".tmp";
  {
    // The inner block closes the stream before the rename, so the file is complete and no longer
    // open by then.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.bytes.data()),
              static_cast<std::streamsize>(result.bytes.size()));
    // Flushing here brings out write errors, such as a full disk, while they can still be
    // reported; the destructor would swallow them.
    if (!out.flush()) {
      std::fprintf(stderr, "ngbuild: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  // On POSIX systems this replaces an existing target in one step.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::fprintf(stderr, "ngbuild: cannot write %s\n", target.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
