/*
 * Formats text in the manner of printf and hands it to a sink one character at a time, so no
 * output buffer is needed. FormatTo copies plain text and, at each percent sign, has ReadField
 * parse the specification before a Put function writes the value. Arguments are taken strictly in
 * order, also for a width or precision given as a star. The Writer counts what it passes on, which
 * supplies both the return value and the n conversion.
 */
#include "screen/format.h"

#include <array>

namespace qx {
namespace {

struct Field {
  bool left = false;
  bool plus = false;
  bool blank = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // -1: none given
  char size = 0;       // 'h', 'l' or 0
  char conversion = 0;
};

class Writer {
 public:
  Writer(FormatSink sink, void* context) : sink_(sink), context_(context) {}
  void Put(char c) {
    sink_(context_, c);
    ++written_;
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i)
      Put(c);
  }
  void Text(std::string_view text) {
    for (const char c : text)
      Put(c);
  }
  int written() const { return written_; }

 private:
  FormatSink sink_;
  void* context_;
  int written_ = 0;
};

class Arguments {
 public:
  explicit Arguments(std::span<const FormatArg> args) : args_(args) {}
  // Past the end this keeps returning null, so a format with too few arguments reads nothing
  // outside the list.
  const FormatArg* Next() { return next_ < args_.size() ? &args_[next_++] : nullptr; }
  std::uint64_t NextBits() {
    const FormatArg* arg = Next();
    // An argument of another kind counts as 0 but is still used up, so the later ones stay in
    // step.
    return arg != nullptr && arg->kind == FormatArg::Kind::Integer ? arg->bits : 0;
  }

 private:
  std::span<const FormatArg> args_;
  std::size_t next_ = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a run of digits, saturating instead of overflowing.
int ReadNumber(std::string_view format, std::size_t& at) {
  int value = 0;
  while (at < format.size() && IsDigit(format[at])) {
    // The test comes before the multiplication, so the value stays far below the limit of int.
    // Further digits are consumed without effect: 1234567 gives 123456.
    value = value > 100000 ? value : value * 10 + (format[at] - '0');
    ++at;
  }
  return value;
}

// The argument's value for the size prefix: int by default, short for h, long for l.
std::int64_t SignedValue(std::uint64_t bits, char size) {
  // The same bits can give different values: 0xFFFF is -1 with h and 65535 without a size.
  if (size == 'h') return static_cast<std::int16_t>(bits & 0xFFFF);
  if (size == 'l') return static_cast<std::int64_t>(bits);
  return static_cast<std::int32_t>(bits & 0xFFFFFFFF);
}

std::uint64_t UnsignedValue(std::uint64_t bits, char size) {
  if (size == 'h') return bits & 0xFFFF;
  if (size == 'l') return bits;
  return bits & 0xFFFFFFFF;
}

void PutPadded(Writer& out, const Field& field, std::string_view prefix, std::string_view digits,
               int precisionZeros) {
  const int length = static_cast<int>(prefix.size() + digits.size()) + precisionZeros;
  const int padding = field.width > length ? field.width - length : 0;
  // A left-aligned field or a given precision cancels the zero flag.
  const bool zeroPad = field.zero && !field.left && field.precision < 0;
  if (!field.left && !zeroPad) out.Repeat(' ', padding);
  // The sign or base prefix goes after blanks but before zeros: -42 with "%05d" has length 3 and
  // padding 2, and comes out as "-0042".
  out.Text(prefix);
  if (zeroPad) out.Repeat('0', padding);
  out.Repeat('0', precisionZeros);
  out.Text(digits);
  if (field.left) out.Repeat(' ', padding);
}

void PutInteger(Writer& out, const Field& field, std::uint64_t bits) {
  const char c = field.conversion;
  const bool isSigned = c == 'd' || c == 'i';
  std::uint64_t magnitude = 0;
  std::string prefix;
  if (isSigned) {
    const std::int64_t value = SignedValue(bits, field.size);
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
    // counterpart does not fit the signed type.
    magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (value < 0) {
      prefix = "-";
    } else if (field.plus) {
      prefix = "+";
    } else if (field.blank) {
      prefix = " ";
    }
  } else {
    magnitude = UnsignedValue(bits, field.size);
  }
  const unsigned base = c == 'o' ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
  const char* symbols = c == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // The longest case is a 64-bit value in octal, which takes 22 digits.
  std::array<char, 24> buffer{};
  std::size_t length = 0;
  for (std::uint64_t v = magnitude; v != 0; v /= base)
    buffer[length++] = symbols[v % base];
  // Zero with precision 0 has no digits; otherwise at least one.
  if (magnitude == 0 && field.precision != 0) buffer[length++] = '0';
  // The digits were stored lowest first, so they are read backwards past the unused end. For 123
  // the buffer starts with 3, 2, 1 and the first 21 places from the back are skipped.
  std::string digits(buffer.rbegin() + static_cast<std::ptrdiff_t>(buffer.size() - length),
                     buffer.rend());
  int precisionZeros =
      field.precision > static_cast<int>(length) ? field.precision - static_cast<int>(length) : 0;
  // The alternate octal form needs one leading zero, unless precision or the value already
  // supplies it: 8 becomes "010", 0 stays "0", and 0 with precision 0 becomes "0" instead of
  // nothing.
  if (field.alternate && c == 'o' && precisionZeros == 0 && (digits.empty() || digits[0] != '0')) {
    precisionZeros = 1;
  }
  if (field.alternate && (c == 'x' || c == 'X') && magnitude != 0) prefix = c == 'x' ? "0x" : "0X";
  PutPadded(out, field, prefix, digits, precisionZeros);
}

void PutText(Writer& out, const Field& field, std::string_view text) {
  // For text, precision is an upper limit: "%.3s" turns "abcdef" into "abc".
  if (field.precision >= 0 && static_cast<std::size_t>(field.precision) < text.size()) {
    text = text.substr(0, static_cast<std::size_t>(field.precision));
  }
  const int padding =
      field.width > static_cast<int>(text.size()) ? field.width - static_cast<int>(text.size()) : 0;
  if (!field.left) out.Repeat(' ', padding);
  out.Text(text);
  if (field.left) out.Repeat(' ', padding);
}

// Reads flags, width, precision and size from the character after the "%".
Field ReadField(std::string_view format, std::size_t& at, Arguments& args) {
  Field field;
  // Flags may come in any order and repeat. A leading 0 is taken here, so "%05d" yields the zero
  // flag and then width 5.
  for (; at < format.size(); ++at) {
    const char c = format[at];
    if (c == '-') {
      field.left = true;
    } else if (c == '+') {
      field.plus = true;
    } else if (c == ' ') {
      field.blank = true;
    } else if (c == '#') {
      field.alternate = true;
    } else if (c == '0') {
      field.zero = true;
    } else {
      break;
    }
  }
  if (at < format.size() && format[at] == '*') {
    ++at;
    const auto width = static_cast<std::int32_t>(args.NextBits() & 0xFFFFFFFF);
    if (width < 0) field.left = true;
    // A negative width means left alignment with its absolute value; the lowest value cannot be
    // negated in 32 bits and is replaced by the highest.
    field.width = width < 0 ? (width == INT32_MIN ? INT32_MAX : -width) : width;
  } else {
    field.width = ReadNumber(format, at);
  }
  if (at < format.size() && format[at] == '.') {
    ++at;
    if (at < format.size() && format[at] == '*') {
      ++at;
      const auto precision = static_cast<std::int32_t>(args.NextBits() & 0xFFFFFFFF);
      // A negative precision counts as not given, whereas a point with no digits after it gives
      // precision 0.
      field.precision = precision < 0 ? -1 : precision;
    } else {
      field.precision = ReadNumber(format, at);
    }
  }
  if (at < format.size() && (format[at] == 'h' || format[at] == 'l')) field.size = format[at++];
  // If the format ends early, conversion stays 0 and FormatTo writes the unfinished text as it
  // stands.
  if (at < format.size()) field.conversion = format[at++];
  return field;
}

}  // namespace

int FormatTo(FormatSink sink, void* context, std::string_view format,
             std::span<const FormatArg> list) {
  Writer out(sink, context);
  Arguments args(list);
  std::size_t at = 0;
  while (at < format.size()) {
    const char c = format[at++];
    if (c != '%') {
      out.Put(c);
      continue;
    }
    const std::size_t start = at;
    const Field field = ReadField(format, at, args);
    switch (field.conversion) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        PutInteger(out, field, args.NextBits());
        break;
      case 'c': {
        const char character = static_cast<char>(args.NextBits() & 0xFF);
        // Only alignment and width are passed on, so a precision of 0 cannot drop the character.
        // The explicit length of 1 lets a zero byte through too.
        PutText(out, Field{.left = field.left, .width = field.width},
                std::string_view(&character, 1));
        break;
      }
      case 's': {
        const FormatArg* arg = args.Next();
        // A missing or non-text argument prints as empty text, still padded to the width.
        PutText(
            out, field,
            arg != nullptr && arg->kind == FormatArg::Kind::Text ? arg->text : std::string_view{});
        break;
      }
      case 'n': {
        const FormatArg* arg = args.Next();
        if (arg != nullptr && arg->kind == FormatArg::Kind::Count && arg->count != nullptr) {
          *arg->count = out.written();
        }
        break;
      }
      case '%':
        out.Put('%');
        break;
      default:
        // Not a conversion: the text is written as it stands.
        out.Put('%');
        out.Text(format.substr(start, at - start));
        break;
    }
  }
  return out.written();
}

std::string FormatToString(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  // The lambda captures nothing, so it can serve as the sink; the string reaches it through the
  // context pointer.
  FormatTo([](void* context, char c) { static_cast<std::string*>(context)->push_back(c); }, &out,
           format, args);
  return out;
}

}  // namespace qx
