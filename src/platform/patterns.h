// Extended regular expressions over the bytes of lines (one byte a character), the machine's
// own matcher.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qx {

class Pattern {
 public:
  Pattern() = default;
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  virtual ~Pattern() = default;

  // Whether the expression matches somewhere in the bytes; "^" and "$" are their ends.
  virtual bool Matches(std::string_view bytes) const = 0;
};

class Patterns {
 public:
  Patterns() = default;
  Patterns(const Patterns&) = delete;
  Patterns& operator=(const Patterns&) = delete;
  virtual ~Patterns() = default;

  // The extended expression compiled, the ASCII letters of either case alike; nullptr, and
  // the reason in error, when it is none.
  virtual std::unique_ptr<Pattern> Compile(std::string_view expression, std::string& error) = 0;
};

}  // namespace qx
