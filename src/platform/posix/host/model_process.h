// The model of the application's screen runs in a process of its own, so that no fault of the
// emulator on hostile output reaches the host, the shell or the user's terminal. The host
// forks it, feeds it the application's output through a socket without ever waiting for it,
// and asks it for the screen when a pop-up takes it. The model's process keeps no rights it
// does not need: it opens nothing, is held to a few system calls by a seccomp filter, and has
// limits on its memory and processor time. One that dies, stops answering or takes nothing
// for a while is replaced at once; the new one knows the screen again from the application's
// next full redraw.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/posix/event_waiter.h"
#include "platform/posix/host/model_snapshot.h"

namespace qx {

class ModelProcess {
 public:
  // Output not yet taken by the model beyond which it is told to drop what it has.
  static constexpr std::size_t QueueLimit = std::size_t{1} << 20;
  // How long a request for the screen is waited for.
  static constexpr std::uint64_t AnswerMilliseconds = 1000;
  // How long a model may take nothing while output waits for it.
  static constexpr std::uint64_t StallMilliseconds = 2000;
  // Output is sent once this much waits or it has waited HoldMilliseconds: a flood goes to the
  // model in a few large writes, not in one write and one wake of the model for each read of
  // the pty.
  static constexpr std::size_t SendBytes = std::size_t{64} * 1024;
  static constexpr std::uint64_t HoldMilliseconds = 5;

  ModelProcess(EventWaiter& waiter, Clock& clock) : waiter_(waiter), clock_(clock) {}
  ~ModelProcess();
  ModelProcess(const ModelProcess&) = delete;
  ModelProcess& operator=(const ModelProcess&) = delete;

  // A model of a blank screen of the size.
  void Start(int rows, int columns);
  // The application's output, in order; never waits.
  void Output(std::string_view bytes);
  // What the engine left on the screen, as if the application had drawn it: for the model
  // alone, the modes are the application's.
  void Draw(std::string_view bytes);
  void Resize(int rows, int columns);
  // Writes what waits as far as the model takes it, once enough waits, it has waited long
  // enough or the model had no room for it before.
  void Pump();
  // Writes what waits as far as the model takes it, now.
  void Flush();
  // The socket to watch for room while output the model had no room for waits; -1 otherwise.
  int WriteWatch() const { return queue_.empty() || !full_ ? -1 : fd_; }
  // When output held is sent, or a model that takes nothing is replaced.
  std::optional<std::uint64_t> Deadline() const;
  // Replaces a model that has taken nothing for too long.
  void CheckStalled();
  // A child process changed state: a model that has ended is replaced.
  void Reap();
  // The screen as the model has it, or blank when it lost it or did not answer in time.
  // Signals that came meanwhile are added to signals.
  ScreenSnapshot Screen(SignalSet& signals);

  // Ends the model for good, until the next Start: nothing is fed to it any more.
  void Stop();

  pid_t Pid() const { return pid_; }
  // The modes of the application's terminal, followed here in the host.
  const ModelModes& Modes() const { return modes_.Modes(); }

 private:
  void Replace();
  void Queue(char type, std::string_view payload);

  EventWaiter& waiter_;
  Clock& clock_;
  pid_t pid_ = -1;
  int fd_ = -1;
  int rows_ = 0;
  int columns_ = 0;
  std::deque<std::string> queue_;  // frames not yet written; the first may be begun
  std::size_t written_ = 0;        // of the first frame
  std::size_t queued_ = 0;         // bytes in the queue
  std::uint64_t progress_ = 0;     // when the model last took bytes or output began to wait
  std::uint64_t sendAt_ = 0;       // when output that began to wait is sent at the latest
  bool full_ = false;              // the model's socket had no room for the last write
  std::uint32_t serial_ = 0;
  std::uint64_t started_ = 0;
  int quickEnds_ = 0;  // models in a row that ended soon after they started
  ModeTracker modes_;
};

// The model's own side: reads requests from the socket until the host closes it. Never
// returns.
[[noreturn]] void RunModel(int fd, int rows, int columns);

}  // namespace qx
