// DOS file services on POSIX: handles are file descriptors, sharing modes are advisory
// flock locks, errno values become DOS error codes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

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
  DosResult<bool> MakeDirectory(std::string_view path) override;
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

  // A plain file opened to read is read ahead: a few blocks, each read at once with pread,
  // and a position kept here, so that a walk over small records (a list's items here, the
  // entries they lead to there) makes no system call for each one; a seek only moves the
  // position. The block used longest ago is read again where the position leaves them all,
  // and all are dropped when the file's stamp is asked for, the engine's look for a changed
  // file; a file that shrinks gives the short reads it gives without them.
  struct Block {
    std::uint64_t start = 0;
    std::size_t length = 0;
    std::uint64_t used = 0;  // when it was last read from
    std::vector<std::uint8_t> bytes;
  };
  struct ReadAheadFile {
    int fd = -1;
    std::uint64_t position = 0;
    std::uint64_t uses = 0;
    std::array<Block, 4> blocks{};
  };
  ReadAheadFile* ReadAheadOf(FileHandle handle);
  static DosResult<std::size_t> ReadAhead(ReadAheadFile& file, std::span<std::uint8_t> into);
  static DosResult<std::uint32_t> SeekAhead(ReadAheadFile& file, std::int32_t offset,
                                            SeekOrigin origin);

  std::array<Search, 8> searches_{};
  std::array<PrintJob, 4> printJobs_{};
  std::array<ReadAheadFile, 8> readers_{};
};

// The DOS error code for an errno value; path, when given, tells a missing file from a
// missing directory.
DosError DosErrorFromErrno(int error, std::string_view path = {});

}  // namespace qx
