// Arbitrary bytes as a help file and a place: every place the walk of --find names in the file
// (up to a bound) is resolved again, and so is the text after the file's last newline, read
// as a place, on the file as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "document/reader.h"
#include "engine.h"
#include "platform/sim/sim_platform.h"
#include "tools/guide_walk.h"
#include "tools/place.h"

namespace {

constexpr std::size_t MaxPlaces = 64;
constexpr const char* Path = "C:\\FUZZ.NG";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qx::SimPlatform machine;
  qx::Engine engine(machine.platform());
  machine.disk.AddFile(Path, std::vector<std::uint8_t>(data, data + size));
  std::vector<std::string> places;
  qx::WalkGuide(engine, Path, [&](const qx::WalkedEntry& entry) {
    places.push_back(qx::FormatPlace(entry.parts, static_cast<int>(entry.lines.size())));
    return places.size() < MaxPlaces;
  });
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = bytes.rfind('\n');
  const std::string_view tail =
      newline == std::string_view::npos ? bytes : bytes.substr(newline + 1);
  places.emplace_back(tail.substr(0, 512));
  (void)qx::ParsePlace(places.back());
  std::snprintf(engine.helpFile.path.data(), engine.helpFile.path.size(), "%s", Path);
  if (!qx::OpenHelpFile(engine, false)) return 0;
  qx::LoadMenus(engine);
  for (const std::string& place : places)
    (void)qx::ResolvePlaceText(engine, place);
  qx::CloseHelpFile(engine);
  return 0;
}
