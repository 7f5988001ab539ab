// The application's screen as the model's process hands it to the host: the cells, the cursor
// and the pen, or a blank screen where the model lost what the screen shows. What the model's
// process sends is outside data (it parsed the application's output): each field is read
// within its bounds, and a cell's text must be printable UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/host/screen_model.h"

namespace qx {

struct ScreenSnapshot {
  int rows = 0;
  int columns = 0;
  std::vector<ModelCell> cells;  // row by row
  TerminalPosition cursor;
  ModelPen pen;
  bool exact = true;  // false: the model lost the screen; the cells are blank

  const ModelCell& At(int row, int column) const {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)];
  }
};

// The screen as the model has it.
ScreenSnapshot SnapshotOf(const ScreenModel& model, bool exact = true);
// A screen of cleared cells with the cursor at the top left, for a model that lost it.
ScreenSnapshot BlankSnapshot(int rows, int columns);

// The longest text of one cell that is carried.
inline constexpr std::size_t MaxCellText = 256;

void AppendSnapshot(std::string& out, const ScreenSnapshot& snapshot);
// The snapshot the bytes hold, when they hold one of exactly that size and nothing else.
std::optional<ScreenSnapshot> ReadSnapshot(std::string_view bytes, int rows, int columns);

}  // namespace qx
