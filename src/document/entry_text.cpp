/*
 * Decodes one line of guide text, a byte at a time, into characters, blank runs and attribute
 * changes. The caller owns the position and passes it back in until the End item comes, at a NUL,
 * at the end of the span or at a sequence cut short. The plain-text functions run that same loop
 * and drop the attributes.
 */
#include "document/entry_text.h"

namespace qx {

// Does not check its input: any other byte gives its distance from '0', so 'G' gives 23 and a
// space -16.
int HexDigitValue(std::uint8_t digit) {
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return static_cast<int>(digit) - 0x30;
}

namespace {

bool Ends(std::span<const std::uint8_t> line, std::size_t at) {
  return at >= line.size() || line[at] == 0;
}

// A two-digit value behind a caret sequence; nullopt when the line ends inside it.
bool HexPair(std::span<const std::uint8_t> line, std::size_t at, std::uint8_t& value) {
  if (Ends(line, at) || Ends(line, at + 1)) return false;
  // The mask keeps odd digits within a byte: "GG" makes 16 * 23 + 23 = 391, stored as 135.
  value = static_cast<std::uint8_t>((16 * HexDigitValue(line[at]) + HexDigitValue(line[at + 1])) &
                                    0xFF);
  return true;
}

}  // namespace

// On End the position stays where it was, even before a cut-off sequence, so a loop must stop on
// End or step on by itself.
TextItem NextTextItem(std::span<const std::uint8_t> line, std::size_t& position) {
  if (Ends(line, position)) return {};
  const std::uint8_t byte = line[position];
  if (byte == BlankRunMarker) {
    // The line's NUL is never a count: a run cut off by it ends the line there.
    if (Ends(line, position + 1)) return {};
    const std::uint8_t count = line[position + 1];
    position += 2;
    return {TextToken::BlankRun, count};
  }
  if (byte != '^') {
    ++position;
    return {TextToken::Character, byte};
  }
  if (Ends(line, position + 1)) return {};
  const std::uint8_t code = line[position + 1];
  std::uint8_t value = 0;
  switch (code) {
    case 'A':
    case 'a':
      if (!HexPair(line, position + 2, value)) return {};
      position += 4;
      return {TextToken::Attribute, value};
    case 'C':
    case 'c':
      if (!HexPair(line, position + 2, value)) return {};
      position += 4;
      return {TextToken::Character, value};
    case 'B':
    case 'b':
      position += 2;
      return {TextToken::Bold};
    case 'N':
    case 'n':
      position += 2;
      return {TextToken::Normal};
    case 'R':
    case 'r':
      position += 2;
      return {TextToken::Reverse};
    case 'U':
    case 'u':
      position += 2;
      return {TextToken::Underline};
    case BlankRunMarker: {
      // The caret is dropped and the blank run behind it read as usual.
      std::size_t behind = position + 1;
      // Recurses once at most, since the byte there is the marker and not another caret.
      const TextItem run = NextTextItem(line, behind);
      if (run.token != TextToken::End) position = behind;
      return run;
    }
    default:
      // "^^" gives a caret; any other byte stands for itself and the caret is dropped.
      position += 2;
      return {TextToken::Character, code};
  }
}

std::string PlainText(std::span<const std::uint8_t> line) {
  std::string text;
  std::size_t position = 0;
  for (TextItem item = NextTextItem(line, position); item.token != TextToken::End;
       item = NextTextItem(line, position)) {
    if (item.token == TextToken::Character) text.push_back(static_cast<char>(item.value));
    if (item.token == TextToken::BlankRun) text.append(item.value, ' ');
  }
  return text;
}

std::string PartText(CodePage page, std::span<const std::uint8_t> decoded) {
  std::string kept;
  // Control bytes, which a ^C sequence can also produce, go before the trim, so none can shield
  // blanks at either end.
  for (const char c : PlainText(decoded)) {
    if (static_cast<std::uint8_t>(c) >= 0x20) kept.push_back(c);
  }
  const std::size_t first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // For "  Tiny " first is 2 and the last non-blank 5, so 4 characters are kept.
  return ToUtf8(page, std::string_view(kept).substr(first, kept.find_last_not_of(' ') - first + 1));
}

std::string PartText(CodePage page, std::string_view decoded) {
  return PartText(page,
                  std::span(reinterpret_cast<const std::uint8_t*>(decoded.data()), decoded.size()));
}

}  // namespace qx
