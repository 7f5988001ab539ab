// The bytes that type Mark & Paste's key words into an application in a pty: what its terminal
// would send for the key, and never a control byte that could end a paste or start a sequence.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/host/pty_host.h"

namespace qx {
namespace {

TEST(PasteKeys, EachKeyWordAsTheApplicationsTerminalSendsIt) {
  struct Case {
    std::uint16_t key;
    const char* term;
    bool cursorKeys;
    std::string bytes;
  };
  const Case cases[] = {
      {0x1C0D, "xterm", false, "\r"},              // Enter
      {0x4700, "xterm", false, "\x1b[H"},          // Home
      {0x4700, "xterm-256color", true, "\x1bOH"},  // in application cursor mode
      {0x4700, "screen", true, "\x1b[1~"},         // screen and tmux: the VT220 form
      {0x4700, "tmux-256color", false, "\x1b[1~"},
      {0x4700, "linux", false, "\x1b[1~"},
      {0x4700, "rxvt-unicode", false, "\x1b[7~"},
      {0x4400, "xterm", false, "\x1b[21~"},  // F10
      {0x0064, "xterm", false, "d"},
      {0x0020, "xterm", false, " "},
      {0x00C4, "xterm", false, "\xe2\x94\x80"},  // ─
      {0x0082, "xterm", false, "\xc3\xa9"},      // é
      {0x007F, "xterm", false, "\xe2\x8c\x82"},  // ⌂, not DEL
      {0x001B, "xterm", false, " "},             // no Esc: a blank
      {0x0000, "xterm", false, ""},              // no key
  };
  for (const Case& c : cases) {
    ModelModes modes;
    modes.cursorKeys = c.cursorKeys;
    EXPECT_EQ(KeyBytes(c.key, modes, c.term), c.bytes) << std::hex << c.key << " " << c.term;
  }
}

// A guide's character is typed as its code page has it.
TEST(PasteKeys, CharactersOfTheGuidesCodePage) {
  struct Case {
    std::uint16_t key;
    CodePage page;
    std::string bytes;
  };
  const Case cases[] = {
      {0x009B, CodePage::Cp865, "\u00F8"}, {0x009B, CodePage::Cp437, "\u00A2"},
      {0x00C7, CodePage::Cp850, "\u00C3"}, {0x008F, CodePage::Cp866, "\u041F"},
      {0x0041, CodePage::Cp866, "A"},      {0x001B, CodePage::Cp866, " "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyBytes(c.key, ModelModes{}, "xterm", c.page), c.bytes) << CodePageNumber(c.page);
}

}  // namespace
}  // namespace qx
