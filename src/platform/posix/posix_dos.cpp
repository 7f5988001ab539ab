#include "platform/posix/posix_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

namespace qx {
namespace {

// Bytes read ahead at once from a plain file opened to read.
constexpr std::size_t ReadAheadBlock = 16 * 1024;

// A path string for the system calls; a path with a NUL inside names no file.
bool ToPath(std::string_view path, std::string& out) {
  if (path.find('\0') != std::string_view::npos) return false;
  out.assign(path);
  return true;
}

std::string DirectoryOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// A file of the engine's own: a plain file of this user's, with no second name that could
// lead to someone else's data.
bool OwnPlainFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

// Only what is not a plain file keeps O_NONBLOCK: a slow destination is reported to the engine
// (NotReady) instead of holding it; a plain file never waits.
void BlockIfPlainFile(int fd, const struct stat& info) {
  if (S_ISREG(info.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

DosDateTime StampOf(const struct stat& info) {
  std::tm local{};
  const std::time_t seconds = info.st_mtime;
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  return PackDosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec);
}

// The device a DOS name stands for, compared in any case with the whole name.
enum class Device : std::uint8_t { None, Printer, Serial1, Serial2, Serial3 };

Device DeviceNamed(std::string_view path) {
  std::string name;
  for (const char c : path)
    name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (name == "PRN" || name == "LPT1" || name == "LPT2" || name == "LPT3") return Device::Printer;
  if (name == "COM1") return Device::Serial1;
  if (name == "COM2") return Device::Serial2;
  if (name == "COM3") return Device::Serial3;
  return Device::None;
}

// The name in path's directory whose short alias is path's last part; empty when none is.
std::string ResolveAlias(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string alias = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!IsShortAlias(alias)) return {};
  const std::string directory = DirectoryOf(path);
  DIR* opened = ::opendir(directory.c_str());
  if (opened == nullptr) return {};
  std::string resolved;
  while (const dirent* entry = ::readdir(opened)) {
    const std::string_view name = entry->d_name;
    if (name != alias && !FitsShortName(name) && ShortNameFor(name) == alias) {
      resolved = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + std::string(name);
      break;
    }
  }
  ::closedir(opened);
  return resolved;
}

// fds beyond what a 16-bit handle holds cannot be handed out.
DosResult<FileHandle> AsHandle(int fd) {
  if (fd > INT16_MAX) {
    ::close(fd);
    return {NoHandle, DosError::TooManyOpenFiles};
  }
  return {static_cast<FileHandle>(fd)};
}

}  // namespace

DosError DosErrorFromErrno(int error, std::string_view path) {
  switch (error) {
    case 0:
      return DosError::None;
    case ENOENT:
      if (!path.empty() && !IsDirectory(DirectoryOf(path))) return DosError::PathNotFound;
      return DosError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::PathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return DosError::AccessDenied;
    case EBADF:
      return DosError::InvalidHandle;
    case ENOMEM:
      return DosError::InsufficientMemory;
    case EEXIST:
      return DosError::FileExists;
    case EWOULDBLOCK:
      return DosError::SharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosError::DiskFull;
    case EIO:
      return DosError::GeneralFailure;
    case EINVAL:
      return DosError::InvalidFunction;
    default:
      return DosError::GeneralFailure;
  }
}

PosixDos::~PosixDos() {
  for (auto& search : searches_) {
    if (search.directory != nullptr) ::closedir(static_cast<DIR*>(search.directory));
  }
}

DosResult<FileHandle> PosixDos::StartPrinter() {
  std::size_t slot = 0;
  while (slot < printJobs_.size() && printJobs_[slot].fd >= 0)
    ++slot;
  if (slot == printJobs_.size()) return {NoHandle, DosError::TooManyOpenFiles};
  // A spooler that goes away must give a write error, not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  int pipeFds[2] = {-1, -1};
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {NoHandle, DosErrorFromErrno(errno)};
  // What this process ignores (a closed pipe, a file-size limit) is the spooler's as usual.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The spooler is run by name from PATH, without a shell; the text goes to its input.
  char program[] = "lp";
  char* arguments[] = {program, nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, program, &actions, &attributes, arguments, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[0]);
  if (error != 0) {
    ::close(pipeFds[1]);
    return {NoHandle, error == ENOENT ? DosError::FileNotFound : DosErrorFromErrno(error)};
  }
  const DosResult<FileHandle> handle = AsHandle(pipeFds[1]);
  if (handle.error != DosError::None) {
    ::waitpid(pid, nullptr, 0);
    return handle;
  }
  // The spooler's pipe does not block either.
  ::fcntl(pipeFds[1], F_SETFL, ::fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
  printJobs_[slot] = {pipeFds[1], pid};
  return handle;
}

std::optional<DosResult<FileHandle>> PosixDos::OpenDevice(std::string_view path) {
  const Device device = DeviceNamed(path);
  if (device == Device::None) return std::nullopt;
  if (device == Device::Printer) return StartPrinter();
  const char* port = device == Device::Serial1   ? "/dev/ttyS0"
                     : device == Device::Serial2 ? "/dev/ttyS1"
                                                 : "/dev/ttyS2";
  // Opened without waiting for a carrier, and written to without waiting: a port that takes
  // nothing is NotReady, for the engine to wait on.
  const int fd = ::open(port, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DosResult<FileHandle>{NoHandle, DosErrorFromErrno(errno)};
  return AsHandle(fd);
}

DosResult<FileHandle> PosixDos::Open(std::string_view path, std::uint8_t mode) {
  const std::uint8_t access = mode & open_mode::AccessMask;
  const std::uint8_t sharing = (mode >> open_mode::SharingShift) & open_mode::SharingMask;
  const bool own = (mode & open_mode::Private) != 0;
  // Never blocking in open (a FIFO without a writer, a device); a FIFO to write to is opened
  // for writing only, so one without a reader is an error at once.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (own) flags |= O_NOFOLLOW;
  switch (access) {
    case open_mode::ReadOnly:
      flags |= O_RDONLY;
      break;
    case open_mode::WriteOnly:
      flags |= O_WRONLY;
      break;
    case open_mode::ReadWrite:
      flags |= O_RDWR;
      break;
    default:
      return {NoHandle, DosError::InvalidAccessCode};
  }
  if (auto device = OpenDevice(path)) return *device;
  std::string name;
  if (!ToPath(path, name)) return {NoHandle, DosError::FileNotFound};
  int fd = ::open(name.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    const std::string resolved = ResolveAlias(name);
    if (resolved.empty()) {
      errno = ENOENT;  // the directory scan may have changed it
    } else {
      fd = ::open(resolved.c_str(), flags);
    }
  }
  if (fd < 0 && errno == ELOOP && own) return {NoHandle, DosError::AccessDenied};
  if (fd < 0) return {NoHandle, DosErrorFromErrno(errno, path)};
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  // Only plain files are read: a help file or a settings file that is a FIFO or a device
  // would never end. The engine's own files are plain files of the user's, with one name.
  const bool refused = !known || S_ISDIR(info.st_mode) ||
                       (access == open_mode::ReadOnly && !S_ISREG(info.st_mode)) ||
                       (own && !OwnPlainFile(info));
  if (refused) {
    ::close(fd);
    return {NoHandle, DosError::AccessDenied};
  }
  if (S_ISFIFO(info.st_mode) && access == open_mode::ReadWrite) {
    // Read and write on a FIFO never blocks and never fails: it would take the text itself.
    ::close(fd);
    fd = ::open(name.c_str(), (flags & ~O_RDWR) | O_WRONLY);
    if (fd < 0) return {NoHandle, errno == ENXIO ? DosError::WriteFault : DosErrorFromErrno(errno)};
  }
  BlockIfPlainFile(fd, info);
  // Denying others is an advisory lock: exclusive for deny-all, shared for deny-write, so a
  // reader that denies writing keeps an exclusive opener out and the other way round.
  int lock = 0;
  if (sharing == open_mode::DenyAll) lock = LOCK_EX;
  if (sharing == open_mode::DenyWrite) lock = LOCK_SH;
  if (lock != 0 && S_ISREG(info.st_mode) && ::flock(fd, lock | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return {NoHandle, DosErrorFromErrno(error)};
  }
  const DosResult<FileHandle> handle = AsHandle(fd);
  if (handle.error == DosError::None && access == open_mode::ReadOnly && S_ISREG(info.st_mode)) {
    const auto free = std::find_if(readers_.begin(), readers_.end(),
                                   [](const ReadAheadFile& r) { return r.fd < 0; });
    if (free != readers_.end()) {
      *free = ReadAheadFile{};
      free->fd = fd;
    }
  }
  return handle;
}

DosResult<FileHandle> PosixDos::Create(std::string_view path, CreateKind kind) {
  if (auto device = OpenDevice(path)) return *device;
  std::string name;
  if (!ToPath(path, name)) return {NoHandle, DosError::PathNotFound};
  // The engine's own files are made new and never through a link; the user's text may go
  // where a link of the user's leads, as any program's output would.
  const bool madeNew = kind != CreateKind::Ordinary;
  const int flags = madeNew ? O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC | O_NOCTTY
                            : O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const mode_t permissions = kind == CreateKind::Private ? 0600 : 0666;
  int fd = ::open(name.c_str(), flags, permissions);
  if (fd < 0) return {NoHandle, DosErrorFromErrno(errno, path)};
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
    // A FIFO that appeared under the name: written to only, as Open does, so that one without
    // a reader is an error instead of a sink.
    ::close(fd);
    fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {NoHandle, errno == ENXIO ? DosError::WriteFault : DosErrorFromErrno(errno)};
  }
  BlockIfPlainFile(fd, info);
  return AsHandle(fd);
}

PosixDos::ReadAheadFile* PosixDos::ReadAheadOf(FileHandle handle) {
  if (handle < 0) return nullptr;
  const auto found = std::find_if(readers_.begin(), readers_.end(),
                                  [handle](const ReadAheadFile& r) { return r.fd == handle; });
  return found == readers_.end() ? nullptr : &*found;
}

DosResult<std::size_t> PosixDos::ReadAhead(ReadAheadFile& file, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const auto holds = [&file](const Block& b) {
      return b.length != 0 && file.position >= b.start && file.position < b.start + b.length;
    };
    auto block = std::find_if(file.blocks.begin(), file.blocks.end(), holds);
    if (block != file.blocks.end()) {
      const std::size_t count =
          std::min<std::uint64_t>(into.size() - done, block->start + block->length - file.position);
      std::memcpy(into.data() + done, block->bytes.data() + (file.position - block->start), count);
      block->used = ++file.uses;
      done += count;
      file.position += count;
      continue;
    }
    block = std::min_element(file.blocks.begin(), file.blocks.end(),
                             [](const Block& a, const Block& b) { return a.used < b.used; });
    if (block->bytes.empty()) block->bytes.resize(ReadAheadBlock);
    const ssize_t got = ::pread(file.fd, block->bytes.data(), block->bytes.size(),
                                static_cast<off_t>(file.position));
    if (got < 0 && errno == EINTR) continue;
    block->length = 0;
    if (got < 0) {
      if (done > 0) break;
      return {0, errno == EIO ? DosError::ReadFault : DosErrorFromErrno(errno)};
    }
    if (got == 0) break;
    block->start = file.position;
    block->length = static_cast<std::size_t>(got);
  }
  return {done};
}

DosResult<std::uint32_t> PosixDos::SeekAhead(ReadAheadFile& file, std::int32_t offset,
                                             SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(file.position);
  if (origin == SeekOrigin::End) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return {0, DosErrorFromErrno(errno)};
    base = info.st_size;
  }
  const std::int64_t at = base + offset;
  if (at < 0) return {0, DosErrorFromErrno(EINVAL)};
  file.position = static_cast<std::uint64_t>(at);
  if (at > static_cast<std::int64_t>(UINT32_MAX)) return {0, DosError::InvalidFunction};
  return {static_cast<std::uint32_t>(at)};
}

DosResult<std::size_t> PosixDos::Read(FileHandle handle, std::span<std::uint8_t> into) {
  if (ReadAheadFile* file = ReadAheadOf(handle)) return ReadAhead(*file, into);
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::read(handle, into.data() + done, into.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (done > 0) break;
      return {0, errno == EIO ? DosError::ReadFault : DosErrorFromErrno(errno)};
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return {done};
}

DosResult<std::size_t> PosixDos::Write(FileHandle handle, std::span<const std::uint8_t> from) {
  if (from.empty()) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return {0, DosErrorFromErrno(errno)};
    if (!S_ISREG(info.st_mode)) return {0};
    const off_t at = ::lseek(handle, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(handle, at) != 0) return {0, DosErrorFromErrno(errno)};
    return {0};
  }
  std::size_t done = 0;
  while (done < from.size()) {
    const ssize_t put = ::write(handle, from.data() + done, from.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A pipe, a device or a FIFO that takes nothing now: the engine waits for it, its keys
    // read meanwhile.
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {done, DosError::NotReady};
    if (put <= 0) {
      // A write that cannot finish is an error, even after a part of it went out.
      const int error = put < 0 ? errno : ENOSPC;
      return {done, error == EIO ? DosError::WriteFault : DosErrorFromErrno(error)};
    }
    done += static_cast<std::size_t>(put);
  }
  return {done};
}

DosResult<std::uint32_t> PosixDos::Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin) {
  if (ReadAheadFile* file = ReadAheadOf(handle)) return SeekAhead(*file, offset, origin);
  int whence = SEEK_SET;
  if (origin == SeekOrigin::Current) whence = SEEK_CUR;
  if (origin == SeekOrigin::End) whence = SEEK_END;
  const off_t at = ::lseek(handle, offset, whence);
  if (at < 0) return {0, DosErrorFromErrno(errno)};
  if (at > static_cast<off_t>(UINT32_MAX)) return {0, DosError::InvalidFunction};
  return {static_cast<std::uint32_t>(at)};
}

DosResult<bool> PosixDos::Close(FileHandle handle) {
  const auto job = std::find_if(printJobs_.begin(), printJobs_.end(),
                                [handle](const PrintJob& j) { return j.fd == handle; });
  if (job != printJobs_.end()) {
    // The job is done when the spooler took all of it.
    ::close(job->fd);
    int status = 0;
    while (::waitpid(job->pid, &status, 0) < 0 && errno == EINTR) {
    }
    *job = PrintJob{};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {false, DosError::WriteFault};
    return {true};
  }
  if (ReadAheadFile* file = ReadAheadOf(handle)) *file = ReadAheadFile{};
  if (::close(handle) != 0 && errno != EINTR) return {false, DosErrorFromErrno(errno)};
  return {true};
}

DosResult<bool> PosixDos::Delete(std::string_view path) {
  std::string name;
  if (!ToPath(path, name)) return {false, DosError::FileNotFound};
  // Only a file, or a link, goes: a device node, a FIFO or a socket under the name is never
  // the engine's to remove, whatever rights the process has.
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return {false, DosErrorFromErrno(errno, path)};
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return {false, DosError::AccessDenied};
  if (::unlink(name.c_str()) != 0) return {false, DosErrorFromErrno(errno, path)};
  return {true};
}

DosResult<bool> PosixDos::Rename(std::string_view from, std::string_view to) {
  std::string source;
  std::string target;
  if (!ToPath(from, source) || !ToPath(to, target)) return {false, DosError::FileNotFound};
  if (::rename(source.c_str(), target.c_str()) != 0) {
    return {false, DosErrorFromErrno(errno, from)};
  }
  return {true};
}

DosResult<bool> PosixDos::MakeDirectory(std::string_view path) {
  std::string name;
  if (!ToPath(path, name)) return {false, DosError::PathNotFound};
  if (::mkdir(name.c_str(), 0777) != 0) return {false, DosErrorFromErrno(errno, path)};
  return {true};
}

DosResult<DosDateTime> PosixDos::FileDateTime(FileHandle handle) {
  if (ReadAheadFile* file = ReadAheadOf(handle)) {
    for (Block& block : file->blocks)
      block.length = 0;
  }
  struct stat info {};
  if (::fstat(handle, &info) != 0) return {{}, DosErrorFromErrno(errno)};
  return {StampOf(info)};
}

bool PosixDos::NextMatch(Search& search, FindData& found) {
  auto* directory = static_cast<DIR*>(search.directory);
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    // Names beginning with a dot are hidden files, which a plain search does not report.
    if (name.empty() || name[0] == '.') continue;
    if (name.size() >= found.name.size() || !MatchesWildcard(search.pattern, name)) continue;
    struct stat info {};
    if (::fstatat(::dirfd(directory), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    found.attributes = (info.st_mode & S_IWUSR) != 0 ? 0x00 : 0x01;
    found.stamp = StampOf(info);
    found.size = info.st_size > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(info.st_size);
    found.name.fill('\0');
    std::memcpy(found.name.data(), name.data(), name.size());
    return true;
  }
  return false;
}

DosResult<bool> PosixDos::FindFirst(std::string_view pattern, FindData& found) {
  FindClose(found);
  std::string full;
  if (!ToPath(pattern, full)) return {false, DosError::PathNotFound};
  const auto slash = full.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : full.substr(0, slash + 1);
  const std::string namePattern = slash == std::string::npos ? full : full.substr(slash + 1);
  std::size_t slot = 0;
  while (slot < searches_.size() && searches_[slot].directory != nullptr)
    ++slot;
  if (slot == searches_.size()) return {false, DosError::TooManyOpenFiles};
  DIR* opened = ::opendir(directory.c_str());
  if (opened == nullptr) {
    const DosError error = DosErrorFromErrno(errno);
    return {false, error == DosError::FileNotFound ? DosError::PathNotFound : error};
  }
  searches_[slot] = Search{opened, namePattern};
  found.searchSlot = static_cast<int>(slot);
  if (NextMatch(searches_[slot], found)) return {true};
  FindClose(found);
  return {false, DosError::NoMoreFiles};
}

DosResult<bool> PosixDos::FindNext(FindData& found) {
  if (found.searchSlot < 0 || found.searchSlot >= static_cast<int>(searches_.size()) ||
      searches_[static_cast<std::size_t>(found.searchSlot)].directory == nullptr) {
    return {false, DosError::NoMoreFiles};
  }
  if (NextMatch(searches_[static_cast<std::size_t>(found.searchSlot)], found)) return {true};
  FindClose(found);
  return {false, DosError::NoMoreFiles};
}

void PosixDos::FindClose(FindData& found) {
  if (found.searchSlot >= 0 && found.searchSlot < static_cast<int>(searches_.size())) {
    auto& search = searches_[static_cast<std::size_t>(found.searchSlot)];
    if (search.directory != nullptr) ::closedir(static_cast<DIR*>(search.directory));
    search = Search{};
  }
  found.searchSlot = -1;
}

DosResult<std::uint16_t> PosixDos::DeviceInformation(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return {0, DosErrorFromErrno(errno)};
  if (S_ISREG(info.st_mode)) return {2};  // a disk file, reported on drive C:
  std::uint16_t word = device_info::IsDevice;
  if (::isatty(handle) != 0) word |= 0x03;  // console input and output
  return {word};
}

}  // namespace qx
