// A hosted application's output on its way to the user's terminal, written there by a thread
// of its own (short output that finds it idle, such as an echo, at once). A write to a terminal
// costs as much as the read from the pty before it; done in turn by one thread, the terminal waits
// while the pty is read and the pty waits while the terminal is written, and a flood runs a tenth
// slower than through a host that has the two in separate processes. The thread only writes:
// everything else, and every wait of the program, stays in the one event waiter.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace qx {

class EventWaiter;

class OutputRelay {
 public:
  // What the relay holds at most: beyond it the application waits, as it would for a slow
  // terminal written directly.
  static constexpr std::size_t Capacity = std::size_t{128} * 1024;
  // Output up to this size that finds the thread idle is written at once (an echo, a prompt, a
  // cursor's move): a wake of the thread would take longer than the write.
  static constexpr std::size_t DirectLimit = 256;

  // Writes to fd; waits in the waiter when it must wait for the thread.
  OutputRelay(EventWaiter& waiter, int fd);
  // Everything put is written first.
  ~OutputRelay();
  OutputRelay(const OutputRelay&) = delete;
  OutputRelay& operator=(const OutputRelay&) = delete;

  // False when it could not start: the bytes are then written directly.
  bool Works() const { return thread_.joinable(); }

  // Takes all of the bytes, waiting for room while Capacity is held. A terminate or hang-up
  // signal during such a wait ends the process, as it would a program blocked in write.
  // Nothing is kept once the terminal has gone.
  void Put(std::string_view bytes);
  // Waits until everything put has been written, or the terminal has gone: what is written
  // next comes after it.
  void Drain();

 private:
  void Run();
  // Writes bytes here when nothing waits for the thread; false when something does.
  bool WriteIfIdle(std::string_view bytes);
  // Writes all of bytes, waiting for a terminal left non-blocking; false when it has gone.
  bool WriteOut(std::string_view bytes) const;
  // Waits until the thread has finished a write. Called without the lock.
  void WaitForThread();

  EventWaiter& waiter_;
  int fd_;
  int wake_ = -1;  // an eventfd the thread signals after a write while wanted_
  std::mutex mutex_;
  std::condition_variable ready_;
  std::string pending_;  // put, not yet taken by the thread
  std::string writing_;  // the thread's, outside the lock
  bool busy_ = false;    // the thread writes writing_
  bool wanted_ = false;  // the caller waits for the thread
  bool gone_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qx
