// Teletype output at the pen: the console of the text screen.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/format.h"

namespace qx {

struct ScreenEngine;

// Writes one character: carriage return, line feed, tab, backspace and bell act as on a
// teletype; every other byte is a cell. Passing the last row scrolls the page up.
void ConsoleWrite(ScreenEngine& engine, std::uint8_t character);
// The whole screen one row up; the last row blank in the current attribute.
void ScrollScreenUp(ScreenEngine& engine);

void ConsolePrintList(ScreenEngine& engine, std::string_view format,
                      std::span<const FormatArg> args);

// printf at the pen; the hardware cursor follows the pen afterwards.
template <class... Args>
void ConsolePrint(ScreenEngine& engine, std::string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  ConsolePrintList(engine, format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace qx
