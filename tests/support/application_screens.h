// Screens of coloured applications at any size, as the bytes the applications write: an editor
// with syntax colours and a process viewer. What a pop-up covers and gives back in the tests and
// the benchmark of the give-back.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace qx::test {

// An editor: numbered lines of source in a few colours (16 and 256 of them), lines of every
// length cleared to their end, a line-drawing rule, a wide character, a reversed status line.
inline std::string EditorScreen(int columns, int rows) {
  struct Token {
    std::string_view pen;
    std::string_view text;
  };
  static constexpr std::array<Token, 12> Tokens = {{
      {"\x1b[38;5;130m", "return"},
      {"", "value"},
      {"\x1b[31m", "\"text\""},
      {"", "+"},
      {"\x1b[32m", "int"},
      {"", "count;"},
      {"\x1b[35m", "#include"},
      {"\x1b[1;36m", "Name"},
      {"", "("},
      {"\x1b[31m", "42"},
      {"", ")"},
      {"\x1b[34m", "// a note"},
  }};
  std::string screen = "\x1b[H\x1b[2J";
  for (int row = 0; row < rows - 2; ++row) {
    screen += "\x1b[" + std::to_string(row + 1) + ";1H";
    std::string number = std::to_string(row + 1);
    screen += "\x1b[33m" + std::string(4 - std::min<std::size_t>(number.size(), 4), ' ') + number +
              " \x1b[0m";
    int used = 5 + (row % 4) * 2;
    screen += std::string(static_cast<std::size_t>((row % 4) * 2), ' ');
    // Lines of every length up to the width, some of them empty.
    const int length = (row * 53) % (columns + 20) - 10;
    for (std::size_t token = static_cast<std::size_t>(row); used < length; ++token) {
      const Token& t = Tokens[token % Tokens.size()];
      if (used + static_cast<int>(t.text.size()) + 1 > columns) break;
      screen += t.pen;
      screen += t.text;
      screen += t.pen.empty() ? " " : "\x1b[0m ";
      used += static_cast<int>(t.text.size()) + 1;
    }
    if (row == rows / 3) screen += "\x1b(0qqqqqqqq\x1b(B";
    if (row == rows / 2) screen += "\xe4\xb8\xad\xe6\x96\x87";
    screen += "\x1b[K";
  }
  screen += "\x1b[" + std::to_string(rows - 1) + ";1H\x1b[1;7m words.c [+]";
  screen += std::string(static_cast<std::size_t>(columns - 22), ' ') + "12,5  All \x1b[0m";
  screen += "\x1b[" + std::to_string(rows) + ";1H-- INSERT --\x1b[5;12H";
  return screen;
}

// A process viewer: meters in two colours, a header and a selected row on coloured backgrounds
// cleared to the end, process rows in coloured columns across the whole width.
inline std::string ProcessScreen(int columns, int rows) {
  std::string screen = "\x1b[H\x1b[2J";
  for (int meter = 0; meter < 3; ++meter) {
    screen +=
        "\x1b[" + std::to_string(meter + 1) + ";1H  " + std::to_string(meter + 1) +
        "\x1b[1m[\x1b[0;32m" + std::string(static_cast<std::size_t>(6 + meter * 5), '|') +
        "\x1b[31m" + std::string(static_cast<std::size_t>(3 + meter), '|') + "\x1b[0m" +
        std::string(static_cast<std::size_t>(std::max(columns / 3 - 20 - meter * 6, 1)), ' ') +
        "\x1b[1m4" + std::to_string(meter) + ".5%\x1b[0m\x1b[1m]\x1b[0m";
  }
  screen +=
      "\x1b[5;1H\x1b[30;42m    PID USER      PRI  NI  VIRT   RES   SHR S CPU% MEM%   TIME+  "
      "Command\x1b[K\x1b[0m";
  for (int row = 5; row < rows - 1; ++row) {
    screen += "\x1b[" + std::to_string(row + 1) + ";1H";
    const bool selected = row == 9;
    if (selected) screen += "\x1b[30;46m";
    const std::string pid = std::to_string(1000 + row * 7);
    const auto pen = [&](std::string_view colour) {
      if (!selected) screen += colour;
    };
    screen += std::string(7 - pid.size(), ' ') + pid + " ";
    pen("\x1b[0m");
    screen += row % 3 == 0 ? "root      " : "user      ";
    pen("\x1b[0m");
    screen += " 20   0 ";
    pen("\x1b[1m");
    screen += " 512M ";
    pen("\x1b[0;36m");
    screen += " 64M ";
    pen("\x1b[0m");
    screen += "  12M ";
    pen("\x1b[32m");
    screen += "S ";
    pen("\x1b[0m");
    screen += " 1.5  0.4 ";
    pen("\x1b[1m");
    screen += "  0:01.23 ";
    pen("\x1b[0;36m");
    screen += "/bin/";
    pen("\x1b[1m");
    screen += "program ";
    pen("\x1b[0;32m");
    std::string arguments;
    while (static_cast<int>(arguments.size()) < columns - 80 - (row * 17) % 40)
      arguments += "--option=value ";
    screen += arguments;
    screen += "\x1b[K\x1b[0m";
  }
  screen += "\x1b[" + std::to_string(rows) + ";1H";
  for (const std::string_view key : {"Help", "Setup", "Search", "Filter", "Tree", "SortBy"})
    screen += "F1\x1b[30;46m" + std::string(key) + "  \x1b[0m";
  screen += "\x1b[30;46m\x1b[K\x1b[0m";
  return screen;
}

}  // namespace qx::test
