// Reading the simulated screen back in tests: rows as text, attributes as hex digits.
#pragma once

#include <cstdint>
#include <string>

#include "engine.h"
#include "platform/sim/sim_platform.h"

namespace qx::test {

inline Cell CellAt(const SimPlatform& machine, int column, int row) {
  return machine.video
      .page[static_cast<std::size_t>(row * machine.video.geometry.columns + column)];
}

// The characters of a row from a column, count cells long.
inline std::string RowText(const SimPlatform& machine, int row, int column = 0, int count = -1) {
  const int columns = machine.video.geometry.columns;
  if (count < 0) count = columns - column;
  std::string text;
  for (int c = column; c < column + count && c < columns; ++c) {
    text.push_back(static_cast<char>(CellAt(machine, c, row) & 0xFF));
  }
  return text;
}

inline std::uint8_t AttributeAt(const SimPlatform& machine, int column, int row) {
  return static_cast<std::uint8_t>(CellAt(machine, column, row) >> 8);
}

// A simulated PC with its screen detected and the geometry read, the page blank in 0x07.
struct ScreenMachine {
  SimPlatform machine;
  Engine engine{machine.platform()};
  explicit ScreenMachine(int rows = 25, int columns = 80) {
    machine.video.Resize(rows, columns);
    DetectAdapter(engine);
    ApplyColorSets(engine);
  }
};

}  // namespace qx::test
