// The engine's printf against the C library's, conversion by conversion.
#include "screen/format.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>

namespace qx {
namespace {

// Both renderings are held as closures without parameters, so that calls with different argument
// types fit in one array and run only when the loop reaches them.
struct Case {
  const char* format;
  std::function<std::string()> ours;
  std::function<std::string()> libc;
};

// Builds both closures from one argument list, so the two formatters cannot be given different
// values. The arguments are captured by value because the closures run after this call has
// returned; string literals are captured as pointers, which stay valid.
template <class... Args>
Case Same(const char* format, Args... args) {
  return {format, [=] { return Format(format, args...); },
          [=] {
            // Output of 512 characters or more would be cut here by snprintf and then differ from
            // the engine's, so table entries have to stay shorter.
            std::array<char, 512> buffer{};
            // NOLINTNEXTLINE(clang-diagnostic-format-nonliteral): the table's own formats
            std::snprintf(buffer.data(), buffer.size(), format, args...);
            return std::string(buffer.data());
          }};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

TEST(Format, MatchesTheCLibrary) {
  // Some entries rest on less familiar printf rules. A precision cancels the zero flag, so
  // "%08.3d" of 7 is 007 after five blanks. A width of -6 passed for a star means left-justified
  // in 6, and a precision of -1 counts as none given. The h modifier keeps 16 bits, so 70000
  // prints as 4464.
  const Case cases[] = {
      Same("plain text"),
      Same("%d %i", 42, -42),
      Same("%d", INT_MIN),
      Same("%d", INT_MAX),
      Same("%u", 3000000000U),
      Same("%u", -1),
      Same("%o %x %X", 8, 255, 0xBEEF),
      Same("%#o %#x %#X", 8, 255, 0xBEEF),
      Same("%#o %#x", 0, 0),
      Same("%5d|%-5d|%05d", 42, 42, 42),
      Same("%+d % d %+d % d", 5, 5, -5, -5),
      Same("%+5d|%-+5d|%+05d", 7, 7, 7),
      Same("%.3d|%.0d|%.0d|%5.3d", 7, 0, 1, -7),
      Same("%08.3d", 7),
      Same("%-8x|", 0xabc),
      Same("%#08x", 0x1f),
      Same("%*d|%-*d|%*d", 6, 1, 6, 2, -6, 3),
      Same("%.*d|%.*d", 4, 9, -1, 9),
      Same("%hd %hu", 70000, 70000),
      Same("%hx", -1),
      Same("%ld %lu %lx", -5000000000L, 5000000000UL, 0xfffffffffUL),
      Same("%c%c%c", 'a', 'b', 'c'),
      Same("%3c|%-3c|", 'x', 'y'),
      Same("%s", "text"),
      Same("%10s|%-10s|", "right", "left"),
      Same("%.3s|%.0s|%.10s", "abcdef", "gone", "short"),
      Same("%8.2s|", "abc"),
      Same("%*.*s|", 6, 2, "hello"),
      Same("100%%"),
      Same("%s %d%%", "done", 50),
      Same("\n%s%s\n\n", "Quexa already loaded...Activate by pressing ", "Lt-Shift-F1"),
      Same("%.72s", "a path that is long enough to be cut at seventy-two characters and more"),
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ours(), c.libc()) << c.format;
  }
}

#pragma GCC diagnostic pop

TEST(Format, CountsWithN) {
  // Starts at a value that %n cannot store, so a count left unwritten shows up.
  int count = -1;
  EXPECT_EQ(Format("abc%n def", &count), "abc def");
  EXPECT_EQ(count, 3);
}

TEST(Format, MissingArgumentsReadAsZeroOrEmpty) {
  // The length is passed because the %c without an argument yields a NUL byte in the middle; a
  // plain literal would end there.
  EXPECT_EQ(Format("%d|%s|%c|%x"), std::string("0||\0|0", 6));
  EXPECT_EQ(Format("[%s]", 5), "[]") << "a number where text is wanted is no text";
  EXPECT_EQ(Format("%y%"), "%y%") << "what is no conversion stands as written";
  EXPECT_EQ(Format("%d", static_cast<const char*>(nullptr)), "0");
}

}  // namespace
}  // namespace qx
