// DOS file services (INT 21h) as the engine uses them, behind one last-error wrapper.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qx {

// DOS error codes, as DOS reports them in AX after a failed call.
enum class DosError : std::uint16_t {
  None = 0,
  InvalidFunction = 1,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  InsufficientMemory = 8,
  InvalidAccessCode = 12,
  // A device (or a pipe) that takes nothing just now; the rest of the write may follow.
  NotReady = 21,
  NoMoreFiles = 18,
  WriteFault = 29,
  ReadFault = 30,
  GeneralFailure = 31,
  SharingViolation = 32,
  DiskFull = 39,
  FileExists = 80,
};

using FileHandle = std::int16_t;
inline constexpr FileHandle NoHandle = -1;

// Open modes of function 3Dh: access in bits 0-2, sharing in bits 4-6.
namespace open_mode {
inline constexpr std::uint8_t ReadOnly = 0x00;
inline constexpr std::uint8_t WriteOnly = 0x01;
inline constexpr std::uint8_t ReadWrite = 0x02;
inline constexpr std::uint8_t ReadWriteExclusive = 0x12;
inline constexpr std::uint8_t ReadOnlyDenyWrite = 0x20;
// Bit 7, "not inherited": the file is the program's own. Where names can be links it is never
// opened through one, and only a plain file of the user's with one name is taken.
inline constexpr std::uint8_t Private = 0x80;
inline constexpr std::uint8_t OwnFileExclusive = ReadWriteExclusive | Private;

inline constexpr std::uint8_t AccessMask = 0x07;
inline constexpr std::uint8_t SharingShift = 4;
inline constexpr std::uint8_t SharingMask = 0x07;
inline constexpr std::uint8_t DenyAll = 1;
inline constexpr std::uint8_t DenyWrite = 2;
}  // namespace open_mode

// Who may read a file that Create makes. The engine's own files are private to the user and
// made new: where names can be links, an existing name (a link included) is FileExists and is
// left as it is. Text the user saves is an ordinary file. A published file (a page of an
// export) is made new like the engine's own but readable by others, as the user's umask allows.
enum class CreateKind : std::uint8_t { Private, Ordinary, Published };

enum class SeekOrigin : std::uint8_t { Start = 0, Current = 1, End = 2 };

// The packed date and time words of function 5700h.
// date: bits 9-15 year - 1980, 5-8 month, 0-4 day; time: 11-15 hours, 5-10 minutes,
// 0-4 seconds / 2.
struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

// Device information word of function 4400h.
namespace device_info {
inline constexpr std::uint16_t IsDevice = 0x0080;
inline constexpr std::uint16_t DriveMask = 0x003F;  // for files: drive number, 0 = A
}  // namespace device_info

// The disk transfer area of find first / next (functions 4Eh, 4Fh), plus the slot of the
// search in progress.
struct FindData {
  std::uint8_t attributes = 0;
  DosDateTime stamp;
  std::uint32_t size = 0;
  std::array<char, 256> name{};  // NUL-terminated, the name as the directory holds it
  int searchSlot = -1;           // -1 when no search is in progress
};

template <class T>
struct DosResult {
  T value{};
  DosError error = DosError::None;
};

// What a platform supplies. Implementations report failures as DOS error codes and never
// touch the last-error value: the Dos wrapper below does that for every call.
class DosBackend {
 public:
  DosBackend() = default;
  DosBackend(const DosBackend&) = delete;
  DosBackend& operator=(const DosBackend&) = delete;
  virtual ~DosBackend() = default;

  virtual DosResult<FileHandle> Open(std::string_view path, std::uint8_t mode) = 0;
  virtual DosResult<FileHandle> Create(std::string_view path, CreateKind kind) = 0;
  virtual DosResult<std::size_t> Read(FileHandle handle, std::span<std::uint8_t> into) = 0;
  // A write of no bytes sets the end of a file at the current position, as DOS does.
  virtual DosResult<std::size_t> Write(FileHandle handle, std::span<const std::uint8_t> from) = 0;
  virtual DosResult<std::uint32_t> Seek(FileHandle handle, std::int32_t offset,
                                        SeekOrigin origin) = 0;
  virtual DosResult<bool> Close(FileHandle handle) = 0;
  virtual DosResult<bool> Delete(std::string_view path) = 0;
  virtual DosResult<bool> Rename(std::string_view from, std::string_view to) = 0;
  // Function 39h: one directory, whose parent exists; FileExists when the name is taken.
  virtual DosResult<bool> MakeDirectory(std::string_view path) = 0;
  virtual DosResult<DosDateTime> FileDateTime(FileHandle handle) = 0;
  virtual DosResult<bool> FindFirst(std::string_view pattern, FindData& found) = 0;
  virtual DosResult<bool> FindNext(FindData& found) = 0;
  virtual void FindClose(FindData& found) = 0;
  virtual DosResult<std::uint16_t> DeviceInformation(FileHandle handle) = 0;
};

// The engine's only way to the file services. Each call clears lastError, makes the call and
// stores the error code when it fails; callers test lastError (None is success).
class Dos {
 public:
  explicit Dos(DosBackend& backend) : backend_(backend) {}

  DosError lastError() const { return lastError_; }

  FileHandle Open(std::string_view path, std::uint8_t mode) {
    return Call(NoHandle, [&] { return backend_.Open(path, mode); });
  }
  FileHandle Create(std::string_view path, CreateKind kind) {
    return Call(NoHandle, [&] { return backend_.Create(path, kind); });
  }
  std::size_t Read(FileHandle handle, std::span<std::uint8_t> into) {
    return Call(std::size_t{0}, [&] { return backend_.Read(handle, into); });
  }
  std::size_t Write(FileHandle handle, std::span<const std::uint8_t> from) {
    return Call(std::size_t{0}, [&] { return backend_.Write(handle, from); });
  }
  std::uint32_t Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin) {
    return Call(std::uint32_t{0}, [&] { return backend_.Seek(handle, offset, origin); });
  }
  bool Close(FileHandle handle) {
    return Call(false, [&] { return backend_.Close(handle); });
  }
  bool Delete(std::string_view path) {
    return Call(false, [&] { return backend_.Delete(path); });
  }
  bool Rename(std::string_view from, std::string_view to) {
    return Call(false, [&] { return backend_.Rename(from, to); });
  }
  bool MakeDirectory(std::string_view path) {
    return Call(false, [&] { return backend_.MakeDirectory(path); });
  }
  DosDateTime FileDateTime(FileHandle handle) {
    return Call(DosDateTime{}, [&] { return backend_.FileDateTime(handle); });
  }
  bool FindFirst(std::string_view pattern, FindData& found) {
    return Call(false, [&] { return backend_.FindFirst(pattern, found); });
  }
  bool FindNext(FindData& found) {
    return Call(false, [&] { return backend_.FindNext(found); });
  }
  // Ends a search before FindNext reported NoMoreFiles; harmless when none is in progress.
  void FindClose(FindData& found) { backend_.FindClose(found); }
  std::uint16_t DeviceInformation(FileHandle handle) {
    return Call(std::uint16_t{0}, [&] { return backend_.DeviceInformation(handle); });
  }

 private:
  template <class T, class F>
  T Call(T failed, F&& call) {
    lastError_ = DosError::None;
    const auto result = call();
    if (result.error == DosError::None) return result.value;
    lastError_ = result.error;
    return failed;
  }

  DosBackend& backend_;
  DosError lastError_ = DosError::None;
};

// Builds the packed DOS date and time words from calendar values; years before 1980 give 1980.
DosDateTime PackDosDateTime(int year, int month, int day, int hour, int minute, int second);

// Case-insensitive match of a DOS wildcard pattern ("*" any run, "?" any one character).
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// Fixed name fields of the engine's own files hold 12 characters (8.3). A name that does not
// fit 8.3 is stored as a stable alias, "~" and seven hex digits of a hash of the name, with
// the name's extension; the file services resolve an alias back to the name in that
// directory. A name that fits is its own short name.
inline constexpr std::size_t ShortNameLength = 12;
bool FitsShortName(std::string_view name);
std::string ShortNameFor(std::string_view name);
bool IsShortAlias(std::string_view name);

}  // namespace qx
