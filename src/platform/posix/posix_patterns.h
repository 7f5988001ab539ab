// Extended regular expressions through the C library's regcomp and regexec, in the C locale
// (the engine's text is code page bytes, never the user's multibyte characters).
#pragma once

#include "platform/patterns.h"

namespace qx {

class PosixPatterns final : public Patterns {
 public:
  std::unique_ptr<Pattern> Compile(std::string_view expression, std::string& error) override;
};

}  // namespace qx
