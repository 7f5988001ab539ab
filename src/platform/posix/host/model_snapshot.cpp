/*
 * Packs a ScreenSnapshot into a flat run of bytes and unpacks it again. Writer and Reader walk the
 * same field lists, so the lists alone fix the byte order of a cell, its pen and its colours; the
 * few values ahead of the cells are ordered by hand and must stay in step in AppendSnapshot and
 * ReadSnapshot. Reader remembers its first failure, so ReadSnapshot can read several fields and
 * check once.
 */
#include "platform/posix/host/model_snapshot.h"

#include <algorithm>
#include <type_traits>

#include "platform/cp437.h"

namespace qx {
namespace {

// The number of fields of an aggregate: how many initialisers it takes.
struct AnyField {
  // Declared without a body: it is used only inside a requires expression, which never runs it.
  template <typename T>
  operator T() const;
};
template <typename T, typename... Fields>
consteval std::size_t FieldCount() {
  // Tries one more initialiser until the braces no longer compile: an aggregate of three fields
  // accepts one, two and three, refuses four, and gives 3.
  if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
    return FieldCount<T, Fields..., AnyField>();
  } else {
    return sizeof...(Fields);
  }
}
// A field added to a record and not to its list would not reach the host.
static_assert(FieldCount<ModelColor>() == std::tuple_size_v<decltype(ColorFields)>);
static_assert(FieldCount<ModelPen>() == std::tuple_size_v<decltype(PenFields)>);
static_assert(FieldCount<ModelCell>() == std::tuple_size_v<decltype(CellFields)>);

// The argument only selects the overload by its type; a type with no overload is no Record and is
// handled as a plain value.
constexpr const auto& FieldsOf(const ModelColor&) {
  return ColorFields;
}
constexpr const auto& FieldsOf(const ModelPen&) {
  return PenFields;
}
constexpr const auto& FieldsOf(const ModelCell&) {
  return CellFields;
}

template <typename T>
concept Record = requires(const T& record) {
  FieldsOf(record);
};

void AppendNumber(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

// Writes each field plainly: numbers little-endian in their own width, a text by its length.
struct Writer {
  std::string& out;

  template <typename T>
  void operator()(const T& value) {
    if constexpr (Record<T>) {
      // The comma fold runs left to right, so list order is byte order; a nested record comes back
      // through this same branch.
      std::apply([&](auto... fields) { ((*this)(value.*fields), ...); }, FieldsOf(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
      AppendNumber(out, static_cast<std::uint32_t>(value.size()));
      out += value;
    } else if constexpr (std::is_same_v<T, bool>) {
      out += value ? '\1' : '\0';
    } else if constexpr (std::is_enum_v<T>) {
      out += static_cast<char>(value);
    } else {
      static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
      if constexpr (sizeof(T) == 1) {
        out += static_cast<char>(value);
      } else {
        // A two-byte field is widened to four as well, which is what Reader takes for anything
        // wider than a byte.
        AppendNumber(out, static_cast<std::uint32_t>(value));
      }
    }
  }
};

// The highest value of each enumeration carried.
constexpr unsigned HighestOf(ModelColor::Kind) {
  // An enumerator added above this one must be named here, or Reader refuses it.
  return static_cast<unsigned>(ModelColor::Kind::Rgb);
}

// Text that the host may write to the terminal: whole UTF-8 characters, none a control.
bool PrintableText(std::string_view text) {
  while (!text.empty()) {
    std::size_t used = 0;
    const char32_t c = DecodeUtf8(text, used);
    // U+FFFD may also really stand in the text, as EF BF BD; from any other bytes it marks a
    // decoding failure.
    const bool malformed = c == 0xFFFD && text.substr(0, used) != "\xEF\xBF\xBD";
    if (malformed || c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    text.remove_prefix(used);
  }
  return true;
}

struct Reader {
  std::string_view in;
  bool ok = true;

  bool Take(std::size_t count, std::string_view& bytes) {
    // Once ok is false every later take fails too, and a short input is left unconsumed.
    if (!ok || in.size() < count) return ok = false;
    bytes = in.substr(0, count);
    in.remove_prefix(count);
    return true;
  }
  std::uint32_t Number(std::size_t width) {
    std::string_view bytes;
    if (!Take(width, bytes)) return 0;
    std::uint32_t value = 0;
    // The unsigned cast keeps a byte such as 0xFF from being sign-extended over the higher ones;
    // 2C 01 00 00 gives 300.
    for (std::size_t i = 0; i < width; ++i)
      value |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return value;
  }

  template <typename T>
  void operator()(T& value) {
    if constexpr (Record<T>) {
      std::apply([&](auto... fields) { ((*this)(value.*fields), ...); }, FieldsOf(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
      const std::uint32_t size = Number(4);
      std::string_view bytes;
      // The limit is tested before any text is taken, and on failure value keeps what it had.
      if (size > MaxCellText || !Take(size, bytes) || !PrintableText(bytes)) {
        ok = false;
        return;
      }
      value.assign(bytes);
    } else if constexpr (std::is_same_v<T, bool>) {
      const std::uint32_t byte = Number(1);
      ok = ok && byte <= 1;
      value = byte == 1;
    } else if constexpr (std::is_enum_v<T>) {
      const std::uint32_t byte = Number(1);
      ok = ok && byte <= HighestOf(T{});
      // The cast is made only once the byte is known to be in range.
      value = ok ? static_cast<T>(byte) : T{};
    } else if constexpr (sizeof(T) == 1) {
      value = static_cast<T>(Number(1));
    } else {
      value = static_cast<T>(Number(4));
    }
  }
};

}  // namespace

ScreenSnapshot SnapshotOf(const ScreenModel& model, bool exact) {
  ScreenSnapshot snapshot;
  snapshot.rows = model.Rows();
  snapshot.columns = model.Columns();
  snapshot.cells.reserve(static_cast<std::size_t>(snapshot.rows) *
                         static_cast<std::size_t>(snapshot.columns));
  // Row by row, as At() indexes: with 80 columns, row 2, column 5 is cell 165.
  for (int row = 0; row < snapshot.rows; ++row) {
    for (int column = 0; column < snapshot.columns; ++column)
      snapshot.cells.push_back(model.CellAt(row, column));
  }
  snapshot.cursor = model.Cursor();
  snapshot.pen = model.Pen();
  snapshot.exact = exact;
  return snapshot;
}

ScreenSnapshot BlankSnapshot(int rows, int columns) {
  ScreenSnapshot snapshot;
  snapshot.rows = rows;
  snapshot.columns = columns;
  snapshot.cells.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  snapshot.exact = false;
  return snapshot;
}

// Adds to what out already holds. No cell count is written, as rows and columns give it.
void AppendSnapshot(std::string& out, const ScreenSnapshot& snapshot) {
  Writer write{out};
  write(snapshot.rows);
  write(snapshot.columns);
  write(snapshot.cursor.column);
  write(snapshot.cursor.row);
  write(snapshot.pen);
  write(snapshot.exact);
  for (const ModelCell& cell : snapshot.cells)
    write(cell);
}

std::optional<ScreenSnapshot> ReadSnapshot(std::string_view bytes, int rows, int columns) {
  Reader read{bytes};
  ScreenSnapshot snapshot;
  read(snapshot.rows);
  read(snapshot.columns);
  read(snapshot.cursor.column);
  read(snapshot.cursor.row);
  read(snapshot.pen);
  read(snapshot.exact);
  // The size must match the caller's, so an answer for an earlier size is refused; positive sizes
  // also give the clamps below a valid range.
  if (!read.ok || snapshot.rows != rows || snapshot.columns != columns || rows <= 0 ||
      columns <= 0) {
    return std::nullopt;
  }
  // A cursor outside the screen is pulled in, not refused: column 80 of 80 becomes 79.
  snapshot.cursor.row = std::clamp(snapshot.cursor.row, 0, rows - 1);
  snapshot.cursor.column = std::clamp(snapshot.cursor.column, 0, columns - 1);
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  // Every cell takes some bytes: a count beyond them is no snapshot.
  if (count > bytes.size()) return std::nullopt;
  // Bounded by the length of the input through the check above.
  snapshot.cells.resize(count);
  for (ModelCell& cell : snapshot.cells) {
    read(cell);
    if (!read.ok || cell.width < 0 || cell.width > 2) return std::nullopt;
  }
  if (!read.in.empty()) return std::nullopt;
  return snapshot;
}

}  // namespace qx
