#include "platform/posix/host/typed_key_watch.h"

#include <algorithm>
#include <utility>

namespace qx {

TypedKeyWatch::Result TypedKeyWatch::Feed(std::string_view bytes, std::uint64_t now,
                                          const KeyTest& takes) {
  if (held_.empty()) heldSince_ = now;
  held_.append(bytes);
  Result result;
  std::size_t at = 0;
  while (at < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(at);
    events_.clear();
    Decoded what;
    std::size_t used = decoder_.DecodeOne(rest, now, false, events_, what);
    // A terminal sends a key's sequence in one write: a lone Esc at the end of a read is the
    // Esc key, not the start of a sequence, and is not held.
    if (used == 0 && rest == "\x1b") used = decoder_.DecodeOne(rest, now, true, events_, what);
    if (used == 0) break;
    if (what.answer) {
      held_.erase(at, used);
      continue;
    }
    for (const InputEvent& event : events_) {
      if (what.pasted || event.kind != InputEvent::Kind::Key) continue;
      const std::uint8_t shifts = PortShiftFlags(event.key);
      if (!takes(event.key.makeCode, shifts)) continue;
      result.forward = held_.substr(0, at);
      result.taken = true;
      result.key = {event.key.code, event.key.makeCode, shifts};
      result.rest = held_.substr(at + used);
      held_.clear();
      return result;
    }
    at += used;
  }
  result.forward = held_.substr(0, at);
  held_.erase(0, at);
  heldSince_ = now;
  return result;
}

std::string TypedKeyWatch::Expire(std::uint64_t now) {
  if (held_.empty() || now < Deadline()) return {};
  // What was held goes on as typed; the decoder starts afresh after it.
  events_.clear();
  Decoded what;
  std::string_view rest = held_;
  while (!rest.empty()) {
    const std::size_t used = decoder_.DecodeOne(rest, now, true, events_, what);
    rest.remove_prefix(std::max<std::size_t>(used, 1));
  }
  return std::exchange(held_, {});
}

std::uint64_t TypedKeyWatch::Deadline() const {
  return held_.empty() ? 0 : heldSince_ + KeyDecoder::DefaultEscapeTimeout;
}

}  // namespace qx
