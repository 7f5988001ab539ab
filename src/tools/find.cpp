#include "tools/find.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "dialog_engine.h"
#include "document/entry_text.h"
#include "library/code_page_choice.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "tools/guide_walk.h"
#include "tools/library.h"
#include "tools/output.h"
#include "tools/place.h"

namespace qx {
namespace {

// A guide to search and the name its lines are printed with.
struct Target {
  std::string path;
  std::string shown;
  bool named = false;  // given with -F, not found by a search of the whole library
};

// The plain text of an entry's lines (styles dropped, blank runs expanded, code page bytes),
// one after the other, each ended by a NUL. A line without a caret or a blank run is its own
// plain text, which spares most lines the decoder.
struct PlainLines {
  std::string_view text;
  std::vector<std::size_t> starts;
  std::string made;  // the text where styles had to be dropped

  void Fill(const WalkedEntry& entry) {
    starts.clear();
    const std::string_view all = entry.text;
    if (all.find('^') == std::string_view::npos &&
        all.find(static_cast<char>(BlankRunMarker)) == std::string_view::npos) {
      // The whole entry is plain: its text as it lies.
      text = all;
      for (const std::string_view line : entry.lines)
        starts.push_back(static_cast<std::size_t>(line.data() - all.data()));
      return;
    }
    made.clear();
    for (const std::string_view line : entry.lines) {
      starts.push_back(made.size());
      if (line.find('^') == std::string_view::npos &&
          line.find(static_cast<char>(BlankRunMarker)) == std::string_view::npos) {
        made.append(line);
      } else {
        made.append(
            PlainText(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())));
      }
      made.push_back('\0');
    }
    text = made;
  }
  // Line i up to its NUL.
  std::string_view Line(std::size_t i) const {
    const std::string_view rest = text.substr(starts[i]);
    return rest.substr(0, rest.find('\0'));
  }
};

// What a line must hold: the text as the viewer's Text Search looks for it (ASCII letters
// folded, the text's characters as the guide's code page has them), or an expression.
class Matcher {
 public:
  // An expression is compiled by the machine's matcher; error says why one is none.
  Matcher(std::string_view text, bool regex, Patterns* patterns, std::string& error)
      : text_(text), regex_(regex), patterns_(patterns) {
    Build(CodePage::Cp437, error);
  }
  // The text as the guide's code page has its characters; error says why an expression made
  // of them is none.
  bool UsePage(CodePage page, std::string& error) {
    if (page != page_) Build(page, error);
    return Usable();
  }
  bool Usable() const { return !regex_ || expression_ != nullptr; }
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // The lines of the entry that match, in order.
  void Matches(const PlainLines& plain, std::vector<std::size_t>& lines) {
    lines.clear();
    if (plain.starts.empty()) return;
    if (regex_) {
      for (std::size_t i = 0; i < plain.starts.size(); ++i) {
        if (expression_->Matches(plain.Line(i))) lines.push_back(i);
      }
      return;
    }
    folded_.assign(plain.text);
    LowerAsciiBlock(std::span(reinterpret_cast<std::uint8_t*>(folded_.data()), folded_.size()));
    // A search for the first byte (memchr) and a compare: faster on lines of text than a
    // skip table, as the floor's memmem is.
    const std::string_view folded = folded_;
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = folded.find(needle_, from);
      if (at == std::string_view::npos) return;
      const auto line =
          static_cast<std::size_t>(std::upper_bound(plain.starts.begin(), plain.starts.end(), at) -
                                   plain.starts.begin() - 1);
      // A hit past the line's NUL lies in bytes between lines that no line shows.
      if (at + needle_.size() <= plain.starts[line] + plain.Line(line).size()) {
        lines.push_back(line);
      }
      // One report a line: the search goes on at the next line.
      if (line + 1 == plain.starts.size()) return;
      from = plain.starts[line + 1];
    }
  }

 private:
  void Build(CodePage page, std::string& error) {
    page_ = page;
    needle_ = FromUtf8(page, text_);
    expression_.reset();
    if (!regex_) {
      for (char& c : needle_)
        c = LowerAscii(c);
      return;
    }
    if (patterns_ == nullptr) {
      error = "regular expressions are not available here";
      return;
    }
    expression_ = patterns_->Compile(needle_, error);
  }

  std::string text_;
  bool regex_;
  Patterns* patterns_;
  CodePage page_ = CodePage::Cp437;
  std::string needle_;
  std::unique_ptr<Pattern> expression_;
  std::string folded_;
};

const char* KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::Menu:
      return "menu";
    case EntryKind::Short:
      return "short";
    case EntryKind::Long:
      return "long";
  }
  return "long";
}

// Progress once a search has run a second, a few times a second after that.
struct Progress {
  Console& console;
  Clock& clock;
  std::uint64_t start = 0;
  std::uint64_t shownAt = 0;
  bool shown = false;
  bool unwanted = false;  // standard error is no terminal

  void Tick(const std::string& what) {
    if (unwanted) return;
    constexpr std::uint64_t Delay = 1000;
    constexpr std::uint64_t Interval = 100;
    const std::uint64_t now = clock.Milliseconds();
    if (now - start < Delay || (shown && now - shownAt < Interval)) return;
    shownAt = now;
    shown = console.ShowProgress(what);
    unwanted = !shown;
  }
  void Done() {
    if (shown) console.ShowProgress("");
  }
};

struct FindRun {
  FindRun(DialogEngine& e, const ToolRequest& r, Matcher& m) : engine(e), request(r), matcher(m) {}

  DialogEngine& engine;
  const ToolRequest& request;
  Matcher& matcher;
  std::string out;
  bool found = false;
  bool trouble = false;
  std::size_t records = 0;  // JSON records written

  void Emit(std::string_view text) {
    out.append(text);
    if (out.size() >= (1 << 16)) Flush();
  }
  void Flush() {
    engine.platform.console.WriteOutput(out);
    out.clear();
  }
  void Trouble(const std::string& line) {
    Flush();
    engine.platform.console.WriteError(Utf8ToCp437(line));
    trouble = true;
  }

  void PrintHit(const std::string& shown, const WalkedEntry& entry, std::size_t line) {
    const int number = static_cast<int>(line) + 1;
    const std::string text = LineText(engine.settings.codePage, entry.lines[line]);
    if (!request.json) {
      Emit(shown + ":" + FormatPlace(entry.parts, number) + ": " + text + "\n");
      return;
    }
    std::string parts;
    for (const std::string& part : entry.parts)
      parts += (parts.empty() ? "" : ", ") + JsonString(part);
    Emit(std::string(records++ == 0 ? "  " : ",\n  ") + "{\"file\": " + JsonString(shown) +
         ", \"place\": " + JsonString(FormatPlace(entry.parts, number)) + ", \"parts\": [" + parts +
         "], \"line\": " + std::to_string(number) + ", \"kind\": \"" + KindName(entry.kind) +
         "\", \"text\": " + JsonString(text) + "}");
  }

  void PrintCount(const std::string& shown, std::size_t count, bool alone) {
    if (request.json) {
      Emit(std::string(records++ == 0 ? "  " : ",\n  ") + "{\"file\": " + JsonString(shown) +
           ", \"count\": " + std::to_string(count) + "}");
    } else {
      Emit((alone ? "" : shown + ":") + std::to_string(count) + "\n");
    }
  }

  void Search(const Target& target, bool alone, Progress& progress, const std::string& where) {
    PlainLines plain;
    std::vector<std::size_t> hits;
    std::size_t count = 0;
    // A page given for the guides named is kept for them, as the viewer keeps it; one given
    // for a search of the whole library is not kept for every guide in it.
    engine.settings.codePage = GuideCodePage(engine, target.path, target.named);
    std::string error;
    if (!matcher.UsePage(engine.settings.codePage, error)) {
      Trouble("qx: " + target.shown + ": --regex " + SafeText(request.text) + ": " + error);
      return;
    }
    const WalkReport report = WalkGuide(engine, target.path, [&](const WalkedEntry& entry) {
      progress.Tick(where);
      plain.Fill(entry);
      matcher.Matches(plain, hits);
      count += hits.size();
      if (!request.count) {
        for (const std::size_t line : hits)
          PrintHit(target.shown, entry, line);
      }
      return true;
    });
    if (!report.opened || !report.message.empty()) {
      Trouble("qx: " + target.shown + ": " + report.message);
    }
    if (report.opened && request.count) PrintCount(target.shown, count, alone);
    found = found || count > 0;
  }
};

std::vector<Target> Targets(FindRun& run) {
  DialogEngine& engine = run.engine;
  std::vector<Target> targets;
  std::vector<LibraryGuide> library;
  bool listed = false;
  const auto list = [&] {
    if (!listed) library = ListLibrary(engine);
    listed = true;
  };
  if (run.request.guides.empty()) {
    list();
    for (const LibraryGuide& guide : library)
      targets.push_back({guide.path, SafeText(guide.name), false});
    if (targets.empty()) {
      ReportEmptyLibrary(engine);
      run.trouble = true;
    }
    return targets;
  }
  for (const std::string& name : run.request.guides) {
    std::optional<std::string> path = FindGuide(engine, name, library);
    if (!path && !listed) {
      list();
      path = FindGuide(engine, name, library);
    }
    if (path) {
      targets.push_back({*path, SafeText(name), true});
    } else {
      run.Trouble("qx: " + SafeText(name) + ": no such help file, here or in the library");
    }
  }
  return targets;
}

}  // namespace

int RunFind(DialogEngine& engine, const ToolRequest& request) {
  std::string error;
  Matcher matcher(request.text, request.regex, engine.platform.patterns, error);
  if (!matcher.Usable()) {
    engine.platform.console.WriteError("qx: --regex " + Utf8ToCp437(SafeText(request.text)) + ": " +
                                       error);
    return ToolTrouble;
  }
  FindRun run(engine, request, matcher);
  const std::vector<Target> targets = Targets(run);
  Progress progress{engine.platform.console, engine.platform.clock};
  progress.start = engine.platform.clock.Milliseconds();
  if (request.json) run.Emit("[\n");
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::string where = "qx: searching " + targets[i].shown + " (" + std::to_string(i + 1) +
                              " of " + std::to_string(targets.size()) + ")";
    run.Search(targets[i], targets.size() == 1, progress, where);
  }
  if (request.json) run.Emit(run.records == 0 ? "]\n" : "\n]\n");
  progress.Done();
  run.Flush();
  if (run.trouble) return ToolTrouble;
  return run.found ? ToolFound : ToolNotFound;
}

}  // namespace qx
