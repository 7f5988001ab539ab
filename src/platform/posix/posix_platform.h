// The services of a Linux machine for the engine.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/posix/event_waiter.h"
#include "platform/posix/host/pty_host.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/posix_patterns.h"
#include "platform/posix/terminal/posix_keyboard.h"
#include "platform/posix/terminal/posix_video.h"
#include "platform/posix/terminal/terminal.h"

namespace qx {

class PosixEnvironment final : public Environment {
 public:
  std::optional<std::string> Variable(std::string_view name) const override;
  std::string ProgramDirectory() const override;
  std::string ConfigHome() const override;
  std::string DataHome() const override;
  std::string RuntimeDirectory() const override;
  std::string SystemDataDirectory() const override;
  bool MakePrivateDirectory(std::string_view path) override;
  bool IsPrivateDirectory(std::string_view path) const override;
  bool IsDirectory(std::string_view path) const override;
  std::string ExpandHome(std::string_view path) const override;

 private:
  std::string Home() const;
  std::string XdgDirectory(const char* variable, std::string_view fallbackUnderHome) const;
};

// The rule of IsPrivateDirectory for the user owner: a directory itself (not a link to one),
// owned by owner, that neither its group nor others may write to; a sticky directory that
// others may write to (/tmp) is not private either, since they may place names in it.
bool DirectoryIsPrivateTo(std::string_view path, unsigned owner);

class PosixClock final : public Clock {
 public:
  std::uint32_t Ticks() override;
  std::uint64_t Milliseconds() override;
  void Sleep(std::uint32_t milliseconds) override;
};

// Writes to the terminal on standard output. Text is code page 437, shown as UTF-8 glyphs.
// Output is kept until a line ends, the screen is cleared or the terminal is taken, and a
// counter that rewrites its line reaches the terminal at most every FlushInterval. A full
// descriptor that another program left non-blocking is waited for in the waiter.
class PosixConsole final : public Console {
 public:
  static constexpr std::uint64_t FlushInterval = 50;  // milliseconds

  PosixConsole(Clock& clock, EventWaiter& waiter, int fd = 1);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  void Clear() override;
  void Write(std::string_view text) override;
  bool MoveToColumn(int column) override;
  void WriteError(std::string_view line) override;
  void WriteOutput(std::string_view utf8) override;
  bool ShowProgress(std::string_view utf8) override;
  void Bell();
  // Everything kept goes out now.
  void Flush();
  void SetTranscript(Transcript* transcript) { transcript_ = transcript; }
  // How many writes reached the file descriptor.
  std::size_t WriteCalls() const { return writeCalls_; }

 private:
  void FlushIfDue();
  void Send(std::string_view bytes);
  Clock& clock_;
  EventWaiter& waiter_;
  int fd_;
  bool terminal_;
  bool errorTerminal_;
  bool progressShown_ = false;
  std::string kept_;
  std::uint64_t flushedAt_ = 0;
  std::size_t writeCalls_ = 0;
  Transcript* transcript_ = nullptr;
};

// The speaker is the terminal's bell: every tone rings it once.
class PosixSpeaker final : public Speaker {
 public:
  explicit PosixSpeaker(PosixConsole& console) : console_(console) {}
  void Tone(std::uint16_t /*divisor*/) override { console_.Bell(); }
  void Off() override {}

 private:
  PosixConsole& console_;
};

class PosixPlatform {
 public:
  PosixPlatform();
  // What the console keeps goes out while the transcript it is recorded in still exists.
  ~PosixPlatform() { console_.Flush(); }
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Platform& platform() { return platform_; }
  EventWaiter& waiter() { return waiter_; }

 private:
  PosixDos disk_;
  Dos dos_{disk_};
  PosixEnvironment environment_;
  PosixClock clock_;
  EventWaiter waiter_{clock_};
  PosixConsole console_{clock_, waiter_};
  PosixSpeaker speaker_{console_};
  Terminal terminal_{waiter_};
  PosixVideo video_{terminal_, ChooseColorMode(), &console_};
  PosixKeyboard keyboard_{terminal_, video_, clock_, waiter_};
  PosixMouse mouse_{terminal_};
  Transcript transcript_;
  PosixPatterns patterns_;
  PtyHost host_{terminal_, video_, keyboard_, clock_, waiter_, transcript_};
  Platform platform_;
};

}  // namespace qx
