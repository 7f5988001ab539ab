/*
 * Carries one request and one answer of eight bytes each over a Unix stream socket. The asking
 * side goes from AskCopy through ConnectToCopy to AskOn, which sends the request and collects the
 * reply with ReadFromPeer. RequestRecord pairs with ReadRequest and AnswerRecord with ReadAnswer,
 * so a change to a record's layout must be made in both of a pair. Failures come back as -1, zero
 * bytes or an empty optional.
 */
#include "platform/posix/host/copy_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx {
namespace {

// The two marks differ, so a request sent straight back is not taken for an answer.
constexpr std::array<std::uint8_t, 4> RequestMark = {'Q', 'X', 'R', 'Q'};
constexpr std::array<std::uint8_t, 4> AnswerMark = {'Q', 'X', 'H', 'S'};

// A range test, which needs the kinds to stay without gaps: 1 to 3 pass, 0 and 4 do not. A kind
// added after Register must move the upper bound.
bool KnownRequest(std::uint8_t kind) {
  return kind >= static_cast<std::uint8_t>(CopyRequest::Signature) &&
         kind <= static_cast<std::uint8_t>(CopyRequest::Register);
}

}  // namespace

int ConnectToCopy(std::string_view path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The longest path allowed leaves one byte of the zeroed sun_path as its terminator. An empty
  // one would leave a leading zero, which Linux reads as an abstract name.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.data(), path.size());
  // Non-blocking, so neither connect nor a later recv can hang outside the waiter.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // A listening socket takes the connection at once or refuses it (a stale name: ECONNREFUSED).
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      !PeerIsThisUser(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

CopyRecord RequestRecord(CopyRequest request) {
  return {RequestMark[0],
          RequestMark[1],
          RequestMark[2],
          RequestMark[3],
          CopyProtocolVersion,
          static_cast<std::uint8_t>(request),
          0,
          0};
}

std::optional<CopyRequest> ReadRequest(std::span<const std::uint8_t> bytes) {
  // The size is tested first, which keeps the indexing after it within the bytes.
  if (bytes.size() != CopyRecordSize ||
      !std::equal(RequestMark.begin(), RequestMark.end(), bytes.begin()) ||
      bytes[4] != CopyProtocolVersion || !KnownRequest(bytes[5]) || bytes[6] != 0 ||
      bytes[7] != 0) {
    return std::nullopt;
  }
  return static_cast<CopyRequest>(bytes[5]);
}

CopyRecord AnswerRecord(const CopySignature& signature, CopyRequest request, bool done) {
  CopyRecord record{};
  std::copy(signature.begin(), signature.end(), record.begin());
  // Bytes 0 to 5 are the signature, which has to begin with AnswerMark for ReadAnswer to accept
  // the record.
  record[6] = static_cast<std::uint8_t>(request);
  record[7] = done ? 1 : 0;
  return record;
}

std::optional<CopyAnswer> ReadAnswer(std::span<const std::uint8_t> bytes, CopyRequest asked) {
  if (bytes.size() != CopyRecordSize ||
      !std::equal(AnswerMark.begin(), AnswerMark.end(), bytes.begin()) ||
      bytes[6] != static_cast<std::uint8_t>(asked) || bytes[7] > 1) {
    return std::nullopt;
  }
  CopyAnswer answer;
  // The last two signature bytes are not checked here; the caller gets them as they came.
  std::copy_n(bytes.begin(), answer.signature.size(), answer.signature.begin());
  answer.done = bytes[7] == 1;
  return answer;
}

// The kernel supplies the credentials, not the peer's own bytes. pid is written only on success.
bool PeerIsThisUser(int fd, pid_t* pid) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      credentials.uid != ::getuid()) {
    return false;
  }
  if (pid != nullptr) *pid = credentials.pid;
  return true;
}

// For an eight-byte record read with untilEnd into nine bytes: eight and a close give 8, eight
// without a close by the deadline give 0, and nine give 9, which ReadAnswer refuses. Also 0 when
// the waiter has no place free.
std::size_t ReadFromPeer(EventWaiter& waiter, Clock& clock, int fd, std::span<std::uint8_t> into,
                         bool untilEnd, std::uint64_t deadline, SignalSet* signals) {
  if (!waiter.AddSource(fd)) return 0;
  std::size_t have = 0;
  while (have < into.size() && clock.Milliseconds() < deadline) {
    const WaitResult result = waiter.Wait(deadline);
    if (signals != nullptr) signals->Merge(result.signals);
    // A signal or timer ended the wait; the deadline is absolute, so going round does not extend
    // it.
    if (!result.Ready(fd)) continue;
    const ssize_t n = ::recv(fd, into.data() + have, into.size() - have, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      untilEnd = false;  // the peer has closed: what came is all
      break;
    }
    have += static_cast<std::size_t>(n);
  }
  waiter.RemoveSource(fd);
  // Without the end seen in time, a record that waits for it is not whole.
  return untilEnd && have < into.size() ? 0 : have;
}

// Once the request is sent the waiter is left without a terminal, so a caller that wants keys
// afterwards must set it again. The connection stays the caller's to close.
std::optional<CopyAnswer> AskOn(EventWaiter& waiter, Clock& clock, int fd, CopyRequest request,
                                std::uint64_t milliseconds) {
  const CopyRecord asked = RequestRecord(request);
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE. A partial send counts as
  // failure.
  if (::send(fd, asked.data(), asked.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(asked.size())) {
    return std::nullopt;
  }
  // Keys typed meanwhile wait in the terminal.
  waiter.SetTerminal(-1);
  // One byte more than a record: a peer that sends more is no copy. A registration stays
  // open, so its answer is the record alone.
  const bool heldOpen = request == CopyRequest::Register;
  std::array<std::uint8_t, CopyRecordSize + 1> got{};
  const std::span<std::uint8_t> into =
      heldOpen ? std::span<std::uint8_t>(got).first(CopyRecordSize) : std::span<std::uint8_t>(got);
  const std::size_t have =
      ReadFromPeer(waiter, clock, fd, into, !heldOpen, clock.Milliseconds() + milliseconds);
  return ReadAnswer(std::span(got).first(have), request);
}

std::optional<CopyAnswer> AskCopy(EventWaiter& waiter, Clock& clock, std::string_view path,
                                  CopyRequest request, int* held) {
  // Set first, so that each early return leaves it at -1.
  if (held != nullptr) *held = -1;
  const int fd = ConnectToCopy(path);
  if (fd < 0) return std::nullopt;
  const std::optional<CopyAnswer> answer = AskOn(waiter, clock, fd, request);
  // Only a registration the copy agreed to keeps its connection, and the caller then owns the
  // descriptor. A refusal closes it, though the answer is still returned with done false.
  if (answer && answer->done && held != nullptr && request == CopyRequest::Register) {
    *held = fd;
  } else {
    ::close(fd);
  }
  return answer;
}

}  // namespace qx
