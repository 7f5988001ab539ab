// The console keeps its output: a line reaches the terminal when it ends, a counter that
// rewrites its line at most every 50 ms, and nothing is lost or reordered.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/posix/posix_platform.h"
#include "platform/sim/sim_platform.h"

namespace qx {
namespace {

std::string Drain(int fd) {
  std::string all;
  std::array<char, 4096> bytes{};
  for (ssize_t got; (got = ::read(fd, bytes.data(), bytes.size())) > 0;)
    all.append(bytes.data(), static_cast<std::size_t>(got));
  return all;
}

TEST(PosixConsole, ACounterReachesThePipeEveryFiftyMillisecondsAndLinesAtOnce) {
  std::array<int, 2> pipe{};
  ASSERT_EQ(::pipe2(pipe.data(), O_NONBLOCK), 0);
  SimClock clock;
  std::string expected;
  {
    EventWaiter waiter{clock};
    PosixConsole console(clock, waiter, pipe[1]);
    console.Write("Locating Help Files:");
    expected += "Locating Help Files:";
    for (int file = 1; file <= 1024; ++file) {
      clock.milliseconds += 1;   // a file a millisecond
      console.MoveToColumn(20);  // a pipe has no columns: nothing is written for it
      console.Write(std::to_string(file));
      expected += std::to_string(file);
    }
    console.Write("\n");
    expected += "\n";
    EXPECT_LT(console.WriteCalls(), 30U) << "about one write per 50 ms of counting";
    EXPECT_GT(console.WriteCalls(), 10U) << "the counter still shows progress";
    console.Write("done");
    expected += "done";
  }  // what is left goes out at the end
  ::close(pipe[1]);
  EXPECT_EQ(Drain(pipe[0]), expected);
  ::close(pipe[0]);
}

}  // namespace
}  // namespace qx
