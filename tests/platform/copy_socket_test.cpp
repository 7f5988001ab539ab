// The records a resident copy and a later start exchange, and the asking over a real socket:
// whatever a peer sends, a start believes no more than a whole record of this user's copy,
// and never waits past its time limit.
#include "platform/posix/host/copy_socket.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "tests/support/unprivileged.h"

namespace qx {
namespace {

constexpr CopySignature Signature = {'Q', 'X', 'H', 'S', 0x83, 0x00};

std::vector<std::uint8_t> Bytes(const CopyRecord& record) {
  return {record.begin(), record.end()};
}

TEST(CopyRecords, ARequestIsReadBackAndNothingElseIsOne) {
  for (const CopyRequest request :
       {CopyRequest::Signature, CopyRequest::Unload, CopyRequest::Register}) {
    EXPECT_EQ(ReadRequest(Bytes(RequestRecord(request))), request);
  }
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  const Case broken[] = {
      {"another mark", 0, 'Z'},  {"another protocol", 4, 2}, {"no such request", 5, 0},
      {"a later request", 5, 4}, {"a byte not zero", 6, 1},  {"the last not zero", 7, 9},
  };
  for (const Case& c : broken) {
    std::vector<std::uint8_t> bytes = Bytes(RequestRecord(CopyRequest::Unload));
    bytes[c.at] = c.value;
    EXPECT_FALSE(ReadRequest(bytes)) << c.name;
  }
  std::vector<std::uint8_t> longer = Bytes(RequestRecord(CopyRequest::Unload));
  longer.push_back(0);
  EXPECT_FALSE(ReadRequest(longer));
  EXPECT_FALSE(ReadRequest(std::span(longer).first(7)));
}

TEST(CopyRecords, AnAnswerIsBelievedOnlyWholeAndForTheRequestAsked) {
  const auto answer =
      ReadAnswer(Bytes(AnswerRecord(Signature, CopyRequest::Unload, true)), CopyRequest::Unload);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->signature, Signature);
  EXPECT_TRUE(answer->done);
  EXPECT_FALSE(
      ReadAnswer(Bytes(AnswerRecord(Signature, CopyRequest::Unload, false)), CopyRequest::Unload)
          ->done);
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  const Case broken[] = {
      {"another mark", 2, 'R'},
      {"the answer to another request", 6, 1},
      {"neither done nor refused", 7, 2},
  };
  for (const Case& c : broken) {
    std::vector<std::uint8_t> bytes = Bytes(AnswerRecord(Signature, CopyRequest::Unload, true));
    bytes[c.at] = c.value;
    EXPECT_FALSE(ReadAnswer(bytes, CopyRequest::Unload)) << c.name;
  }
  std::vector<std::uint8_t> longer = Bytes(AnswerRecord(Signature, CopyRequest::Unload, true));
  longer.push_back(1);
  EXPECT_FALSE(ReadAnswer(longer, CopyRequest::Unload)) << "oversized";
  EXPECT_FALSE(ReadAnswer(std::span(longer).first(5), CopyRequest::Unload)) << "short";
}

// A socket in a directory of the test's own, and a peer that answers what it is told to.
struct CopySocket : testing::Test {
  CopySocket() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qx-copy-XXXXXX").string();
    directory = ::mkdtemp(pattern.data());
    path = directory + "/copy.socket";
  }
  ~CopySocket() override {
    if (listener >= 0) ::close(listener);
    std::filesystem::remove_all(directory);
  }
  void Listen() {
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
  }
  // Connects, then the peer sends bytes (as much as the socket takes) and ends them when told
  // (it still takes the request, as a copy reads it first).
  std::optional<CopyAnswer> Ask(const std::vector<std::uint8_t>& bytes, bool close) {
    const int fd = ConnectToCopy(path);
    EXPECT_GE(fd, 0);
    if (fd < 0) return std::nullopt;
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    [[maybe_unused]] const ssize_t put = ::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (close) ::shutdown(peer, SHUT_WR);
    auto answer = AskOn(waiter, clock, fd, CopyRequest::Unload, 100);
    ::close(peer);
    ::close(fd);
    return answer;
  }

  std::string directory;
  std::string path;
  int listener = -1;
  PosixClock clock;
  EventWaiter waiter{clock};
};

TEST_F(CopySocket, AMalformedOrOversizedAnswerIsRefusedWithoutAHang) {
  Listen();
  const std::vector<std::uint8_t> whole = Bytes(AnswerRecord(Signature, CopyRequest::Unload, true));
  std::vector<std::uint8_t> extra = whole;
  extra.push_back('!');
  const std::vector<std::uint8_t> flood(std::size_t{1} << 20, 'Q');
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool close;
    bool believed;
  };
  const Case cases[] = {
      {"a whole record", whole, true, true},
      {"nothing", {}, true, false},
      {"a record cut short", std::vector(whole.begin(), whole.end() - 1), true, false},
      {"a byte more", extra, true, false},
      {"a flood that never ends", flood, false, false},
      {"a record without its end", whole, false, false},
  };
  for (const Case& c : cases) {
    const auto answer = Ask(c.bytes, c.close);
    EXPECT_EQ(answer.has_value(), c.believed) << c.name;
  }
}

TEST_F(CopySocket, AStaleNameLeftByAKilledCopyIsNoCopy) {
  Listen();
  ::close(listener);  // as the kernel does for a copy killed with SIGKILL: the name stays
  listener = -1;
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_LT(ConnectToCopy(path), 0);
  EXPECT_FALSE(AskCopy(waiter, clock, path, CopyRequest::Signature));
  EXPECT_LT(ConnectToCopy(directory + "/none.socket"), 0);
}

// A socket of another user is no copy of this one's, and a start of another user is not
// answered; needs root to be another user.
TEST_F(CopySocket, AnotherUsersSocketOrPeerIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(::chmod(directory.c_str(), 0777), 0);
  Listen();
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  // Another user connects to this user's socket: the copy's side sees who it is.
  EXPECT_TRUE(test::InChild([&] {
    if (::setgid(test::NobodyId) != 0 || ::setuid(test::NobodyId) != 0) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  }));
  const int peer = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
  ASSERT_GE(peer, 0);
  EXPECT_FALSE(PeerIsThisUser(peer));
  ::close(peer);
  // This user asks at a socket another user listens on.
  ::close(listener);
  listener = -1;
  ::unlink(path.c_str());
  std::array<int, 2> ready{};
  ASSERT_EQ(::pipe(ready.data()), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    if (::setgid(test::NobodyId) != 0 || ::setuid(test::NobodyId) != 0) ::_exit(1);
    Listen();
    [[maybe_unused]] const ssize_t put = ::write(ready[1], "r", 1);
    ::pause();
    ::_exit(0);
  }
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  EXPECT_LT(ConnectToCopy(path), 0);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace qx
