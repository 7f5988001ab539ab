// A small reader of JSON text for tests of what programs print: objects, arrays, strings
// (escapes included), numbers, true, false and null. Anything else is not JSON.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::test {

// Turns JSON text into a tree of values by recursive descent. Read is the way in: it calls Value,
// which picks the kind from the next character and calls itself for the items of arrays and
// objects. The helpers share the position at_, which only moves forward, so a reader serves for
// one Read. A broken structure travels up as nullopt, and the partly built value is dropped on the
// way. In the result, kind tells which field counts; the others keep their defaults.
struct Json {
  enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::map<std::string, Json> object;

  // The pointer leads into this value's own map, so it is good only while this Json and the entry
  // live. A value that is no object has an empty map and gives nullptr, as a missing name does.
  const Json* Member(const std::string& name) const {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &it->second;
  }
};

// Keeps a view and no copy, so the characters must outlive the reader.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The one value the whole text holds; nullopt when it is not JSON.
  std::optional<Json> Read() {
    auto value = Value();
    Blanks();
    // Only blanks may follow the value: for "1 2" at_ stops at 2 of 3, so the text is refused.
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void Blanks() {
    while (at_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
      ++at_;
  }
  bool Take(char c) {
    Blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Near the end substr gives a shorter piece, which compares unequal; at_ moves only on a match.
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char e = text_[at_++];
      const std::string_view simple = "\"\\/bfnrt";
      // Runs parallel to simple: 'n' is at index 5 there, and index 5 here is the line feed.
      const std::string_view meant = "\"\\/\b\f\n\r\t";
      if (const auto k = simple.find(e); k != std::string_view::npos) {
        out.push_back(meant[k]);
      } else if (e == 'u' && at_ + 4 <= text_.size()) {
        const unsigned value = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
        at_ += 4;
        if (value < 0x80) {
          out.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
          out.push_back(static_cast<char>(0xC0 | (value >> 6)));
          out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
          out.push_back(static_cast<char>(0xE0 | (value >> 12)));
          out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }
  std::optional<Json> Value() {
    Blanks();
    Json json;
    if (at_ >= text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (c == '"') {
      auto s = String();
      if (!s) return std::nullopt;
      json.kind = Json::Kind::String;
      json.string = *s;
    } else if (c == '[') {
      ++at_;
      json.kind = Json::Kind::Array;
      if (Take(']')) return json;
      do {
        // After a comma an item must follow, so "[1,]" fails here: no value starts with ']'.
        auto item = Value();
        if (!item) return std::nullopt;
        json.array.push_back(*item);
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
    } else if (c == '{') {
      ++at_;
      json.kind = Json::Kind::Object;
      if (Take('}')) return json;
      do {
        auto name = String();
        if (!name || !Take(':')) return std::nullopt;
        auto item = Value();
        if (!item) return std::nullopt;
        // When a name comes twice, the later value replaces the earlier one.
        json.object[*name] = *item;
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    } else if (Word("true") || Word("false")) {
      json.kind = Json::Kind::Boolean;
      // Word has already moved at_ past the word, so its last letters decide: "true" ends in "ue",
      // "false" in "se".
      json.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
    } else if (Word("null")) {
      json.kind = Json::Kind::Null;
    } else {
      const std::size_t start = at_;
      while (at_ < text_.size() &&
             std::string_view("-+.eE0123456789").find(text_[at_]) != std::string_view::npos)
        ++at_;
      if (at_ == start) return std::nullopt;
      json.kind = Json::Kind::Number;
      json.number = std::stod(std::string(text_.substr(start, at_ - start)));
    }
    return json;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace qx::test
