// The terminal's answer to "where is the cursor", found among whatever else was typed; writes
// to a terminal that another program left non-blocking; and a host's output passed on by a
// thread of its own.
#include "platform/posix/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "platform/posix/event_waiter.h"
#include "platform/posix/posix_platform.h"

namespace qx {
namespace {

TEST(CursorReport, IsTakenOutOfTheInputAroundIt) {
  struct Case {
    const char* input;
    bool found;
    int column;
    int row;
    const char* left;
  };
  const Case cases[] = {
      {"\x1b[24;1R", true, 0, 23, ""},
      {"ab\x1b[3;17Rcd", true, 16, 2, "abcd"},
      {"\x1b[A\x1b[5;9R", true, 8, 4, "\x1b[A"},  // a key before the report stays
      {"\x1b[12;", false, 0, 0, "\x1b[12;"},      // not all of it yet
      {"\x1b[;5R", false, 0, 0, "\x1b[;5R"},
      {"\x1b[1;2;3R", false, 0, 0, "\x1b[1;2;3R"},
      {"\x1b[99999;99999R", true, 9998, 9998, ""},  // capped, never overflows
      {"plain", false, 0, 0, "plain"},
  };
  for (const auto& c : cases) {
    std::string input = c.input;
    const auto position = TakeCursorReport(input);
    ASSERT_EQ(position.has_value(), c.found) << c.input;
    if (position) {
      EXPECT_EQ(position->column, c.column) << c.input;
      EXPECT_EQ(position->row, c.row) << c.input;
    }
    EXPECT_EQ(input, c.left) << c.input;
  }
}

// A pseudo-terminal whose program side is non-blocking, as node leaves the shared terminal,
// and raw, so what is written arrives unchanged.
struct NonBlockingPty {
  NonBlockingPty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(slave, 0);
    termios modes{};
    ::tcgetattr(slave, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(slave, TCSANOW, &modes);
  }
  ~NonBlockingPty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  // Reads what the program side wrote, with a pause after each piece, until want bytes came or
  // nothing more comes.
  std::string DrainSlowly(std::size_t want) const {
    std::string got;
    std::array<char, 4096> bytes{};
    while (got.size() < want) {
      pollfd input{master, POLLIN, 0};
      if (::poll(&input, 1, 2000) <= 0) break;
      const ssize_t n = ::read(master, bytes.data(), bytes.size());
      if (n <= 0) break;
      got.append(bytes.data(), static_cast<std::size_t>(n));
      if (got.size() % (16 * 1024) < bytes.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return got;
  }
  int master = -1;
  int slave = -1;
};

// Lines that differ from each other, so a piece lost anywhere shows.
std::string KnownText(std::size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line)
    text += "line " + std::to_string(line) + " of the known text\n";
  text.resize(size);
  return text;
}

// Where two texts first differ; npos when they are equal.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? std::string::npos : common;
}

TEST(TerminalWrite, ANonBlockingTerminalDrainedSlowlyGetsEveryByte) {
  NonBlockingPty pty;
  PosixClock clock;
  EventWaiter waiter{clock};
  const Terminal terminal(waiter, -1, pty.slave);
  const std::string text = KnownText(std::size_t{1} << 20);
  std::string arrived;
  std::thread reader([&] { arrived = pty.DrainSlowly(text.size()); });
  // Far more than the terminal holds: most of it has to wait for the reader.
  terminal.Write(text);
  reader.join();
  EXPECT_EQ(arrived.size(), text.size());
  EXPECT_EQ(FirstDifference(arrived, text), std::string::npos);
}

// A pipe whose writing end is non-blocking and full: unlike a pseudo-terminal, nothing makes
// room in it but a read.
struct FullPipe {
  FullPipe() {
    EXPECT_EQ(::pipe2(fds.data(), O_NONBLOCK), 0);
    while (::write(fds[1], "fill", 4) > 0) {
    }
  }
  ~FullPipe() {
    for (const int fd : fds)
      ::close(fd);
  }
  int Writer() const { return fds[1]; }
  std::array<int, 2> fds{-1, -1};
};

// The wait for room is a wait of the program: a signal ends it and is still there for the
// next wait, so whoever waits there acts on it.
TEST(TerminalWrite, ASignalDuringTheWaitForRoomIsKeptForTheNextWait) {
  const FullPipe pipe;
  PosixClock clock;
  EventWaiter waiter{clock};
  TakeSignals();
  std::thread raiser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(::getpid(), SIGWINCH);
  });
  const RoomResult room = waiter.WaitForRoom(pipe.Writer());
  raiser.join();
  EXPECT_TRUE(room.signals.Has(SignalEvent::Resize));
  EXPECT_FALSE(room.room) << "nobody has read";
  const WaitResult next = waiter.Wait(clock.Milliseconds() + 10'000);
  EXPECT_TRUE(next.signals.Has(SignalEvent::Resize));
  EXPECT_FALSE(next.timedOut) << "reported at once";
}

// The user's terminal closes while a write waits for it: the write ends, it does not spin.
TEST(TerminalWrite, ATerminalThatGoesWhileAWriteWaitsEndsTheWrite) {
  NonBlockingPty pty;
  PosixClock clock;
  EventWaiter waiter{clock};
  std::thread closer([&pty] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::close(std::exchange(pty.master, -1));
  });
  // Far more than the terminal holds without a reader.
  EXPECT_FALSE(WriteAll(waiter, pty.slave, KnownText(std::size_t{1} << 20)));
  closer.join();
}

// A terminate or hang-up signal during the wait ends the process as the signal does, as it
// would end a program blocked in a write; a host passes it on to its application first.
TEST(TerminalWriteDeathTest, ATerminatingSignalDuringTheWaitEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          // The application a host would pass the signal to; it ends with this process.
          const pid_t application = ::fork();
          if (application == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::pause();
            ::_exit(0);
          }
          ForwardTerminatingSignals(application);
          const FullPipe pipe;
          PosixClock clock;
          EventWaiter waiter{clock};
          std::thread raiser([signal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::kill(::getpid(), signal);
          });
          raiser.detach();
          WriteAll(waiter, pipe.Writer(), "more");
          ::kill(application, SIGKILL);
          ::_exit(0);
        },
        testing::KilledBySignal(signal), "")
        << signal;
  }
}

// A hosted application's output goes on by a thread of its own; whatever the program writes
// itself after it (a pop-up) comes after all of it, on a terminal left non-blocking or not,
// however slowly the terminal drains.
TEST(TerminalPass, EveryBytePassedArrivesBeforeWhatIsWrittenNext) {
  for (const bool nonBlocking : {true, false}) {
    NonBlockingPty pty;
    if (!nonBlocking) ::fcntl(pty.slave, F_SETFL, ::fcntl(pty.slave, F_GETFL) & ~O_NONBLOCK);
    PosixClock clock;
    EventWaiter waiter{clock};
    Terminal terminal(waiter, pty.slave, pty.slave);
    terminal.Host();
    ASSERT_TRUE(terminal.Hosted());
    // Several times what the relay holds, in pieces a pty is read in: whole reads, which go
    // by the thread, and short ones, which are written at once when the thread is idle.
    const std::string text = KnownText(std::size_t{1} << 20);
    const std::string after = "\x1b[?1049h the pop-up";
    std::string arrived;
    std::thread reader([&] { arrived = pty.DrainSlowly(text.size() + after.size()); });
    constexpr std::array<std::size_t, 4> Pieces = {4095, 1, 200, 3000};
    for (std::size_t at = 0, piece = 0; at < text.size(); at += Pieces[piece++ % Pieces.size()])
      terminal.Pass(std::string_view(text).substr(at, Pieces[piece % Pieces.size()]));
    terminal.Write(after);
    reader.join();
    EXPECT_EQ(FirstDifference(arrived, text + after), std::string::npos) << nonBlocking;
  }
}

// The user's terminal closes while output is passed on: what is passed is dropped, and
// neither passing more nor a write after it waits.
TEST(TerminalPass, ATerminalThatHasGoneTakesWhatIsPassedWithoutWaiting) {
  NonBlockingPty pty;
  PosixClock clock;
  EventWaiter waiter{clock};
  Terminal terminal(waiter, pty.slave, pty.slave);
  terminal.Host();
  ASSERT_TRUE(terminal.Hosted());
  ::close(std::exchange(pty.master, -1));
  std::promise<void> passed;
  std::future<void> done = passed.get_future();
  std::thread host([&] {
    const std::string text = KnownText(std::size_t{1} << 20);
    for (std::size_t at = 0; at < text.size(); at += 4095)
      terminal.Pass(std::string_view(text).substr(at, 4095));
    terminal.Write("after");
    passed.set_value();
  });
  const bool returned = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "passing waits for a terminal that has gone";
  if (returned) {
    host.join();
  } else {
    host.detach();
    std::_Exit(1);  // the terminal would wait for it again on its way out
  }
}

// A terminate or hang-up signal while the output waits for room ends the process, as it would a
// host blocked in its write.
TEST(TerminalPassDeathTest, ATerminatingSignalWhileOutputWaitsForRoomEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          NonBlockingPty pty;
          PosixClock clock;
          EventWaiter waiter{clock};
          Terminal terminal(waiter, pty.slave, pty.slave);
          terminal.Host();
          std::thread raiser([signal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::kill(::getpid(), signal);
          });
          raiser.detach();
          // Nobody reads: the relay and the terminal fill up, and passing waits.
          terminal.Pass(KnownText(std::size_t{1} << 20));
          ::_exit(0);
        },
        testing::KilledBySignal(signal), "")
        << signal;
  }
}

}  // namespace
}  // namespace qx
