// Terminal input to PC keys: the bytes a terminal sends become BIOS key codes (scan code and
// character, as an enhanced PC BIOS returns them for that key with its Shift, Ctrl and Alt
// state), with the set-1 make code of the key and the shift flags held with it. Table-driven;
// knows the xterm, VT220, rxvt, Linux console and Konsole variants, the CSI u form of a key
// with modifiers, and Esc in front of a key's sequence as Alt. Time is given by the
// caller, so an Esc is told from an Alt prefix without real waiting in tests.
//
// A cursor position report (CSI row ; column R) is never a key, though it has the form of F3
// with modifiers (CSI 1 ; modifier R, the modifier 2 or more). One is recognised, and dropped,
// when its row is not 1 or its column is 1 (no key has those), or when it is the awaited
// answer to the terminal's own question: then even CSI 1 ; 2 R is the cursor at row 1,
// column 2, not Shift+F3. Otherwise CSI 1 ; 2 R and the like are the keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_buffer.h"

namespace qx {

struct KeyEvent {
  KeyCode code = 0;
  std::uint8_t makeCode = 0;
  std::uint8_t shifts = 0;  // shift_flags bits
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct MouseReport {
  int button = 0;  // 0 left, 1 middle, 2 right, 3 none (motion or release)
  int column = 0;  // 0-based cell
  int row = 0;
  bool press = false;
  bool motion = false;
  std::uint8_t shifts = 0;
};

struct InputEvent {
  enum class Kind : std::uint8_t { Key, Mouse } kind = Kind::Key;
  KeyEvent key;
  MouseReport mouse;
};

// Terminals that send different keys for the same bytes. The Linux console's application
// keypad sends Num Lock, / * and - where xterm, rxvt and the VT220 send F1 to F4. rxvt and the
// Linux console send Shift+F1 and Shift+F2 as F11's and F12's CSI 23 ~ and CSI 24 ~ (Shift adds
// ten to the key's number): there those are Shift+F1 and Shift+F2, F11 and F12 the same keys.
enum class KeypadFamily : std::uint8_t { Xterm, Rxvt, Linux };

// The family of a TERM value: rxvt's for rxvt*, the Linux console's for linux and linux-*,
// xterm's for every other terminal.
KeypadFamily KeypadFamilyOf(std::string_view term);

// What DecodeOne found besides its events.
struct Decoded {
  bool pasted = false;  // pasted text or its brackets, which are no typed keys
  bool answer = false;  // the awaited cursor report: the terminal's, not typed
  // A mouse report's form, well made or not: 0 none, '<' SGR, 'u' urxvt's, 'M' X10's.
  char mouseForm = 0;
};

class KeyDecoder {
 public:
  static constexpr std::uint32_t DefaultEscapeTimeout = 25;  // milliseconds
  // How long an answer to the cursor question is awaited after it was asked; a terminal that
  // answers none must not lose the user's Shift+F3 for longer.
  static constexpr std::uint32_t CursorReportWait = 3000;  // milliseconds

  explicit KeyDecoder(std::uint32_t escapeTimeout = DefaultEscapeTimeout,
                      KeypadFamily family = KeypadFamily::Xterm)
      : escapeTimeout_(escapeTimeout), family_(family) {}

  // Decodes bytes that arrived at time now (milliseconds); complete events are appended.
  void Feed(std::string_view bytes, std::uint64_t now, std::vector<InputEvent>& out);
  // Settles input that waits for more bytes once its time is up: a lone Esc becomes the Esc
  // key, a cut sequence its keys.
  void Expire(std::uint64_t now, std::vector<InputEvent>& out);
  // When Expire has something to settle; 0 when nothing waits.
  std::uint64_t Deadline() const;
  bool Pending() const { return !pending_.empty(); }
  // The terminal was asked at now where its cursor is and has not answered yet: the next
  // cursor report within CursorReportWait is that answer.
  void ExpectCursorReport(std::uint64_t now);
  // One key at the start of bytes that arrived at now, for a watcher of bytes that pass on
  // unchanged: the bytes it takes, 0 when more may still come; its events are appended.
  std::size_t DecodeOne(std::string_view bytes, std::uint64_t now, bool final,
                        std::vector<InputEvent>& out, Decoded& what);

  enum class Parse : std::uint8_t { Done, NeedMore };

 private:
  Parse ParseOne(std::string_view bytes, std::size_t& used, std::vector<InputEvent>& out,
                 bool final);
  Parse ParsePaste(std::string_view bytes, std::size_t& used, std::vector<InputEvent>& out,
                   bool final);
  // Esc in front of a key's sequence: the key with Alt (rxvt's Alt, Meta sent as Esc).
  Parse ParseAltSequence(std::string_view bytes, std::size_t& used, std::vector<InputEvent>& out,
                         bool final);
  void Drain(std::vector<InputEvent>& out, bool final);
  void ForgetLateQuestion(std::uint64_t now);

  std::uint32_t escapeTimeout_;
  KeypadFamily family_;
  std::string pending_;
  std::uint64_t pendingSince_ = 0;
  bool inPaste_ = false;
  bool reportAwaited_ = false;
  std::uint64_t reportAwaitedUntil_ = 0;
  bool answered_ = false;  // the last sequence parsed was the awaited report
  char mouseForm_ = 0;     // the last sequence parsed had a mouse report's form
};

// The shift flags with which the kernel's keyboard port sees a key: those held, with 0x03 ORed
// in for a grey key (one the keyboard sends with the 0xE0 prefix, which makes it look so).
std::uint8_t PortShiftFlags(const KeyEvent& key);

// The key for one ASCII character as typed (letters, digits, punctuation, control codes),
// with extra shift flags such as Alt; nothing for bytes that are no key.
bool KeyForCharacter(std::uint8_t character, std::uint8_t shifts, KeyEvent& key);

}  // namespace qx
