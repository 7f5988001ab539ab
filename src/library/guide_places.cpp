/*
 * Stores where reading stopped in each guide as lines of text, newest first, behind a fixed header
 * line. A line is a run of space-separated numbers, then the path and the text parts set apart by
 * tabs; FormatRecord and ParseRecord must keep the same order, because the numbers carry no
 * labels. Writable is applied in both directions, so what is stored and what is accepted follow
 * one rule. RememberPlace reads the whole file, puts one record in front and replaces the file,
 * while RecallPlace reads it and compares the stored stamp with the guide's present one. No list
 * stays in memory between calls.
 */
#include "library/guide_places.h"

#include <algorithm>
#include <charconv>

#include "dialog_engine.h"
#include "platform/cp437.h"
#include "screen/settings.h"

namespace qx {
namespace {

// The line end is part of what ParsePlaces compares, so a first line such as "QXPLACES 10" does
// not pass for this one.
constexpr std::string_view Header = "QXPLACES 1\n";
constexpr char FieldSeparator = '\t';
constexpr std::uint16_t MaxMenuSlot = 10;
constexpr std::uint16_t MaxItemIndex = 7;
// Lines of an entry are counted in 16 bits; a longer number is no line.
constexpr std::uint32_t MaxLineNumber = 0xFFFF;

// Text that --history may print as it is: well-formed UTF-8 without control codes (C0, DEL,
// C1), so that no byte of the file can reach a terminal as a control sequence. Tabs and line
// ends are control codes, so the fields cannot run into each other either.
bool IsPlainText(std::string_view text) {
  while (!text.empty()) {
    std::size_t used = 0;
    const char32_t c = DecodeUtf8(text, used);
    // U+FFFD is refused even where the text really contains that character.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD) return false;
    text.remove_prefix(used);
  }
  return true;
}

void AppendNumber(std::string& out, std::uint32_t value) {
  out += std::to_string(value);
  out += ' ';
}

std::string FormatRecord(const GuidePlace& place) {
  std::string line;
  AppendNumber(line, place.stamp.size);
  AppendNumber(line, place.stamp.modified.date);
  AppendNumber(line, place.stamp.modified.time);
  AppendNumber(line, place.codePage);
  AppendNumber(line, place.menu);
  AppendNumber(line, place.item);
  AppendNumber(line, place.entryOffset);
  AppendNumber(line, place.topLine);
  AppendNumber(line, place.line);
  AppendNumber(line, static_cast<std::uint32_t>(place.steps.size()));
  for (const std::uint16_t step : place.steps)
    AppendNumber(line, step);
  // AppendNumber left a space after the last number; turning it into the tab ends the number field
  // without a stray blank. With steps 14 and 3 the field ends in "2 14 3", the 2 being the count
  // that ParseRecord reads first.
  line.back() = FieldSeparator;
  line += place.path;
  for (const std::string& part : place.parts) {
    line += FieldSeparator;
    line += part;
  }
  line += '\n';
  return line;
}

// Only what can be read back in whole is written.
bool Writable(const GuidePlace& place) {
  if (place.path.empty() || !IsPlainText(place.path)) return false;
  // There may be two more parts than steps, for the menu title and the item that come before the
  // lines: 34 at most.
  if (place.steps.size() > MaxPlaceSteps || place.parts.size() > MaxPlaceSteps + 2) return false;
  return std::all_of(place.parts.begin(), place.parts.end(),
                     [](const std::string& part) { return IsPlainText(part); });
}

// Reads the numbers of a record one by one, each only digits and within its bound.
struct NumberReader {
  std::string_view text;
  bool failed = false;

  // A failure sticks: later calls return 0 without reading, so ParseRecord can take a whole series
  // of numbers and test failed once at the end. Two spaces in a row give an empty number, which
  // fails too.
  std::uint32_t Next(std::uint32_t highest) {
    if (failed) return 0;
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view digits = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    std::uint32_t value = 0;
    const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Stopping early counts as failure, so "12x" is not read as 12; a number too large for 32 bits
    // comes back as an error from from_chars.
    if (digits.empty() || error != std::errc{} || rest != digits.data() + digits.size() ||
        value > highest) {
      failed = true;
      return 0;
    }
    return value;
  }
};

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  // The numbers, the path and the parts: more fields than a record holds are damage.
  while (fields.size() <= MaxPlaceSteps + 4) {
    const std::size_t end = line.find(FieldSeparator);
    fields.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return fields;
    line.remove_prefix(end + 1);
  }
  return {};
}

std::optional<GuidePlace> ParseRecord(std::string_view line) {
  const std::vector<std::string_view> fields = SplitFields(line);
  if (fields.size() < 2 || fields[1].empty()) return std::nullopt;
  GuidePlace place;
  NumberReader numbers{fields[0]};
  place.stamp.size = numbers.Next(UINT32_MAX);
  place.stamp.modified.date = static_cast<std::uint16_t>(numbers.Next(0xFFFF));
  place.stamp.modified.time = static_cast<std::uint16_t>(numbers.Next(0xFFFF));
  place.codePage = static_cast<std::uint16_t>(numbers.Next(0xFFFF));
  place.menu = static_cast<std::uint8_t>(numbers.Next(MaxMenuSlot));
  place.item = static_cast<std::uint8_t>(numbers.Next(MaxItemIndex));
  place.entryOffset = numbers.Next(UINT32_MAX);
  place.topLine = static_cast<std::uint16_t>(numbers.Next(MaxLineNumber));
  place.line = static_cast<std::uint16_t>(numbers.Next(MaxLineNumber));
  // The count is bounded before the loop uses it, so a damaged one cannot ask for more than
  // MaxPlaceSteps steps.
  const std::uint32_t count = numbers.Next(MaxPlaceSteps);
  for (std::uint32_t i = 0; i < count && !numbers.failed; ++i)
    place.steps.push_back(static_cast<std::uint16_t>(numbers.Next(MaxLineNumber)));
  // Numbers left over mean that the count and the steps disagree, and then none of the record can
  // be relied on.
  if (numbers.failed || !numbers.text.empty()) return std::nullopt;
  place.path = std::string(fields[1]);
  for (std::size_t i = 2; i < fields.size(); ++i)
    place.parts.emplace_back(fields[i]);
  if (!Writable(place)) return std::nullopt;
  return place;
}

std::string PlacesPath(const DialogEngine& engine, std::string_view name) {
  return SettingsPath(engine, name);
}

std::vector<std::uint8_t> ReadPlacesFile(DialogEngine& engine) {
  Dos& dos = engine.platform.dos;
  // The engine's own file, never read through a link.
  const FileHandle handle =
      dos.Open(PlacesPath(engine, PlacesFileName), open_mode::ReadOnly | open_mode::Private);
  if (handle == NoHandle) return {};
  std::vector<std::uint8_t> bytes(MaxPlacesFileSize);
  std::size_t have = 0;
  // One read may return fewer bytes than asked for, so reading goes on until nothing comes or the
  // buffer is full. After an error the bytes read so far are kept; ParsePlaces takes whole lines
  // from them.
  while (have < bytes.size()) {
    const std::size_t got = dos.Read(handle, std::span(bytes).subspan(have));
    if (got == 0 || dos.lastError() != DosError::None) break;
    have += got;
  }
  dos.Close(handle);
  bytes.resize(have);
  return bytes;
}

// Replaces QX.PLC in one step, as QX.INI is replaced: a new private file, then the rename.
DosError WritePlacesFile(DialogEngine& engine, std::string_view text) {
  Dos& dos = engine.platform.dos;
  const std::string temporary = PlacesPath(engine, PlacesBuildName);
  // A build file left by an interrupted write is removed first. The result is ignored, as there is
  // normally nothing to delete.
  dos.Delete(temporary);
  const FileHandle handle = dos.Create(temporary, CreateKind::Private);
  if (handle == NoHandle) return dos.lastError();
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const std::size_t written = dos.Write(handle, bytes);
  DosError error = dos.lastError();
  // A short write may come without an error code; it is reported as a full disk so that the
  // incomplete file is not renamed.
  if (error == DosError::None && written != bytes.size()) error = DosError::DiskFull;
  // Closing can fail as well, but an earlier error is the one worth reporting and is not
  // overwritten.
  if (!dos.Close(handle) && error == DosError::None) error = dos.lastError();
  if (error == DosError::None && !dos.Rename(temporary, PlacesPath(engine, PlacesFileName))) {
    error = dos.lastError();
  }
  if (error != DosError::None) dos.Delete(temporary);
  return error;
}

}  // namespace

std::string FormatPlaces(std::span<const GuidePlace> places) {
  std::string text(Header);
  std::size_t count = 0;
  for (const GuidePlace& place : places) {
    if (count == MaxRememberedGuides) break;
    // Records skipped here or for their length do not count towards the limit, so later ones can
    // take their places.
    if (!Writable(place)) continue;
    const std::string line = FormatRecord(place);
    // The length includes the line end, which ParsePlaces leaves out of its own test, so a line
    // written here is within the reader's bound.
    if (line.size() > MaxPlaceLine) continue;
    text += line;
    ++count;
  }
  return text;
}

std::vector<GuidePlace> ParsePlaces(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                              std::min(bytes.size(), MaxPlacesFileSize));
  std::vector<GuidePlace> places;
  if (!text.starts_with(Header)) return places;
  std::size_t at = Header.size();
  while (at < text.size() && places.size() < MaxRememberedGuides) {
    const std::size_t end = text.find('\n', at);
    // A record cut short by the end of the file is no record.
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(at, end - at);
    // The position moves on before the line is judged, so that a skipped record cannot hold up the
    // loop.
    at = end + 1;
    if (line.size() > MaxPlaceLine) continue;
    std::optional<GuidePlace> place = ParseRecord(line);
    if (!place) continue;
    // A guide has one record: the first, the newest.
    const bool known = std::any_of(places.begin(), places.end(),
                                   [&](const GuidePlace& p) { return p.path == place->path; });
    if (!known) places.push_back(std::move(*place));
  }
  return places;
}

std::optional<GuideStamp> ReadGuideStamp(DialogEngine& engine, std::string_view path) {
  Dos& dos = engine.platform.dos;
  const FileHandle handle = dos.Open(path, open_mode::ReadOnlyDenyWrite);
  if (handle == NoHandle) return std::nullopt;
  GuideStamp stamp;
  stamp.modified = dos.FileDateTime(handle);
  // lastError speaks for the latest call, so it is read after each step and gathered in sound; the
  // handle is closed before the result is decided.
  bool sound = dos.lastError() == DosError::None;
  stamp.size = dos.Seek(handle, 0, SeekOrigin::End);
  sound = sound && dos.lastError() == DosError::None;
  dos.Close(handle);
  if (!sound) return std::nullopt;
  return stamp;
}

std::vector<GuidePlace> LoadPlaces(DialogEngine& engine) {
  return ParsePlaces(ReadPlacesFile(engine));
}

std::optional<GuidePlace> RecallPlace(DialogEngine& engine, std::string_view path) {
  std::vector<GuidePlace> places = LoadPlaces(engine);
  const auto found = std::find_if(places.begin(), places.end(),
                                  [&](const GuidePlace& place) { return place.path == path; });
  // No record at all gives nullopt, which callers can tell from a record whose walk was cleared
  // below.
  if (found == places.end()) return std::nullopt;
  GuidePlace place = std::move(*found);
  const std::optional<GuideStamp> stamp = ReadGuideStamp(engine, path);
  if (!stamp || *stamp != place.stamp) {
    // The file changed: its place may name other entries now.
    place.menu = 0;
    place.item = 0;
    place.steps.clear();
    place.parts.clear();
    place.entryOffset = 0;
    place.topLine = 0;
    place.line = 0;
    // With the present stamp in it, the record matches the file again if it is handed back to
    // RememberPlace. A guide that could not be read keeps its old stamp.
    if (stamp) place.stamp = *stamp;
  }
  return place;
}

DosError RememberPlace(DialogEngine& engine, const GuidePlace& place) {
  // Tested before the file is touched, so a record that cannot be stored leaves the old one in
  // place.
  if (!Writable(place)) return DosError::InvalidFunction;
  std::vector<GuidePlace> places = LoadPlaces(engine);
  std::erase_if(places, [&](const GuidePlace& old) { return old.path == place.path; });
  places.insert(places.begin(), place);
  // With 100 guides stored, a new path makes 101 and the last, the oldest, drops off; a known path
  // was erased first, so the number stays at 100.
  if (places.size() > MaxRememberedGuides) places.resize(MaxRememberedGuides);
  return WritePlacesFile(engine, FormatPlaces(places));
}

}  // namespace qx
