// The one wait: each kind of source wakes it and says so, and nothing else does.
#include "platform/posix/event_waiter.h"

#include <fcntl.h>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <thread>

#include "platform/posix/posix_platform.h"

namespace qx {
namespace {

// Owns both ends of a pipe for one test. An end is -1 when it is not open, and the destructor
// closes only the others.
struct Pipe {
  // If pipe() fails the array keeps its -1 values, so nothing is closed later.
  Pipe() { EXPECT_EQ(::pipe(fds.data()), 0); }
  ~Pipe() {
    for (const int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  // The tests never read this byte back, so the reader stays readable until the pipe goes away.
  void Put() const { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void CloseWriter() {
    ::close(fds[1]);
    // Without this the destructor would close the same number again, which could by then belong to
    // another descriptor.
    fds[1] = -1;
  }
  int Reader() const { return fds[0]; }
  int Writer() const { return fds[1]; }
  std::array<int, 2> fds{-1, -1};
};

struct Waiting : testing::Test {
  Waiting() { TakeSignals(); }  // nothing left over from another test
  // Declared before the waiter, which is constructed from it; members are initialised in this
  // order.
  PosixClock clock;
  EventWaiter waiter{clock};
  // Wait and ArmTimer take points on the clock, not durations: In(20) at time 500 is 520.
  std::uint64_t In(std::uint64_t ms) { return clock.Milliseconds() + ms; }
};

TEST_F(Waiting, ADeadlineWithNothingElseIsATimeout) {
  Pipe terminal;
  waiter.SetTerminal(terminal.Reader());
  const WaitResult result = waiter.Wait(In(20));
  EXPECT_TRUE(result.timedOut);
  EXPECT_FALSE(result.terminalReadable);
  EXPECT_TRUE(result.signals.Empty());
  EXPECT_EQ(result.readyCount, 0U);
}

TEST_F(Waiting, TheTerminalAndFurtherSourcesEachWakeIt) {
  Pipe terminal;
  Pipe pty;
  waiter.SetTerminal(terminal.Reader());
  ASSERT_TRUE(waiter.AddSource(pty.Reader()));
  terminal.Put();
  // The byte is already there, so ten seconds is only a limit for a failing run.
  WaitResult result = waiter.Wait(In(10'000));
  EXPECT_TRUE(result.terminalReadable);
  EXPECT_FALSE(result.timedOut);
  EXPECT_FALSE(result.Ready(pty.Reader()));

  // The first pipe still holds its unread byte and would wake the wait again, so an empty one
  // takes its place.
  Pipe quiet;
  waiter.SetTerminal(quiet.Reader());
  pty.Put();
  result = waiter.Wait(In(10'000));
  EXPECT_TRUE(result.Ready(pty.Reader()));
  EXPECT_FALSE(result.terminalReadable);

  waiter.RemoveSource(pty.Reader());
  EXPECT_TRUE(waiter.Wait(In(20)).timedOut);  // its byte is still there, but it is not watched
}

TEST_F(Waiting, ATerminalThatHungUpIsGone) {
  Pipe terminal;
  waiter.SetTerminal(terminal.Reader());
  terminal.CloseWriter();
  // Closing the last writer is the only event here; a hang-up that went unnoticed would block the
  // test.
  const WaitResult result = waiter.Wait(std::nullopt);
  EXPECT_TRUE(result.terminalGone);
}

// A pseudo-terminal whose other side has closed polls as readable and hung up at once; it is
// gone, never a terminal with input that reads as nothing for ever.
TEST_F(Waiting, APseudoTerminalWhoseOtherSideClosedIsGone) {
  // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ::close(master);
  waiter.SetTerminal(slave);
  EXPECT_TRUE(waiter.Wait(In(1000)).terminalGone);
  ::close(slave);
}

TEST_F(Waiting, RoomToWriteWakesItOnlyWhenWatched) {
  Pipe pipe;
  waiter.SetWriteWatch(pipe.Writer());
  EXPECT_TRUE(waiter.Wait(In(1000)).writable) << "an empty pipe has room";
  // The pipe still has room, so the timeout below shows that -1 ended the watch.
  waiter.SetWriteWatch(-1);
  EXPECT_TRUE(waiter.Wait(In(20)).timedOut);
}

TEST_F(Waiting, SignalsWakeItAtOnceWithoutADeadline) {
  for (const auto& [signal, event] :
       {std::pair{SIGWINCH, SignalEvent::Resize}, std::pair{SIGCHLD, SignalEvent::Child},
        std::pair{SIGCONT, SignalEvent::Continue}}) {
    // A structured binding cannot be captured by name in C++17, so its value is copied into the
    // lambda.
    std::thread raiser([signal = signal] {
      // Gives the main thread time to be inside the wait before the signal comes.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ::kill(::getpid(), signal);
    });
    // No deadline: only the signal can end this wait.
    const WaitResult result = waiter.Wait(std::nullopt);
    // A joinable std::thread that is destroyed ends the program, so the join comes before the
    // checks.
    raiser.join();
    EXPECT_TRUE(result.signals.Has(event)) << signal;
    EXPECT_FALSE(result.timedOut);
  }
}

TEST_F(Waiting, ASignalBeforeTheWaitIsNotLost) {
  ::kill(::getpid(), SIGWINCH);
  const WaitResult result = waiter.Wait(In(10'000));
  EXPECT_TRUE(result.signals.Has(SignalEvent::Resize));
  EXPECT_TRUE(waiter.Wait(In(10)).signals.Empty());  // and it is reported once
}

TEST_F(Waiting, TimersBecomeDueInTheirOrderAndOnce) {
  // Armed in neither rising nor falling order, so the order of arming cannot pass for the order of
  // expiry. The cancelled timer would have been the first, at 10 ms.
  const int late = waiter.ArmTimer(In(60));
  const int early = waiter.ArmTimer(In(20));
  const int cancelled = waiter.ArmTimer(In(10));
  waiter.CancelTimer(cancelled);
  WaitResult result = waiter.Wait(std::nullopt);
  EXPECT_TRUE(result.TimerExpired(early));
  EXPECT_FALSE(result.TimerExpired(late));
  EXPECT_FALSE(result.TimerExpired(cancelled));
  // Ends at the 60 ms timer; the one already reported must not show up again.
  result = waiter.Wait(std::nullopt);
  EXPECT_TRUE(result.TimerExpired(late));
  EXPECT_FALSE(result.TimerExpired(early));
}

}  // namespace
}  // namespace qx
