// The searches that pass over text a word at a time and the plain start of a run of output,
// read instead one byte after another: what the tests and the fuzz targets compare them with.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/posix/host/byte_scan.h"
#include "platform/posix/host/screen_model.h"

namespace qx::test {

// A search and the bytes it stops at.
struct Scan {
  const char* name;
  std::size_t (*fast)(std::string_view, std::size_t);
  bool (*stops)(unsigned char);
};

inline const Scan Scans[] = {
    {"control", FindControl, [](unsigned char b) { return b < 0x20; }},
    {"outside ASCII", FindNonAscii, [](unsigned char b) { return b < 0x20 || b >= 0x80; }},
    {"parameters", FindParametersEnd, [](unsigned char b) { return b < '0' || b > ';'; }},
    {"outside 0x20 to 0x3F", FindOutside<0x20, 0x3F>,
     [](unsigned char b) { return b < 0x20 || b > 0x3F; }},
    {"Esc, SO or SI", FindAnyOf<0x1B, 0x0E, 0x0F>,
     [](unsigned char b) { return b == 0x1B || b == 0x0E || b == 0x0F; }},
};

// Where the search stops, read byte by byte.
inline std::size_t Reference(const Scan& scan, std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && !scan.stops(static_cast<unsigned char>(bytes[at])))
    ++at;
  return at;
}

// The plain start read one byte after another.
inline bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

inline std::size_t ReferenceUtf8Length(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(bytes[i]))) return 0;
  }
  return length;
}

inline std::size_t ReferencePenLength(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[1] != '[') return 0;
  for (std::size_t at = 2; at < bytes.size() && at < 64; ++at) {
    const char c = bytes[at];
    if (c == 'm') return at + 1;
    if ((c < '0' || c > '9') && c != ';' && c != ':') return 0;
  }
  return 0;
}

inline PlainStart ReferencePlainStart(std::string_view bytes) {
  PlainStart plain;
  std::size_t& at = plain.end;
  while (at < bytes.size() && at < 3 && IsContinuation(static_cast<unsigned char>(bytes[at])))
    ++at;
  while (at < bytes.size()) {
    const auto u = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 1;
    if (u == 0x1B) {
      length = ReferencePenLength(bytes.substr(at));
    } else if (u >= 0x80) {
      length = ReferenceUtf8Length(bytes.substr(at));
    } else if (u < 0x20 && u != '\r' && u != '\n' && u != '\t' && u != '\b' && u != '\a') {
      length = 0;
    }
    if (length == 0) break;
    if (u == '\n') ++plain.lineFeeds;
    at += length;
  }
  return plain;
}

}  // namespace qx::test
