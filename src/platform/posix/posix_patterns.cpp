/*
 * Compiles extended, case-insensitive regular expressions and matches bytes against them, each
 * compiled expression being freed with its pattern object.
 */
#include "platform/posix/posix_patterns.h"

#include <regex.h>

#include <array>

namespace qx {
namespace {

class PosixPattern final : public Pattern {
 public:
  explicit PosixPattern(const regex_t& compiled) : compiled_(compiled) {}
  ~PosixPattern() override { ::regfree(&compiled_); }

  bool Matches(std::string_view bytes) const override {
    // The bounds given, so that the bytes need no NUL behind them.
    regmatch_t range{};
    range.rm_so = 0;
    range.rm_eo = static_cast<regoff_t>(bytes.size());
    // REG_STARTEND makes range an input, read even though REG_NOSUB reports no positions: for
    // "abc" it holds 0 and 3.
    return ::regexec(&compiled_, bytes.data(), 1, &range, REG_STARTEND) == 0;
  }

 private:
  regex_t compiled_;
};

}  // namespace

std::unique_ptr<Pattern> PosixPatterns::Compile(std::string_view expression, std::string& error) {
  // regcomp needs a terminating NUL, which a string_view does not promise.
  const std::string text(expression);
  regex_t compiled{};
  const int failed = ::regcomp(&compiled, text.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB);
  if (failed != 0) {
    std::array<char, 256> reason{};
    ::regerror(failed, &compiled, reason.data(), reason.size());
    error = reason.data();
    return nullptr;
  }
  return std::make_unique<PosixPattern>(compiled);
}

}  // namespace qx
