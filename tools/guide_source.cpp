/*
 * Reads the plain-text source of a help file line by line, turns each line into a call on one
 * GuideBuilder and returns what its Build produces. A line is trimmed, split into a keyword and
 * the rest, then checked against the context that the latest menu, short or long line opened.
 * Display text reaches the builder in code page 437, while labels are passed on as written.
 * Targets may name entries further down, so they are matched against the declared labels only
 * after the last line.
 */
#include "tools/guide_source.h"

#include <charconv>
#include <map>
#include <set>
#include <string>

#include "platform/cp437.h"

namespace qx::build {
namespace {

struct Cursor {
  std::string_view rest;
  int lineNumber = 0;
};

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  // Dropping '\r' as well lets sources with CRLF line ends parse like those with LF.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Splits off the first blank-separated word.
std::string_view TakeWord(std::string_view& text) {
  // With "item  intro  First steps" the word is "item" and text becomes "intro  First steps",
  // ready for the next call. Blank input gives an empty word, which callers treat as a missing
  // argument.
  text = TrimLeft(text);
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t')
    ++end;
  const std::string_view word = text.substr(0, end);
  text = TrimLeft(text.substr(end));
  return word;
}

// UTF-8 source text to code page 437, tabs to the next multiple of 8. Empty error on success.
std::string ToCp437(std::string_view utf8, std::string& error) {
  std::string out;
  // The loop has no step of its own: i moves by the bytes DecodeUtf8 reports in used, so that
  // count must never be zero.
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t used = 0;
    const char32_t c = DecodeUtf8(utf8.substr(i), used);
    i += used;
    if (c == U'\t') {
      // A tab yields at least one space: after 3 characters it adds 5, after 8 it adds 8. Columns
      // count from the start of the string passed in, not of the source line.
      do {
        out.push_back(' ');
      } while (out.size() % 8 != 0);
      continue;
    }
    const auto code = UnicodeToCp437(c);
    if (!code) {
      // Callers must test error, not the result, since empty text is also a valid conversion. A
      // success does not clear error, so it has to be empty on entry.
      error = "a character that code page 437 does not have";
      return {};
    }
    out.push_back(static_cast<char>(*code));
  }
  return out;
}

Target TargetOf(std::string_view word) {
  // A lone "-" stands for no target and gives a default Target.
  if (word == "-") return {};
  return Target{std::string(word)};
}

}  // namespace

BuildResult CompileGuideSource(std::string_view source, std::string_view sourceName) {
  GuideBuilder guide;
  std::string error;
  int lineNumber = 0;
  enum class Context { None, Menu, Short, Long } context = Context::None;
  // Every label an entry declares, and the line that first names each target.
  std::set<std::string, std::less<>> declared;
  std::map<std::string, int, std::less<>> firstUse;
  const auto use = [&](std::string_view target) {
    // emplace keeps the existing entry when a target comes up again, so the line stored is the
    // earliest one.
    if (target != "-") firstUse.emplace(std::string(target), lineNumber);
  };

  // Reads lineNumber by reference at the time of the call, so the message names whatever line is
  // current then.
  auto failAt = [&](const std::string& message) {
    BuildResult result;
    result.error = std::string(sourceName) + ":" + std::to_string(lineNumber) + ": " + message;
    return result;
  };

  while (!source.empty()) {
    const std::size_t newline = source.find('\n');
    std::string_view line = source.substr(0, newline);
    // Without a final newline the remainder is the last line, and removing all of it ends the
    // loop.
    source.remove_prefix(newline == std::string_view::npos ? source.size() : newline + 1);
    ++lineNumber;
    line = TrimRight(line);

    const std::string_view indented = TrimLeft(line);
    // Tested before comments and keywords, so "| # note" stays text. Only the bar goes; blanks
    // after it are kept as indentation.
    if (!indented.empty() && indented.front() == '|') {
      if (context != Context::Long) return failAt("a text line ('|') belongs in a long entry");
      const std::string text = ToCp437(indented.substr(1), error);
      if (!error.empty()) return failAt(error);
      guide.Text(text);
      continue;
    }
    if (indented.empty() || indented.front() == '#') continue;

    std::string_view rest = indented;
    const std::string_view keyword = TakeWord(rest);
    const std::string text = ToCp437(rest, error);
    if (!error.empty()) return failAt(error);

    if (keyword == "magic") {
      if (rest != "NG" && rest != "QX") return failAt("the magic is NG or QX");
      guide.Magic(std::string(rest));
    } else if (keyword == "title") {
      guide.Title(text);
    } else if (keyword == "credit") {
      guide.Credit(text);
    } else if (keyword == "neighbours") {
      if (rest != "on" && rest != "off") return failAt("neighbours is on or off");
      guide.AutoNeighbours(rest == "on");
    } else if (keyword == "blanks") {
      int run = -1;
      const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), run);
      // The whole argument must be a number: "3x" stops before the end, an overflow sets ec, and
      // an empty argument is invalid.
      if (parsed.ec != std::errc{} || parsed.ptr != rest.data() + rest.size() || run < 0) {
        return failAt("blanks takes a number (0: never compress)");
      }
      guide.CompressBlanks(run);
    } else if (keyword == "menu") {
      guide.Menu(text);
      context = Context::Menu;
    } else if (keyword == "item" || keyword == "line" || keyword == "see") {
      // Each of the three link lines is valid in just one context; all share the form of a target
      // followed by a label.
      const Context wanted = keyword == "item"   ? Context::Menu
                             : keyword == "line" ? Context::Short
                                                 : Context::Long;
      if (context != wanted) {
        return failAt(std::string(keyword) + " belongs in a " +
                      (wanted == Context::Menu    ? "menu"
                       : wanted == Context::Short ? "short entry"
                                                  : "long entry"));
      }
      std::string_view words = rest;
      const std::string_view target = TakeWord(words);
      if (target.empty()) return failAt("a target label (or -) is missing");
      const std::string label = ToCp437(words, error);
      if (!error.empty()) return failAt(error);
      use(target);
      if (keyword == "item") guide.Item(label, TargetOf(target));
      if (keyword == "line") guide.Line(label, TargetOf(target));
      if (keyword == "see") guide.SeeAlso(label, TargetOf(target));
    } else if (keyword == "short" || keyword == "long") {
      if (rest.empty() || rest.find(' ') != std::string_view::npos) {
        return failAt("an entry needs one label");
      }
      declared.emplace(rest);
      if (keyword == "short") {
        guide.Short(std::string(rest));
        context = Context::Short;
      } else {
        guide.Long(std::string(rest));
        context = Context::Long;
      }
    } else if (keyword == "previous" || keyword == "next") {
      if (context != Context::Long)
        return failAt(std::string(keyword) + " belongs in a long entry");
      if (rest.empty()) return failAt("a label is missing");
      use(rest);
      if (keyword == "previous") guide.Previous(TargetOf(rest));
      if (keyword == "next") guide.Next(TargetOf(rest));
    } else {
      return failAt("unknown keyword '" + std::string(keyword) + "'");
    }
  }
  // A target that no entry declares is named at the line that first leads to it.
  int unknownAt = 0;
  std::string unknown;
  // The map is ordered by label, so the smallest line number has to be searched for. Zero can mean
  // "none found" because lines count from 1.
  for (const auto& [label, at] : firstUse) {
    if (!declared.contains(label) && (unknownAt == 0 || at < unknownAt)) {
      unknownAt = at;
      unknown = label;
    }
  }
  if (unknownAt != 0) {
    // Moves the current line back so that failAt reports the place of the reference, not the end
    // of the source.
    lineNumber = unknownAt;
    return failAt("no entry is labelled '" + unknown + "'");
  }
  BuildResult result = guide.Build();
  // Errors from Build concern the guide as a whole, so they get the source name but no line.
  if (!result.ok()) result.error = std::string(sourceName) + ": " + result.error;
  return result;
}

}  // namespace qx::build
