// The engine's printf: conversions d, i, u, o, x, X, c, s, n and %; flags "-", "+", blank, "#"
// and "0"; width and precision, also "*"; size prefixes h and l. Arguments travel as a list of
// FormatArg, so a conversion without its argument reads 0 or an empty text, never past the
// list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qx {

struct FormatArg {
  enum class Kind : std::uint8_t { Integer, Text, Count };

  // Integers keep their bits sign-extended to 64, so each size prefix can take its share.
  FormatArg(int v) : bits(Extend(v)) {}        // NOLINT: arguments convert implicitly
  FormatArg(long v) : bits(Extend(v)) {}       // NOLINT
  FormatArg(long long v) : bits(Extend(v)) {}  // NOLINT
  FormatArg(short v) : bits(Extend(v)) {}      // NOLINT
  FormatArg(char v) : bits(static_cast<unsigned char>(v)) {}  // NOLINT
  FormatArg(unsigned v) : bits(v) {}                          // NOLINT
  FormatArg(unsigned long v) : bits(v) {}                     // NOLINT
  FormatArg(unsigned long long v) : bits(v) {}                // NOLINT
  FormatArg(unsigned short v) : bits(v) {}                    // NOLINT
  FormatArg(unsigned char v) : bits(v) {}                     // NOLINT
  FormatArg(const char* v)                                    // NOLINT
      : kind(Kind::Text), text(v == nullptr ? std::string_view("(null)") : std::string_view(v)) {}
  FormatArg(std::string_view v) : kind(Kind::Text), text(v) {}  // NOLINT
  FormatArg(int* v) : kind(Kind::Count), count(v) {}            // NOLINT

  Kind kind = Kind::Integer;
  std::uint64_t bits = 0;
  std::string_view text;
  int* count = nullptr;

 private:
  static std::uint64_t Extend(long long v) { return static_cast<std::uint64_t>(v); }
};

using FormatSink = void (*)(void* context, char character);

// Formats into the sink and returns the number of characters written.
int FormatTo(FormatSink sink, void* context, std::string_view format,
             std::span<const FormatArg> args);

std::string FormatToString(std::string_view format, std::span<const FormatArg> args);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatToString(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace qx
