// The escape sequence that hands text to a terminal's clipboard: OSC 52, the text in base64
// with its padding, ended by BEL.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/terminal/posix_video.h"

namespace qx {
namespace {

TEST(ClipboardSequence, IsOsc52WithTheTextInBase64) {
  struct Case {
    std::string text;
    std::string base64;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"caf\u00E9\n\u2554", "Y2Fmw6kK4pWU"},
      {std::string("\0\xFF\x7F", 3), "AP9/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClipboardSequence(c.text), "\x1b]52;c;" + c.base64 + "\a") << c.text;
}

}  // namespace
}  // namespace qx
