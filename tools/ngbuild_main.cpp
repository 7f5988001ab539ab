// ngbuild SOURCE OUT.ng: compiles a help-file source into a help file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/guide_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ngbuild SOURCE OUT.ng\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ngbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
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
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.bytes.data()),
              static_cast<std::streamsize>(result.bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "ngbuild: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::fprintf(stderr, "ngbuild: cannot write %s\n", target.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
