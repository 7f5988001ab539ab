// What a resident copy and a later start say to each other on the copy's socket: one request
// record and one answer record, both small and versioned. Nothing a peer sends is believed
// beyond its record: an answer of the wrong size, mark or kind is no answer, and every wait for
// one ends in the event waiter within a time limit.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/clock.h"
#include "platform/posix/event_waiter.h"

namespace qx {

enum class CopyRequest : std::uint8_t {
  Signature = 1,  // which copy is there, of which version
  Unload = 2,     // stop being resident, if the copy may
  Register = 3,   // a copy started inside this one: its hooks come first while it lives
};

inline constexpr std::size_t CopyRecordSize = 8;
inline constexpr std::uint8_t CopyProtocolVersion = 1;
using CopyRecord = std::array<std::uint8_t, CopyRecordSize>;
using CopySignature = std::array<std::uint8_t, 6>;

// "QXRQ", the protocol's version, the request, two zeros.
CopyRecord RequestRecord(CopyRequest request);
std::optional<CopyRequest> ReadRequest(std::span<const std::uint8_t> bytes);

struct CopyAnswer {
  CopySignature signature{};
  bool done = false;
};

// The copy's signature ("QXHS" and its version), the request answered, and 1 (done) or 0.
CopyRecord AnswerRecord(const CopySignature& signature, CopyRequest request, bool done);
// Only a whole record, no byte more, that answers the request asked.
std::optional<CopyAnswer> ReadAnswer(std::span<const std::uint8_t> bytes, CopyRequest asked);

// How long a copy is given to answer; a copy that does not answer in time has none.
inline constexpr std::uint64_t CopyAnswerMilliseconds = 1000;

// The process at the other end of a Unix socket runs as this user; its number in pid.
bool PeerIsThisUser(int fd, pid_t* pid = nullptr);

// Reads into into until it is full or the deadline passes; with untilEnd the peer must also
// close in time (an answer is whole only then, and one byte more than a record shows an
// oversized one). The bytes read; signals that came meanwhile are added to signals.
std::size_t ReadFromPeer(EventWaiter& waiter, Clock& clock, int fd, std::span<std::uint8_t> into,
                         bool untilEnd, std::uint64_t deadline, SignalSet* signals = nullptr);

// A connection to the copy whose socket is at path, when one of this user listens there; -1
// else (a stale name left by a copy that was killed is refused at once).
int ConnectToCopy(std::string_view path);
// Sends the request on the connection and reads the answer within the time limit.
std::optional<CopyAnswer> AskOn(EventWaiter& waiter, Clock& clock, int fd, CopyRequest request,
                                std::uint64_t milliseconds = CopyAnswerMilliseconds);
// Asks the copy whose socket is at path. Nothing when no copy of this user answers there in
// time, or answers no record. A registration's connection is held: it is given in held and
// lasts as long as the registration (-1 otherwise).
std::optional<CopyAnswer> AskCopy(EventWaiter& waiter, Clock& clock, std::string_view path,
                                  CopyRequest request, int* held = nullptr);

}  // namespace qx
