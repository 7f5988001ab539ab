// Arbitrary terminal input through the key decoder of a family of terminals, split into reads
// at the positions the first bytes choose, with time passing between them, and an answer to
// the cursor question awaited or not.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/posix/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = 1 + data[0] % 16;
  const std::uint64_t step = data[1] % 40;
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  constexpr qx::KeypadFamily Families[] = {qx::KeypadFamily::Xterm, qx::KeypadFamily::Rxvt,
                                           qx::KeypadFamily::Linux};
  qx::KeyDecoder decoder(qx::KeyDecoder::DefaultEscapeTimeout, Families[(data[0] >> 4) % 3]);
  if ((data[1] & 0x80) != 0) decoder.ExpectCursorReport(0);
  std::vector<qx::InputEvent> events;
  std::uint64_t now = 0;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    decoder.Feed(input.substr(at, chunk), now, events);
    now += step;
    decoder.Expire(now, events);
    // Every event comes from at least one byte, and nothing waits without bound.
    if (events.size() > at + chunk) __builtin_trap();
  }
  decoder.Expire(now + 1000, events);
  if (decoder.Pending()) __builtin_trap();
  return 0;
}
