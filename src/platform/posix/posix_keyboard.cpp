#include "platform/posix/posix_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace qx {

PosixKeyboard::PosixKeyboard(Terminal& terminal, Video& video, Clock& clock)
    : terminal_(terminal), video_(video), clock_(clock) {}

void PosixKeyboard::Deliver() {
  for (const InputEvent& event : events_) {
    if (event.kind == InputEvent::Kind::Mouse) {
      if (mouse_.size() < MouseLimit) mouse_.push_back(event.mouse);
      continue;
    }
    lastMakeCode_ = event.key.makeCode;
    if (pending_.size() < PendingLimit) pending_.push_back(event.key);
  }
  events_.clear();
  while (!pending_.empty() && !buffer_.Full()) {
    buffer_.Put(pending_.front().code, pending_.front().shifts);
    pending_.pop_front();
  }
}

void PosixKeyboard::Pump() {
  // Input is read only while the terminal is in raw mode; before, it belongs to the shell.
  if (!terminal_.Entered()) return;
  std::array<char, 512> bytes{};
  for (;;) {
    const ssize_t got = ::read(terminal_.InputFd(), bytes.data(), bytes.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    decoder_.Feed({bytes.data(), static_cast<std::size_t>(got)}, clock_.Milliseconds(), events_);
    if (static_cast<std::size_t>(got) < bytes.size()) break;
  }
  decoder_.Expire(clock_.Milliseconds(), events_);
  Deliver();
}

KeyBuffer& PosixKeyboard::Buffer() {
  Pump();
  return buffer_;
}

bool PosixKeyboard::WaitForKey(std::uint32_t milliseconds) {
  // Waiting for the user shows the screen, taking the terminal over at the first time; a
  // timed wait (a beep) before that leaves the terminal as it is.
  if (milliseconds == Forever || terminal_.Entered()) video_.Present();
  const std::uint64_t start = clock_.Milliseconds();
  for (;;) {
    Pump();
    if (!buffer_.Empty()) return true;
    const std::uint64_t now = clock_.Milliseconds();
    int timeout = -1;
    if (milliseconds != Forever) {
      if (now - start >= milliseconds) return false;
      timeout = static_cast<int>(milliseconds - (now - start));
    }
    if (decoder_.Pending()) {
      const std::uint64_t due = decoder_.Deadline();
      const int untilDue = due > now ? static_cast<int>(due - now) : 0;
      timeout = timeout < 0 ? untilDue : std::min(timeout, untilDue);
    }
    if (!terminal_.Entered()) {
      // Without a terminal no key can come: wait out the time, never spin.
      if (timeout < 0) return false;
      clock_.Sleep(static_cast<std::uint32_t>(timeout));
      return false;
    }
    pollfd input{terminal_.InputFd(), POLLIN, 0};
    const int ready = ::poll(&input, 1, timeout);
    if (ready < 0 && errno == EINTR) video_.Present();  // a resize repaints the screen
    if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      // The terminal has gone: end as a hang-up does, with the terminal state restored.
      std::raise(SIGHUP);
      return false;
    }
  }
}

}  // namespace qx
