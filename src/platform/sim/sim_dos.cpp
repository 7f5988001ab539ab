/*
 * Keeps a small disk in memory: a set of directory names ending in a backslash, a map from full
 * path to file, and a table of handles. Paths go through Normalise first, so that lookups in these
 * containers can compare plain strings. Open and Create check a path and claim a handle; Read,
 * Write and Seek then find the file again by the name the handle holds and move that handle's own
 * position. Delete and Rename refuse files that are open, which keeps those names valid. Searches
 * walk the files by creation number, and diskFree follows what writes, truncations and deletions
 * do to the file sizes.
 */
#include "platform/sim/sim_dos.h"

#include <algorithm>
#include <cstring>

namespace qx {
namespace {

// Open turns away access values above ReadWrite before it asks this, so what is not ReadOnly here
// can write.
bool HasWriteAccess(std::uint8_t access) {
  return access != open_mode::ReadOnly;
}

}  // namespace

// The root must exist from the start, or Open and Create would find no parent directory for a path
// such as "C:\A.TXT". The standard handles are in use from the start too, so Find accepts them
// without an Open.
SimDos::SimDos() {
  directories_.insert("C:\\");
  for (int h = 0; h < StandardHandles; ++h) {
    auto& slot = handles_[static_cast<std::size_t>(h)];
    slot.used = true;
    slot.device = true;
    slot.path = "CON";
    slot.access = open_mode::ReadWrite;
  }
}

// Gives the one spelling under which files_ and directories_ are searched: "docs/a.txt" becomes
// "C:\DOCS\A.TXT". Only the letters a to z are folded; other bytes stay as they are.
std::string SimDos::Normalise(std::string_view path) const {
  std::string out;
  for (const char c : path) {
    if (c == '/') {
      out.push_back('\\');
    } else if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
    } else {
      out.push_back(c);
    }
  }
  // A path without a drive is taken from the root of C:, the simulation's only drive.
  if (out.size() < 2 || out[1] != ':') {
    // A leading backslash goes first, so that "\X" becomes "C:\X" and not "C:\\X".
    if (!out.empty() && out[0] == '\\') out.erase(0, 1);
    out.insert(0, "C:\\");
  }
  return out;
}

// The backslash stays on, because directories_ holds its names that way: "C:\DOCS\A.TXT" gives
// "C:\DOCS\".
std::string SimDos::Parent(const std::string& path) {
  const auto slash = path.find_last_of('\\');
  if (slash == std::string::npos) return "C:\\";
  return path.substr(0, slash + 1);
}

std::string SimDos::BaseName(const std::string& path) {
  const auto slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A device is named by its name alone, in any case; a path that ends in one names a file.
std::string SimDos::DeviceOf(std::string_view path) {
  std::string name;
  for (const char c : path)
    name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return name;
}

// Compares exactly, so the name must already be in upper case, as DeviceOf returns it.
bool SimDos::IsDeviceName(std::string_view name) {
  static constexpr std::array<std::string_view, 9> Devices = {
      "PRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "NUL", "CON"};
  return std::find(Devices.begin(), Devices.end(), name) != Devices.end();
}

void SimDos::AddDirectory(std::string_view path) {
  std::string dir = Normalise(path);
  // "C:\A\B" gets its closing backslash here, and the loop then adds "C:\", "C:\A\" and "C:\A\B\".
  if (dir.back() != '\\') dir.push_back('\\');
  // Every ancestor exists too.
  for (std::size_t at = dir.find('\\'); at != std::string::npos; at = dir.find('\\', at + 1)) {
    directories_.insert(dir.substr(0, at + 1));
  }
}

// Creates missing directories, unlike Create, and does not charge the bytes to diskFree. Adding a
// path again replaces its bytes and stamp and gives it a new creation number, which moves it to
// the end of the search order; its read-only flag stays.
void SimDos::AddFile(std::string_view path, std::vector<std::uint8_t> bytes, DosDateTime stamp) {
  const std::string name = Normalise(path);
  AddDirectory(Parent(name));
  auto& file = files_[name];
  file.bytes = std::move(bytes);
  file.stamp = stamp;
  file.created = nextCreated_++;
}

void SimDos::SetReadOnly(std::string_view path, bool readOnly) {
  auto it = files_.find(Normalise(path));
  if (it != files_.end()) it->second.readOnly = readOnly;
}

bool SimDos::Exists(std::string_view path) const {
  return files_.count(Normalise(path)) != 0;
}

// A missing file and an empty one both give an empty vector; Exists tells them apart.
std::vector<std::uint8_t> SimDos::FileBytes(std::string_view path) const {
  auto it = files_.find(Normalise(path));
  return it == files_.end() ? std::vector<std::uint8_t>{} : it->second.bytes;
}

// The name is looked up as given, without folding, so it must be in the upper case that DeviceOf
// produces.
std::vector<std::uint8_t> SimDos::DeviceOutput(std::string_view device) const {
  auto it = devices_.find(std::string(device));
  return it == devices_.end() ? std::vector<std::uint8_t>{} : it->second;
}

int SimDos::OpenHandleCount() const {
  return static_cast<int>(std::count_if(handles_.begin() + StandardHandles, handles_.end(),
                                        [](const Handle& h) { return h.used; }));
}

// Checks the wanted access and sharing against each open handle on the same file. Denial works
// both ways: a new opener is refused by what an older handle denies, and is also refused when it
// wants to deny what an older handle already does. So a DenyWrite open fails while a writer is
// open, and a writer fails while a DenyWrite handle is open.
DosError SimDos::SharingConflict(const std::string& path, std::uint8_t access,
                                 std::uint8_t sharing) const {
  for (const auto& other : handles_) {
    if (!other.used || other.device || other.path != path) continue;
    const bool otherDeniesAll = other.sharing == open_mode::DenyAll;
    const bool otherDeniesWrite = other.sharing == open_mode::DenyWrite;
    if (otherDeniesAll || sharing == open_mode::DenyAll) return DosError::SharingViolation;
    if (otherDeniesWrite && HasWriteAccess(access)) return DosError::SharingViolation;
    if (sharing == open_mode::DenyWrite && HasWriteAccess(other.access)) {
      return DosError::SharingViolation;
    }
  }
  return DosError::None;
}

// Takes the lowest free slot from 5 to 19, so at most 15 handles are open beside the standard
// ones. The used flag is set here, since callers leave it out.
DosResult<FileHandle> SimDos::AllocateHandle(Handle handle) {
  for (int h = StandardHandles; h < HandleCount; ++h) {
    auto& slot = handles_[static_cast<std::size_t>(h)];
    if (slot.used) continue;
    slot = std::move(handle);
    slot.used = true;
    return {static_cast<FileHandle>(h)};
  }
  return {NoHandle, DosError::TooManyOpenFiles};
}

SimDos::Handle* SimDos::Find(FileHandle handle) {
  if (handle < 0 || handle >= HandleCount) return nullptr;
  auto& slot = handles_[static_cast<std::size_t>(handle)];
  return slot.used ? &slot : nullptr;
}

// The mode byte carries the access and, shifted up, the sharing. The order of the checks decides
// which error is reported when several apply: a missing directory comes before a missing file, and
// read-only before a sharing conflict.
DosResult<FileHandle> SimDos::Open(std::string_view path, std::uint8_t mode) {
  const std::uint8_t access = mode & open_mode::AccessMask;
  const std::uint8_t sharing = (mode >> open_mode::SharingShift) & open_mode::SharingMask;
  if (access > open_mode::ReadWrite) return {NoHandle, DosError::InvalidAccessCode};
  const std::string name = Normalise(path);
  // The path is tested as it was given, because Normalise would turn "prn" into "C:\PRN", which is
  // no device name. Devices skip the directory and sharing checks.
  if (IsDeviceName(DeviceOf(path))) {
    return AllocateHandle({.path = DeviceOf(path), .device = true, .access = access});
  }
  if (directories_.count(Parent(name)) == 0) return {NoHandle, DosError::PathNotFound};
  auto it = files_.find(name);
  if (it == files_.end()) return {NoHandle, DosError::FileNotFound};
  if (it->second.readOnly && HasWriteAccess(access)) return {NoHandle, DosError::AccessDenied};
  if (const auto conflict = SharingConflict(name, access, sharing); conflict != DosError::None) {
    return {NoHandle, conflict};
  }
  return AllocateHandle({.path = name, .access = access, .sharing = sharing});
}

// Makes a new file or empties an existing one. An emptied file keeps its creation number, and so
// its place in searches.
DosResult<FileHandle> SimDos::Create(std::string_view path, CreateKind /*kind*/) {
  const std::string name = Normalise(path);
  if (IsDeviceName(DeviceOf(path))) {
    return AllocateHandle({.path = DeviceOf(path), .device = true, .access = open_mode::ReadWrite});
  }
  if (directories_.count(Parent(name)) == 0) return {NoHandle, DosError::PathNotFound};
  auto it = files_.find(name);
  if (it != files_.end()) {
    if (it->second.readOnly) return {NoHandle, DosError::AccessDenied};
    if (SharingConflict(name, open_mode::ReadWrite, 0) != DosError::None) {
      return {NoHandle, DosError::SharingViolation};
    }
    // The old size must be given back before the bytes are cleared, while it is still known.
    diskFree += it->second.bytes.size();
    it->second.bytes.clear();
    it->second.stamp = now;
  } else {
    File created;
    created.stamp = now;
    created.created = nextCreated_++;
    files_[name] = std::move(created);
  }
  return AllocateHandle({.path = name, .access = open_mode::ReadWrite});
}

DosResult<std::size_t> SimDos::Read(FileHandle handle, std::span<std::uint8_t> into) {
  // Counted before the handle is checked, so that failed reads count too.
  ++readCalls;
  Handle* h = Find(handle);
  if (h == nullptr) return {0, DosError::InvalidHandle};
  if (h->access == open_mode::WriteOnly) return {0, DosError::AccessDenied};
  if (h->device) return {0};
  const auto& bytes = files_.at(h->path).bytes;
  // The position can lie beyond the end after a Seek or after another handle cut the file. Without
  // this test the subtraction below would wrap round. With 10 bytes and the position at 8, a
  // buffer of 4 gets 2.
  if (h->position >= bytes.size()) return {0};
  const std::size_t count = std::min(into.size(), bytes.size() - h->position);
  std::memcpy(into.data(), bytes.data() + h->position, count);
  h->position += static_cast<std::uint32_t>(count);
  return {count};
}

DosResult<std::size_t> SimDos::Write(FileHandle handle, std::span<const std::uint8_t> from) {
  Handle* h = Find(handle);
  if (h == nullptr) return {0, DosError::InvalidHandle};
  if (h->access == open_mode::ReadOnly) return {0, DosError::AccessDenied};
  if (h->device) {
    // A refused write leaves the device's recorded output untouched. A device in both sets reports
    // the WriteFault.
    if (offlineDevices.count(h->path) != 0) return {0, DosError::WriteFault};
    if (stalledDevices.count(h->path) != 0) return {0, DosError::NotReady};
    auto& out = devices_[h->path];
    out.insert(out.end(), from.begin(), from.end());
    return {from.size()};
  }
  // The entry is there as long as the handle is open, since Delete and Rename refuse open files.
  auto& file = files_.at(h->path);
  if (from.empty()) {
    // A write of nothing sets the file's end at the position.
    if (h->position < file.bytes.size()) {
      // The bytes cut off are free again: a file of 100 cut at 40 gives back 60.
      diskFree += file.bytes.size() - h->position;
      file.bytes.resize(h->position);
    }
    return {0};
  }
  // Only the part past the present end needs disk space. Writing 30 bytes at 90 into a file of 100
  // ends at 120, a growth of 20; with 5 bytes free the count drops by 15 to 15, and the file ends
  // at 105.
  const std::size_t end = static_cast<std::size_t>(h->position) + from.size();
  const std::size_t growth = end > file.bytes.size() ? end - file.bytes.size() : 0;
  std::size_t count = from.size();
  if (growth > diskFree) {
    // DOS writes what fits and reports the shorter count without an error.
    count -= growth - diskFree;
  }
  // A full disk ends here with a count of 0 and no error, before the stamp changes.
  if (count == 0) return {0};
  const std::size_t newEnd = static_cast<std::size_t>(h->position) + count;
  if (newEnd > file.bytes.size()) {
    diskFree -= newEnd - file.bytes.size();
    // The file must grow before the copy, which writes straight into its bytes. A gap left by a
    // Seek past the end is filled with zeros.
    file.bytes.resize(newEnd);
  }
  std::memcpy(file.bytes.data() + h->position, from.data(), count);
  h->position += static_cast<std::uint32_t>(count);
  file.stamp = now;
  return {count};
}

DosResult<std::uint32_t> SimDos::Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin) {
  Handle* h = Find(handle);
  if (h == nullptr) return {0, DosError::InvalidHandle};
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = h->position;
  if (origin == SeekOrigin::End && !h->device) {
    base = static_cast<std::int64_t>(files_.at(h->path).bytes.size());
  }
  // Worked out in 64 bits so that the sum cannot overflow before the range check. From the end of
  // a 100-byte file, -10 gives 90 and -101 is refused. A refused seek leaves the position where it
  // was, and a target past the end is allowed.
  const std::int64_t target = base + offset;
  if (target < 0 || target > UINT32_MAX) return {0, DosError::InvalidFunction};
  h->position = static_cast<std::uint32_t>(target);
  return {h->position};
}

// Resets the slot for AllocateHandle to use again. A standard handle can be closed too, but its
// slot is not handed out again.
DosResult<bool> SimDos::Close(FileHandle handle) {
  Handle* h = Find(handle);
  if (h == nullptr) return {false, DosError::InvalidHandle};
  *h = Handle{};
  return {true};
}

DosResult<bool> SimDos::Delete(std::string_view path) {
  const std::string name = Normalise(path);
  if (directories_.count(Parent(name)) == 0) return {false, DosError::PathNotFound};
  auto it = files_.find(name);
  if (it == files_.end()) return {false, DosError::FileNotFound};
  if (it->second.readOnly) return {false, DosError::AccessDenied};
  // Open handles keep the name and look the file up by it, so the entry must outlive them.
  for (const auto& h : handles_) {
    if (h.used && !h.device && h.path == name) return {false, DosError::SharingViolation};
  }
  diskFree += it->second.bytes.size();
  files_.erase(it);
  return {true};
}

DosResult<bool> SimDos::Rename(std::string_view from, std::string_view to) {
  const std::string source = Normalise(from);
  const std::string target = Normalise(to);
  if (directories_.count(Parent(source)) == 0 || directories_.count(Parent(target)) == 0) {
    return {false, DosError::PathNotFound};
  }
  auto it = files_.find(source);
  if (it == files_.end()) return {false, DosError::FileNotFound};
  // As under DOS's file sharing, a file that is open is neither renamed nor replaced.
  for (const auto& h : handles_) {
    if (h.used && !h.device && (h.path == source || h.path == target)) {
      return {false, DosError::SharingViolation};
    }
  }
  if (auto old = files_.find(target); old != files_.end()) {
    // The target is replaced in one step, as the engine's atomic updates need.
    if (old->second.readOnly) return {false, DosError::AccessDenied};
    diskFree += old->second.bytes.size();
    files_.erase(old);
  }
  // The whole record moves, so the file keeps its stamp, its read-only flag and its creation
  // number, and with that its place in searches.
  File moved = std::move(files_.at(source));
  files_.erase(source);
  files_[target] = std::move(moved);
  return {true};
}

DosResult<bool> SimDos::MakeDirectory(std::string_view path) {
  std::string dir = Normalise(path);
  // Closing backslashes must go before Parent is asked, or it would return the directory itself
  // instead of the one above.
  while (dir.size() > 3 && dir.back() == '\\')
    dir.pop_back();
  if (directories_.count(Parent(dir)) == 0) return {false, DosError::PathNotFound};
  // A file of the same name blocks the directory as well.
  if (directories_.count(dir + '\\') != 0 || files_.count(dir) != 0) {
    return {false, DosError::FileExists};
  }
  directories_.insert(dir + '\\');
  return {true};
}

DosResult<DosDateTime> SimDos::FileDateTime(FileHandle handle) {
  Handle* h = Find(handle);
  if (h == nullptr) return {{}, DosError::InvalidHandle};
  if (h->device) return {now};
  return {files_.at(h->path).stamp};
}

// Picks, from the matching files directly in the directory, the one with the lowest creation
// number above search.after. The map is ordered by name, so the whole of it must be walked. Since
// the search remembers a number and not an iterator, files may be added or deleted between calls.
bool SimDos::NextMatch(Search& search, FindData& found) const {
  const File* best = nullptr;
  std::string bestName;
  for (const auto& [name, file] : files_) {
    if (file.created <= search.after || Parent(name) != search.directory) continue;
    if (!MatchesWildcard(search.pattern, BaseName(name))) continue;
    if (best == nullptr || file.created < best->created) {
      best = &file;
      bestName = BaseName(name);
    }
  }
  if (best == nullptr) return false;
  search.after = best->created;
  found.attributes = best->readOnly ? 0x01 : 0x00;
  found.stamp = best->stamp;
  found.size = static_cast<std::uint32_t>(best->bytes.size());
  found.name.fill('\0');
  // At most one byte less than the array is copied, so the zeros filled in above end the name.
  std::memcpy(found.name.data(), bestName.data(), std::min(bestName.size(), found.name.size() - 1));
  return true;
}

DosResult<bool> SimDos::FindFirst(std::string_view pattern, FindData& found) {
  // Frees the slot of an earlier search made with the same FindData, so searchSlot must be -1 or a
  // slot this caller holds.
  FindClose(found);
  const std::string full = Normalise(pattern);
  Search search{.used = true, .directory = Parent(full), .pattern = BaseName(full)};
  if (directories_.count(search.directory) == 0) return {false, DosError::PathNotFound};
  // The first match is sought before a slot is claimed, so a search that finds nothing takes none
  // of the eight.
  if (!NextMatch(search, found)) return {false, DosError::NoMoreFiles};
  for (std::size_t slot = 0; slot < searches_.size(); ++slot) {
    if (searches_[slot].used) continue;
    // The copy already stands after the first file, so FindNext goes on with the second.
    searches_[slot] = search;
    found.searchSlot = static_cast<int>(slot);
    return {true};
  }
  return {false, DosError::TooManyOpenFiles};
}

DosResult<bool> SimDos::FindNext(FindData& found) {
  if (found.searchSlot < 0 || found.searchSlot >= static_cast<int>(searches_.size())) {
    return {false, DosError::NoMoreFiles};
  }
  auto& search = searches_[static_cast<std::size_t>(found.searchSlot)];
  if (NextMatch(search, found)) return {true};
  // The slot is freed at the end of the search, and with searchSlot at -1 further calls again
  // report NoMoreFiles.
  FindClose(found);
  return {false, DosError::NoMoreFiles};
}

// Closing twice does no harm, since the first call leaves searchSlot at -1.
void SimDos::FindClose(FindData& found) {
  if (found.searchSlot >= 0 && found.searchSlot < static_cast<int>(searches_.size())) {
    searches_[static_cast<std::size_t>(found.searchSlot)] = Search{};
  }
  found.searchSlot = -1;
}

DosResult<std::uint16_t> SimDos::DeviceInformation(FileHandle handle) {
  Handle* h = Find(handle);
  if (h == nullptr) return {0, DosError::InvalidHandle};
  if (h->device) return {device_info::IsDevice};
  return {2};  // drive C:
}

}  // namespace qx
