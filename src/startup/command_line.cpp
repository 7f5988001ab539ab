#include "startup/command_line.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine.h"
#include "platform/ascii.h"
#include "tools/export_site.h"

namespace qx {
namespace {

constexpr std::size_t NotFound = std::string::npos;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The character at position, or NUL past the end (the tail's terminator).
char At(const std::string& tail, std::size_t position) {
  return position < tail.size() ? tail[position] : '\0';
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return UpperAscii(a) == UpperAscii(b); }) != text.end();
}

bool IsLoneFileOption(std::string_view argument) {
  return argument == "-F" || argument == "-f";
}

// -F followed by a path, up to the next blank; the extension is added when ".NG" is absent.
void ReadHelpFileName(Engine& engine, std::size_t valueAt) {
  const std::string& tail = engine.startup.commandTail;
  // Where names keep their case, the value comes from the tail as typed.
  const std::string& source =
      engine.platform.traits.upperCaseNames ? tail : engine.startup.originalTail;
  std::size_t end = valueAt;
  if (At(source, valueAt) == '"') {
    // The path of a lone -F, quoted when the command line was built.
    ++valueAt;
    end = source.find('"', valueAt);
    if (end == NotFound) end = source.size();
  } else {
    while (end < source.size() && source[end] != ' ')
      ++end;
  }
  std::string name =
      valueAt < source.size() ? source.substr(valueAt, end - valueAt) : std::string{};
  engine.startup.helpFileArgument = name;
  if (!ContainsIgnoringCase(name, ".NG")) name += engine.platform.traits.helpExtension;
  engine.settings.helpFileGiven = true;
  engine.settings.helpFileName = std::move(name);
}

// -N and, anywhere on the line, a blank and a double quote that start the lookup text.
void ReadLookupText(Engine& engine) {
  const std::string& tail = engine.startup.commandTail;
  engine.settings.residentMode = false;
  const std::size_t quote = tail.find(" \"");
  if (quote == NotFound) return;
  engine.settings.lookupPending = true;
  auto& text = engine.search.searchText;
  text.fill('\0');
  std::size_t length = 0;
  for (std::size_t at = quote + 2; at < tail.size() && tail[at] != '"' && length < LookupTextLimit;
       ++at) {
    text[length++] = LowerAscii(tail[at]);
  }
}

// -M: one or two digits; only 1 to 99 is taken.
void ReadMouseValue(Engine& engine, std::size_t valueAt) {
  const std::string& tail = engine.startup.commandTail;
  const char c1 = At(tail, valueAt);
  const char c2 = c1 == '\0' ? '\0' : At(tail, valueAt + 1);
  int value = 0;
  if (IsDigit(c2)) {
    value = (c2 - '0') + (IsDigit(c1) ? 10 * (c1 - '0') : 0);
  } else if (IsDigit(c1)) {
    value = c1 - '0';
  }
  if (value >= 1 && value <= 99)
    engine.settings.mouseSensitivity = static_cast<std::uint8_t>(value);
}

constexpr std::string_view EndOfOptions = "--";

// --goto PLACE (or --goto=PLACE). The tail is searched for options anywhere in it and then
// upper-cased, so the place goes into it as hex digits: no blank, quote or "?" of a place can
// then be taken for an option, and its case survives.
constexpr std::string_view GotoOption = "--goto";
constexpr std::string_view GotoInTail = " --goto=";

std::optional<std::string_view> GotoValue(std::span<const std::string_view> arguments,
                                          std::size_t& i) {
  const std::string_view argument = arguments[i];
  if (argument == GotoOption) {
    if (i + 1 == arguments.size()) return std::nullopt;
    return arguments[++i];
  }
  if (argument.starts_with(GotoOption) && argument.size() > GotoOption.size() &&
      argument[GotoOption.size()] == '=') {
    return argument.substr(GotoOption.size() + 1);
  }
  return std::nullopt;
}

bool IsGotoOption(std::string_view argument) {
  return argument == GotoOption ||
         (argument.starts_with(GotoOption) && argument.size() > GotoOption.size() &&
          argument[GotoOption.size()] == '=');
}

constexpr std::string_view HexDigits = "0123456789ABCDEF";

std::string ToHex(std::string_view text) {
  std::string hex;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    hex += HexDigits[byte >> 4];
    hex += HexDigits[byte & 0x0F];
  }
  return hex;
}

int HexValue(char c) {
  const std::size_t at = HexDigits.find(UpperAscii(c));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The hex digits from at up to the first byte that is not one, as the text they encode.
std::string FromHex(const std::string& tail, std::size_t at) {
  std::string text;
  for (; at + 1 < tail.size(); at += 2) {
    const int high = HexValue(tail[at]);
    const int low = HexValue(tail[at + 1]);
    if (high < 0 || low < 0) break;
    text.push_back(static_cast<char>(high * 16 + low));
  }
  return text;
}

void ReadGotoPlace(Engine& engine) {
  const std::string& tail = engine.startup.commandTail;
  const std::size_t at = tail.find(GotoInTail);
  if (at == NotFound) return;
  engine.startup.gotoGiven = true;
  engine.startup.gotoPlace = FromHex(tail, at + GotoInTail.size());
  // A place is opened in the viewer, as -N opens it.
  engine.settings.residentMode = false;
}

// The options that take no value, upper case without their "-".
constexpr std::array<std::string_view, 18> Flags{"S", "U",  "E", "FS", "L",     "N",
                                                 "H", "?",  "C", "I",  "B3",    "MC",
                                                 "V", "BW", "O", "BS", "-HELP", "-VERSION"};

// Picking up where each guide was left, and the list of those places: as typed, in lower case.
constexpr std::array<std::string_view, 2> PlaceFlags{"--resume", "--history"};

// An option whose value follows its letters at once, in a range of numbers.
struct RangedOption {
  std::string_view key;  // upper case without the "-"
  int lowest;
  int highest;
  std::string_view range;  // as the refusal names it
};

constexpr std::array<RangedOption, 3> RangedOptions{{
    {"LPT", 1, 3, "takes a printer port from 1 to 3 (-LPT1 to -LPT3)"},
    {"M", 1, 99, "takes a mouse sensitivity from 1 to 99 (-M12)"},
    {"P", 1, 9, "takes a paste speed from 1 to 9 (-P1)"},
}};

// -CP and a code page's number (-CP850); nullopt for any other.
std::optional<CodePage> CodePageOption(std::string_view option) {
  constexpr std::string_view Key = "CP";
  if (!option.starts_with(Key)) return std::nullopt;
  const std::string_view digits = option.substr(Key.size());
  if (digits.size() != 3 || !std::all_of(digits.begin(), digits.end(), IsDigit))
    return std::nullopt;
  return CodePageOfNumber((digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0'));
}

std::string CodePageRefusal(std::string_view original) {
  return "-CP takes a code page: 437, 850, 852, 865 or 866 (-CP865), not " + std::string(original);
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
  return upper;
}

// The value as a number in the range, or nullopt: only digits, no more than the highest needs.
std::optional<int> NumberIn(std::string_view digits, int lowest, int highest) {
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// Why one option argument (its "-" removed, upper case) is refused; nullopt when it is taken.
std::optional<std::string> CheckOption(std::string_view original, const std::string& option) {
  if (std::find(Flags.begin(), Flags.end(), option) != Flags.end()) return std::nullopt;
  if (std::find(PlaceFlags.begin(), PlaceFlags.end(), original) != PlaceFlags.end()) {
    return std::nullopt;
  }
  if (option.starts_with('F')) return std::nullopt;  // -F and the name that follows it
  if (option.starts_with("CP")) {
    if (CodePageOption(option)) return std::nullopt;
    return CodePageRefusal(original);
  }
  for (const RangedOption& ranged : RangedOptions) {
    if (!option.starts_with(ranged.key)) continue;
    const std::string_view value = std::string_view(option).substr(ranged.key.size());
    if (NumberIn(value, ranged.lowest, ranged.highest)) return std::nullopt;
    return "-" + std::string(ranged.key) + " " + std::string(ranged.range) + ", not " +
           std::string(original);
  }
  return "unknown option " + std::string(original);
}

// ---- the library from the shell ----

struct ToolOption {
  std::string_view name;
  ToolCommand command;
};
constexpr std::array<ToolOption, 3> ToolCommands{{
    {"--list", ToolCommand::List},
    {"--find", ToolCommand::Find},
    {"--dump", ToolCommand::Dump},
}};

std::optional<ToolCommand> ToolCommandOf(std::string_view argument) {
  for (const ToolOption& option : ToolCommands) {
    if (argument == option.name) return option.command;
  }
  return std::nullopt;
}

std::string_view ToolName(ToolCommand command) {
  for (const ToolOption& option : ToolCommands) {
    if (option.command == command) return option.name;
  }
  return {};
}

bool IsCodePageOption(std::string_view option) {
  return option.size() > 1 && Upper(option.substr(1)).starts_with("CP");
}

// Why an option does not go with the command; nullopt when it does.
std::optional<std::string> ToolOptionRefusal(ToolCommand command, std::string_view option) {
  const bool find = command == ToolCommand::Find;
  if (IsCodePageOption(option) && command != ToolCommand::List) {
    if (CodePageOption(Upper(option.substr(1)))) return std::nullopt;
    return CodePageRefusal(option);
  }
  const bool fits =
      (option == "--json" && command != ToolCommand::Dump) ||
      ((option == "--regex" || option == "--count" || IsLoneFileOption(option)) && find) ||
      (option == "--goto" && command == ToolCommand::Dump);
  if (fits) return std::nullopt;
  return std::string(option) + " does not go with " + std::string(ToolName(command));
}

// Reads one argument of a shell command's line at i (moving i past a value it takes).
std::optional<std::string> ReadToolArgument(std::span<const std::string_view> arguments,
                                            std::size_t& i, bool& optionsEnded,
                                            ToolRequest& request) {
  const std::string_view argument = arguments[i];
  const auto value = [&]() -> std::optional<std::string_view> {
    if (i + 1 == arguments.size()) return std::nullopt;
    return arguments[++i];
  };
  const bool option = !optionsEnded && argument.starts_with('-') && argument.size() > 1;
  if (!option) {
    // A text or a guide without its option: the command's own value when it has none yet.
    if (request.command == ToolCommand::Find && request.text.empty()) {
      request.text = argument;
    } else if (request.command == ToolCommand::Dump && request.guides.empty()) {
      request.guides.emplace_back(argument);
    } else {
      return std::string(ToolName(request.command)) + " does not take " + std::string(argument);
    }
    return std::nullopt;
  }
  if (argument == EndOfOptions) {
    optionsEnded = true;
    return std::nullopt;
  }
  if (auto refusal = ToolOptionRefusal(request.command, argument)) return refusal;
  if (IsLoneFileOption(argument) || argument == "--goto") {
    const auto given = value();
    if (!given) {
      return std::string(argument) +
             (argument == "--goto" ? " needs a place" : " needs a help file");
    }
    if (argument == "--goto") {
      request.place = *given;
      request.gotoGiven = true;
    } else {
      request.guides.emplace_back(*given);
    }
    return std::nullopt;
  }
  if (IsCodePageOption(argument)) {
    request.codePage = CodePageOption(Upper(argument.substr(1)));
    return std::nullopt;
  }
  request.json = request.json || argument == "--json";
  request.regex = request.regex || argument == "--regex";
  request.count = request.count || argument == "--count";
  return std::nullopt;
}

// ---- --export FORMAT GUIDE DIR ----

constexpr std::string_view ExportOption = "--export";
constexpr std::size_t ExportValues = 3;

std::optional<std::string> CheckExport(std::span<const std::string_view> values) {
  if (values.size() < ExportValues) {
    return "--export needs a format (html or md), a help file and a directory";
  }
  if (!ParseSiteFormat(values[0])) {
    return "--export takes html or md, not " + std::string(values[0]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ExportRequest> ReadExportCommand(std::span<const std::string_view> arguments) {
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != EndOfOptions; ++i) {
    if (arguments[i] != ExportOption) continue;
    if (CheckExport(arguments.subspan(i + 1))) return std::nullopt;
    return ExportRequest{*ParseSiteFormat(arguments[i + 1]), std::string(arguments[i + 2]),
                         std::string(arguments[i + 3])};
  }
  return std::nullopt;
}

std::optional<ToolLine> ReadToolCommand(std::span<const std::string_view> arguments) {
  // The command first, wherever it stands before "--": the options around it depend on it.
  ToolLine line;
  ToolRequest& request = line.request;
  for (const std::string_view argument : arguments) {
    if (argument == EndOfOptions) break;
    if (const auto command = ToolCommandOf(argument)) {
      request.command = *command;
      break;
    }
  }
  if (request.command == ToolCommand::None) return std::nullopt;
  bool commandRead = false;
  bool optionsEnded = false;
  const auto refuse = [&](const std::string& reason) {
    line.refusal = "qx: " + reason;
    return line;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const auto command = optionsEnded ? std::nullopt : ToolCommandOf(argument);
    if (!command) {
      if (auto refusal = ReadToolArgument(arguments, i, optionsEnded, request)) {
        return refuse(*refusal);
      }
      continue;
    }
    if (*command != request.command || commandRead) {
      return refuse("one of --list, --find and --dump at a time, not " + std::string(argument));
    }
    commandRead = true;
    if (*command == ToolCommand::List) continue;
    // --find --regex TEXT reads as the user means it: the text is the next argument that is
    // no option of --find (after "--", whatever it holds).
    if (*command == ToolCommand::Find && i + 1 < arguments.size() &&
        (arguments[i + 1] == EndOfOptions ||
         !ToolOptionRefusal(ToolCommand::Find, arguments[i + 1]))) {
      continue;
    }
    if (i + 1 == arguments.size()) {
      return refuse(std::string(argument) + (*command == ToolCommand::Find
                                                 ? " needs the text to find"
                                                 : " needs a help file"));
    }
    const std::string_view value = arguments[++i];
    if (*command == ToolCommand::Find) request.text = value;
    if (*command == ToolCommand::Dump) request.guides.emplace_back(value);
  }
  if (request.command == ToolCommand::Find && request.text.empty()) {
    return refuse("--find needs the text to find");
  }
  return line;
}

std::optional<std::string> CheckArguments(std::span<const std::string_view> arguments) {
  if (const auto tool = ReadToolCommand(arguments)) return tool->refusal;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == EndOfOptions) return std::nullopt;
    if (!argument.starts_with('-')) continue;
    if (argument.size() == 1) return "qx: unknown option -";
    if (argument == ExportOption) {
      if (auto refusal = CheckExport(arguments.subspan(i + 1))) return "qx: " + *refusal;
      i += ExportValues;
      continue;
    }
    if (IsLoneFileOption(argument)) {
      if (i + 1 == arguments.size()) return "qx: -F needs the name of a help file";
      ++i;  // the name, whatever it holds
      continue;
    }
    if (IsGotoOption(argument)) {
      const auto place = GotoValue(arguments, i);
      if (!place || place->empty()) return "qx: --goto needs a place in the help file";
      continue;  // the place, whatever it holds
    }
    if (auto refusal = CheckOption(argument, Upper(argument.substr(1)))) {
      return "qx: " + *refusal;
    }
  }
  return std::nullopt;
}

std::string BuildCommandTail(std::span<const std::string_view> arguments) {
  // A shell command's arguments are read by ReadToolCommand alone.
  if (ReadToolCommand(arguments)) return {};
  std::string tail;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument(arguments[i]);
    if (!optionsEnded && argument == EndOfOptions) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      tail += " \"" + argument + "\"";
      continue;
    }
    if (argument == ExportOption && i + ExportValues < arguments.size()) {
      i += ExportValues;  // read by ReadExportCommand, never through the option table
      continue;
    }
    if (IsGotoOption(argument)) {
      if (const auto place = GotoValue(arguments, i))
        tail += std::string(GotoInTail) + ToHex(*place);
      continue;
    }
    if (IsLoneFileOption(argument) && i + 1 < arguments.size()) {
      // The argument after a lone -F is the path, whatever it holds: quoted against the
      // option table (" -FS" must not match the path "sbguide.ng"; blanks stay in it).
      tail += " " + argument + "\"" + std::string(arguments[++i]) + "\"";
      continue;
    }
    const bool isOption = !argument.empty() && argument[0] == '-';
    const bool quote = !isOption || argument.find(' ') != std::string::npos;
    tail += ' ';
    if (quote) {
      tail += '"' + argument + '"';
    } else {
      tail += argument;
    }
  }
  return tail;
}

void ParseCommandLine(Engine& engine) {
  std::string& tail = engine.startup.commandTail;
  engine.startup.originalTail = tail;
  // The long options of Linux programs, as typed.
  if (tail.find(" --help") != NotFound) engine.settings.showHelp = true;
  if (tail.find(" --version") != NotFound) engine.settings.showVersion = true;
  if (tail.find(" --resume") != NotFound) engine.settings.resume = true;
  if (tail.find(" --history") != NotFound) engine.settings.showHistory = true;
  ReadGotoPlace(engine);
  if (tail.size() <= 2) return;
  std::transform(tail.begin(), tail.end(), tail.begin(), UpperAscii);
  Settings& s = engine.settings;

  // Every key is found by a plain search of the whole tail; only the first match counts.
  auto find = [&](std::string_view key) { return tail.find(key); };

  if (find(" -S") != NotFound) s.noMemoryScan = true;
  if (find(" -U") != NotFound) {
    s.unloadRequested = true;
    return;
  }
  if (find(" -E") != NotFound) s.exitPrompt = false;
  if (const auto at = find(" -LPT"); at != NotFound) {
    tail[at + 2] = 'X';  // so that " -L" cannot match here
    const char port = At(tail, at + 5);
    if (port >= '1' && port <= '3') s.printerPort = static_cast<std::uint8_t>(port - '0');
  }
  if (const auto at = find(" -FS"); at != NotFound) {
    tail[at + 2] = 'X';  // so that " -F" cannot match here
    s.fullScreen = true;
  }
  if (const auto at = find(" -F"); at != NotFound) ReadHelpFileName(engine, at + 3);
  if (find(" -L") != NotFound) s.reentryLock = true;
  if (find(" -N") != NotFound) ReadLookupText(engine);
  if (find(" -H") != NotFound) s.showUsage = true;
  if (find("?") != NotFound) s.showUsage = true;
  if (const auto at = find(" -CP"); at != NotFound) {
    const std::size_t end = std::min(tail.find(' ', at + 1), tail.size());
    if (const auto page = CodePageOption(std::string_view(tail).substr(at + 2, end - at - 2))) {
      s.codePage = *page;
      s.codePageGiven = true;
    }
    tail[at + 2] = 'X';  // so that " -C" cannot match here
  }
  if (find(" -C") != NotFound) s.conventionalOnly = true;
  if (find(" -I") != NotFound) s.blinkEnabled = false;
  if (find(" -B3") != NotFound) s.briefIndent = true;
  if (find(" -MC") != NotFound) s.emsCodeOnly = true;
  if (find(" -V") != NotFound) s.vectorSwapping = true;
  if (find(" -BW") != NotFound) s.monochrome = true;
  if (find(" -O") != NotFound) s.outdent = false;
  if (find(" -BS") != NotFound) s.sortFileList = false;
  if (const auto at = find(" -M"); at != NotFound) ReadMouseValue(engine, at + 3);
  if (const auto at = find(" -P"); at != NotFound) {
    const char digit = At(tail, at + 3);
    if (digit >= '1' && digit <= '9') s.pasteSpeed = static_cast<std::uint8_t>(digit - '0');
  }
}

}  // namespace qx
