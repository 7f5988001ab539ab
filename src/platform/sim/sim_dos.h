// An in-memory DOS file system with DOS conventions: backslash separators, names folded to
// upper case, device names, a table of 20 handles (the first 5 taken by the standard
// devices), sharing modes and a disk of limited size.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace qx {

class SimDos final : public DosBackend {
 public:
  SimDos();

  // Test set-up and inspection. Paths are normalised like every other path.
  void AddDirectory(std::string_view path);
  void AddFile(std::string_view path, std::vector<std::uint8_t> bytes, DosDateTime stamp = {});
  void SetReadOnly(std::string_view path, bool readOnly);
  bool Exists(std::string_view path) const;
  std::vector<std::uint8_t> FileBytes(std::string_view path) const;
  // What was written to a device ("PRN", "LPT1", ...).
  std::vector<std::uint8_t> DeviceOutput(std::string_view device) const;
  int OpenHandleCount() const;

  DosDateTime now{};  // the stamp given to files that are written
  std::size_t diskFree = std::size_t{64} * 1024 * 1024;  // bytes that writes may still add
  std::set<std::string> offlineDevices;                  // devices whose writes fail
  std::set<std::string> stalledDevices;                  // devices that take nothing now
  std::size_t readCalls = 0;                             // every Read, for tests of effort

  DosResult<FileHandle> Open(std::string_view path, std::uint8_t mode) override;
  DosResult<FileHandle> Create(std::string_view path, CreateKind kind) override;
  DosResult<std::size_t> Read(FileHandle handle, std::span<std::uint8_t> into) override;
  DosResult<std::size_t> Write(FileHandle handle, std::span<const std::uint8_t> from) override;
  DosResult<std::uint32_t> Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin) override;
  DosResult<bool> Close(FileHandle handle) override;
  DosResult<bool> Delete(std::string_view path) override;
  DosResult<bool> Rename(std::string_view from, std::string_view to) override;
  DosResult<bool> MakeDirectory(std::string_view path) override;
  DosResult<DosDateTime> FileDateTime(FileHandle handle) override;
  DosResult<bool> FindFirst(std::string_view pattern, FindData& found) override;
  DosResult<bool> FindNext(FindData& found) override;
  void FindClose(FindData& found) override;
  DosResult<std::uint16_t> DeviceInformation(FileHandle handle) override;

  static constexpr int HandleCount = 20;
  static constexpr int StandardHandles = 5;

 private:
  struct File {
    std::vector<std::uint8_t> bytes;
    DosDateTime stamp;
    bool readOnly = false;
    std::uint64_t created = 0;  // directory order for find first / next
  };
  struct Handle {
    bool used = false;
    std::string path;  // normalised; the device name for devices
    bool device = false;
    std::uint8_t access = 0;
    std::uint8_t sharing = 0;
    std::uint32_t position = 0;
  };
  struct Search {
    bool used = false;
    std::string directory;
    std::string pattern;
    std::uint64_t after = 0;  // creation number of the last file reported
  };

  std::string Normalise(std::string_view path) const;
  static std::string Parent(const std::string& path);
  static std::string BaseName(const std::string& path);
  static bool IsDeviceName(std::string_view name);
  static std::string DeviceOf(std::string_view path);
  DosError SharingConflict(const std::string& path, std::uint8_t access,
                           std::uint8_t sharing) const;
  DosResult<FileHandle> AllocateHandle(Handle handle);
  Handle* Find(FileHandle handle);
  bool NextMatch(Search& search, FindData& found) const;

  std::set<std::string> directories_;
  std::map<std::string, File> files_;
  std::map<std::string, std::vector<std::uint8_t>> devices_;
  std::array<Handle, HandleCount> handles_{};
  std::array<Search, 8> searches_{};
  std::uint64_t nextCreated_ = 1;
};

}  // namespace qx
