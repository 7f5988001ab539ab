// What the search benchmarks share: a generated guide of a given size, a word that is nowhere
// in it, and the floor of a search: a streaming read of the file with its bytes decoded (XOR),
// lower-cased and searched with memmem.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace qx::bench {

inline constexpr std::string_view Missing = "zzzmissing";

// The floor: every byte of the file read in order, decoded, lower-cased and searched.
inline double FloorSeconds(const std::filesystem::path& guide, std::size_t& found) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(guide.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> buffer((1 << 16) + Missing.size());
  std::array<char, 256> decode{};  // decoded and lower-cased in one look-up
  for (std::size_t b = 0; b < decode.size(); ++b)
    decode[b] = static_cast<char>(std::tolower(static_cast<int>(b ^ 0x1A)));
  std::size_t kept = 0;
  found = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data() + kept, buffer.size() - kept);
    if (got <= 0) break;
    const std::size_t end = kept + static_cast<std::size_t>(got);
    for (std::size_t i = kept; i < end; ++i)
      buffer[i] = decode[static_cast<unsigned char>(buffer[i])];
    if (::memmem(buffer.data(), end, Missing.data(), Missing.size()) != nullptr) ++found;
    kept = std::min(end, Missing.size() - 1);
    std::memmove(buffer.data(), buffer.data() + end - kept, kept);
  }
  ::close(fd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A guide of about the size: menus of eight items, each a list of up to 2000 lines, each line
// leading to a long entry of 50 lines of text (about 3 KB, so that the walk passes many lines).
// name: the guide's file name without ".ng" (default: guide and the size).
inline std::filesystem::path MakeGuide(const std::filesystem::path& directory,
                                       const std::string& ngbuild, int megabytes,
                                       std::string name = {}) {
  if (name.empty()) name = "guide" + std::to_string(megabytes);
  constexpr int LinesPerEntry = 50;
  constexpr int ListLines = 2000;
  constexpr int ItemsPerMenu = 8;
  const std::string sample = "entry 00000 line 000 with some words to search through again";
  const long entryBytes = LinesPerEntry * static_cast<long>(sample.size() + 1);
  const int entries = static_cast<int>((static_cast<long>(megabytes) << 20) / entryBytes) + 1;
  const int lists = (entries + ListLines - 1) / ListLines;
  const std::filesystem::path source = directory / (name + ".ngs");
  const std::filesystem::path guide = directory / (name + ".ng");
  {
    std::ofstream out(source);
    out << "title Search bench\n";
    for (int list = 0; list < lists; ++list) {
      if (list % ItemsPerMenu == 0) out << "menu Part" << list / ItemsPerMenu << "\n";
      out << "item l" << list << " List " << list << "\n";
    }
    for (int list = 0; list < lists; ++list) {
      out << "short l" << list << "\n";
      for (int e = list * ListLines; e < std::min(entries, (list + 1) * ListLines); ++e)
        out << "line e" << e << " Entry " << e << "\n";
    }
    for (int e = 0; e < entries; ++e) {
      out << "long e" << e << "\n";
      for (int line = 0; line < LinesPerEntry; ++line)
        out << "|entry " << e << " line " << line << " with some words to search through again\n";
    }
  }
  const std::string command = ngbuild + " " + source.string() + " " + guide.string();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "ngbuild failed\n");
    std::exit(1);
  }
  std::filesystem::remove(source);
  return guide;
}

}  // namespace qx::bench
