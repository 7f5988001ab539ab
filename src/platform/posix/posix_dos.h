// DOS file services on POSIX: handles are file descriptors, sharing modes are advisory
// flock locks, errno values become DOS error codes.
#pragma once

#include <array>
#include <string>

#include "platform/dos.h"

namespace qx {

class PosixDos final : public DosBackend {
 public:
  PosixDos() = default;
  ~PosixDos() override;

  DosResult<FileHandle> Open(std::string_view path, std::uint8_t mode) override;
  DosResult<FileHandle> Create(std::string_view path, CreateKind kind) override;
  DosResult<std::size_t> Read(FileHandle handle, std::span<std::uint8_t> into) override;
  DosResult<std::size_t> Write(FileHandle handle, std::span<const std::uint8_t> from) override;
  DosResult<std::uint32_t> Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin) override;
  DosResult<bool> Close(FileHandle handle) override;
  DosResult<bool> Delete(std::string_view path) override;
  DosResult<bool> Rename(std::string_view from, std::string_view to) override;
  DosResult<DosDateTime> FileDateTime(FileHandle handle) override;
  DosResult<bool> FindFirst(std::string_view pattern, FindData& found) override;
  DosResult<bool> FindNext(FindData& found) override;
  void FindClose(FindData& found) override;
  DosResult<std::uint16_t> DeviceInformation(FileHandle handle) override;

 private:
  struct Search {
    void* directory = nullptr;  // DIR*
    std::string pattern;
  };
  bool NextMatch(Search& search, FindData& found);

  std::array<Search, 8> searches_{};
};

// The DOS error code for an errno value; path, when given, tells a missing file from a
// missing directory.
DosError DosErrorFromErrno(int error, std::string_view path = {});

}  // namespace qx
