#include "platform/posix/host/typed_key_watch.h"

#include <algorithm>
#include <utility>

namespace qx {

namespace {
// Bits of the application's mouse modes: the tracking modes (1000, 1002, 1003) and SGR (1006).
constexpr std::uint16_t TrackingModes = 0x07;
constexpr std::uint16_t SgrMode = 0x10;
}  // namespace

bool TypedKeyWatch::ApplicationTakes(char mouseForm) const {
  if ((applicationMouse_ & TrackingModes) == 0) return false;
  return mouseForm != '<' || (applicationMouse_ & SgrMode) != 0;
}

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
    if (what.answer || (what.mouseForm != 0 && !ApplicationTakes(what.mouseForm))) {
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
  std::string_view rest = held_;
  std::string out;
  while (!rest.empty()) {
    Decoded what;
    const std::size_t used =
        std::max<std::size_t>(decoder_.DecodeOne(rest, now, true, events_, what), 1);
    // A report cut short that is not the application's is dropped with the others.
    if (what.mouseForm == 0 || ApplicationTakes(what.mouseForm)) out.append(rest.substr(0, used));
    rest.remove_prefix(std::min(used, rest.size()));
  }
  held_.clear();
  return out;
}

std::uint64_t TypedKeyWatch::Deadline() const {
  return held_.empty() ? 0 : heldSince_ + KeyDecoder::DefaultEscapeTimeout;
}

}  // namespace qx
