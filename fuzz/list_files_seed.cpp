// Writes seeds for the list-file target: QX.HF and QX.INI as the engine writes them on the
// target's own machine (a list it loads, not one it throws away and builds again).
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/list_files_setup.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_list_files_seed DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  for (const bool sorted : {true, false}) {
    qx::fuzz::ListMachine m({}, {});
    m.engine.settings.sortFileList = sorted;
    qx::OpenOrBuildFileList(m.engine, true);
    qx::CloseFileList(m.engine);
    qx::SaveSettings(m.engine);
    const std::string name = sorted ? "sorted" : "unsorted";
    if (!WriteFile(directory + "/" + name + ".hf", m.machine.disk.FileBytes("C:\\QX\\QX.HF")) ||
        !WriteFile(directory + "/" + name + ".ini", m.machine.disk.FileBytes("C:\\QX\\QX.INI"))) {
      std::fprintf(stderr, "fuzz_list_files_seed: cannot write into %s\n", directory.c_str());
      return 1;
    }
  }
  return 0;
}
