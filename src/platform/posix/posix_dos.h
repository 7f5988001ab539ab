// DOS file services on POSIX: handles are file descriptors, sharing modes are advisory
// flock locks, errno values become DOS error codes.
#pragma once

#include <array>
#include <optional>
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
  // The DOS devices: PRN and LPT1 to LPT3 feed the print spooler, COM1 to COM3 the serial
  // ports. Nullopt when path names none of them.
  std::optional<DosResult<FileHandle>> OpenDevice(std::string_view path);
  DosResult<FileHandle> StartPrinter();

  // A print job: the pipe into the spooler and the spooler's process.
  struct PrintJob {
    int fd = -1;
    int pid = -1;
  };

  std::array<Search, 8> searches_{};
  std::array<PrintJob, 4> printJobs_{};
};

// The DOS error code for an errno value; path, when given, tells a missing file from a
// missing directory.
DosError DosErrorFromErrno(int error, std::string_view path = {});

}  // namespace qx
