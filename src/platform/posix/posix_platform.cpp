/*
 * Answers the engine's questions about environment, directories and time through POSIX calls, and
 * writes its text to a terminal, pipe or file. The program, configuration, data and runtime
 * directories come back with a trailing slash, or empty when unknown. Console output gathers in
 * one buffer, while error and progress lines go straight to standard error once that buffer has
 * been flushed, which keeps the two in order. The platform's constructor links the services that
 * need each other.
 */
#include "platform/posix/posix_platform.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/cp437.h"

namespace qx {
namespace {

// An empty path stays empty, so "unknown" never turns into the root directory.
std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path;
}

}  // namespace

std::optional<std::string> PosixEnvironment::Variable(std::string_view name) const {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string PosixEnvironment::ProgramDirectory() const {
  std::array<char, 4096> buffer{};
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  // readlink writes no NUL, so the length it returns marks the end.
  const std::string path(buffer.data(), static_cast<std::size_t>(length));
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

std::string PosixEnvironment::Home() const {
  // A missing or relative HOME is passed over for the password database's entry.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

// An XDG variable counts only when it holds an absolute path.
std::string PosixEnvironment::XdgDirectory(const char* variable,
                                           std::string_view fallbackUnderHome) const {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return WithSlash(value);
  }
  const std::string home = Home();
  if (home.empty()) return {};
  return WithSlash(WithSlash(home) + std::string(fallbackUnderHome));
}

std::string PosixEnvironment::ConfigHome() const {
  return XdgDirectory("XDG_CONFIG_HOME", ".config");
}

std::string PosixEnvironment::DataHome() const {
  return XdgDirectory("XDG_DATA_HOME", ".local/share");
}

std::string PosixEnvironment::RuntimeDirectory() const {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  return value != nullptr && value[0] == '/' ? WithSlash(value) : std::string{};
}

// The installation's share/ beside the executable's bin/, wherever the tree was installed or
// moved to: PREFIX/bin/qx reads PREFIX/share/.
std::string PosixEnvironment::SystemDataDirectory() const {
  std::string directory = ProgramDirectory();
  // Covers both an unknown program directory and "/", which has no parent.
  if (directory.size() < 2) return {};
  // Without its slash "/usr/bin/" becomes "/usr/bin", whose last slash then ends the parent
  // "/usr/", giving "/usr/share/".
  directory.pop_back();
  const auto slash = directory.find_last_of('/');
  if (slash == std::string::npos) return {};
  return directory.substr(0, slash + 1) + "share/";
}

bool PosixEnvironment::MakePrivateDirectory(std::string_view path) {
  std::string partial;
  partial.reserve(path.size());
  // Runs one step past the end so that the last component is made too: "/a/b" makes "/a", then
  // "/a/b". The empty prefix before a leading slash is skipped.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
      }
    }
    if (i < path.size()) partial.push_back(path[i]);
  }
  struct stat info {};
  // EEXIST is also what mkdir reports for a plain file of that name, so the result is checked to
  // be a directory.
  return !partial.empty() && ::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool DirectoryIsPrivateTo(std::string_view path, unsigned owner) {
  std::string name(path);
  // "dir/" would name what a link called dir leads to.
  while (name.size() > 1 && name.back() == '/')
    name.pop_back();
  // A NUL inside would end the name early for lstat, and another path would be judged.
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  struct stat info {};
  // lstat looks at a link itself, which is no directory and fails here. Mode 0755 passes, 0775
  // does not.
  return ::lstat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == owner &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool PosixEnvironment::IsPrivateDirectory(std::string_view path) const {
  return DirectoryIsPrivateTo(path, ::geteuid());
}

std::string PosixEnvironment::ExpandHome(std::string_view path) const {
  if (!path.starts_with('~')) return std::string(path);
  // Without a slash the whole path is the user part. For "~bob/x" slash is 4, user is "bob" and
  // "/x" is appended to the home.
  const std::size_t slash = std::min(path.find('/'), path.size());
  const std::string user(path.substr(1, slash - 1));
  std::string home;
  if (user.empty()) {
    home = Home();
  } else if (const passwd* entry = ::getpwnam(user.c_str());
             entry != nullptr && entry->pw_dir != nullptr) {
    home = entry->pw_dir;
  }
  // An unknown user or home leaves the path as it was given, tilde included.
  if (home.empty()) return std::string(path);
  return home + std::string(path.substr(slash));
}

bool PosixEnvironment::IsDirectory(std::string_view path) const {
  const std::string name(path);
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::uint64_t PosixClock::Milliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before multiplying; 2 s and 345678901 ns give 2345. The monotonic clock ignores
  // changes of the system time, so only differences between readings mean anything.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000U +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
}

std::uint32_t PosixClock::Ticks() {
  return static_cast<std::uint32_t>(static_cast<double>(Milliseconds()) * TicksPerSecond / 1000.0);
}

void PosixClock::Sleep(std::uint32_t milliseconds) {
  timespec wait{static_cast<time_t>(milliseconds / 1000U),
                static_cast<long>(milliseconds % 1000U) * 1000000L};
  // nanosleep stores the time left in wait, so an interrupted sleep resumes with the remainder
  // instead of starting over.
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

PosixConsole::PosixConsole(Clock& clock, EventWaiter& waiter, int fd)
    : clock_(clock),
      waiter_(waiter),
      fd_(fd),
      terminal_(::isatty(fd) != 0),
      errorTerminal_(::isatty(STDERR_FILENO) != 0) {}

// If text is still kept here, the transcript set must still exist, because Flush hands it to Send.
PosixConsole::~PosixConsole() {
  Flush();
}

void PosixConsole::Flush() {
  // With nothing to send flushedAt_ stays as it is, so the interval runs from the last real
  // output.
  if (kept_.empty()) return;
  Send(kept_);
  kept_.clear();
  flushedAt_ = clock_.Milliseconds();
}

void PosixConsole::FlushIfDue() {
  // No timer stands behind this: text kept before the interval is over waits for a later call that
  // flushes.
  if (clock_.Milliseconds() - flushedAt_ >= FlushInterval) Flush();
}

void PosixConsole::Send(std::string_view bytes) {
  ++writeCalls_;
  if (transcript_ != nullptr) transcript_->Add(bytes);
  // Nowhere to show it when it fails; messages are not worth a failure.
  WriteAll(waiter_, fd_, bytes);
}

void PosixConsole::Clear() {
  // Only a terminal is cleared; a pipe or file gets just the messages.
  if (terminal_) kept_ += "\x1b[H\x1b[2J";
  Flush();
}

void PosixConsole::Write(std::string_view text) {
  bool lineEnded = false;
  for (const char c : text) {
    if (c == '\n') {
      kept_.push_back('\n');
      lineEnded = true;
    } else {
      AppendUtf8(kept_, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
  }
  // One newline anywhere sends the whole buffer, including an unfinished line after it.
  if (lineEnded) {
    Flush();
  } else {
    FlushIfDue();
  }
}

bool PosixConsole::MoveToColumn(int column) {
  if (!terminal_) return false;
  kept_ += "\r";
  // The terminal takes a count of 0 as 1, so column 0 must be left to the carriage return alone.
  if (column > 0) kept_ += "\x1b[" + std::to_string(column) + "C";
  FlushIfDue();
  return true;
}

void PosixConsole::WriteError(std::string_view line) {
  // What was written before stays before it.
  Flush();
  // A progress line shown there goes first.
  std::string bytes = progressShown_ ? "\r\x1b[K" : "";
  progressShown_ = false;
  for (const char c : line)
    AppendUtf8(bytes, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  bytes.push_back('\n');
  // Bypasses Send, so error lines are neither counted in writeCalls_ nor added to the transcript.
  WriteAll(waiter_, STDERR_FILENO, bytes);
}

void PosixConsole::WriteOutput(std::string_view utf8) {
  // Large blocks to a file or a pipe; a terminal sees each line soon.
  constexpr std::size_t Block = 1 << 16;
  // A progress line goes before output that may reach the same terminal.
  if (progressShown_ && !utf8.empty()) {
    WriteAll(waiter_, STDERR_FILENO, "\r\x1b[K");
    progressShown_ = false;
  }
  kept_.append(utf8);
  if (kept_.size() >= Block) {
    Flush();
  } else if (terminal_) {
    FlushIfDue();
  }
}

bool PosixConsole::ShowProgress(std::string_view utf8) {
  if (!errorTerminal_) return false;
  // What was written before stays before it.
  Flush();
  std::string bytes = "\r";
  bytes.append(utf8);
  // Erasing after the text removes the tail of a longer line shown before.
  bytes += "\x1b[K";
  WriteAll(waiter_, STDERR_FILENO, bytes);
  // An empty text has just erased the line, so later output has nothing to clear.
  progressShown_ = !utf8.empty();
  return true;
}

void PosixConsole::Bell() {
  if (terminal_) kept_ += "\a";
  Flush();
}

// platform_ is declared last, so the services listed here are constructed before it.
PosixPlatform::PosixPlatform()
    : platform_{dos_,    environment_, clock_,  speaker_, console_,  LinuxTraits,
                &video_, &keyboard_,   &mouse_, &host_,   &patterns_} {
  // mouse_ is constructed after keyboard_, so the two are joined only here.
  keyboard_.SetMouse(&mouse_);
  console_.SetTranscript(&transcript_);
  terminal_.SetTranscript(&transcript_);
}

}  // namespace qx
