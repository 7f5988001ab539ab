// An application's output, any bytes, through the host's model of its screen and back out as
// what a pop-up draws and restores: no byte may read or write outside the model, and a long
// run taken through the shortcut ends on the same screen as taking every byte. The snapshot
// that carries the screen to the host reads back as it was written, and the host's reading of
// any bytes as a snapshot stays within them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/host/model_snapshot.h"
#include "platform/posix/host/pty_host.h"
#include "platform/posix/host/screen_model.h"
#include "platform/posix/host/typed_key_watch.h"
#include "platform/posix/terminal/presenter.h"

namespace {

std::string Cells(const qx::ScreenModel& model) {
  std::string cells;
  for (int row = 0; row < model.Rows(); ++row) {
    for (int column = 0; column < model.Columns(); ++column)
      qx::AppendCell(cells, model.CellAt(row, column));
  }
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int rows = 2 + data[0] % 30;
  const int columns = 2 + data[1] % 90;
  const std::string_view output(reinterpret_cast<const char*>(data + 2), size - 2);
  // The output several times over, so that the shortcut has long runs to take; both models get
  // it in one piece, since the emulator need not take malformed input cut elsewhere the same.
  std::string repeated;
  for (int round = 0; round < 4; ++round)
    repeated += output;
  qx::ScreenModel whole(rows, columns);
  qx::ScreenModel deferred(rows, columns);
  whole.Feed(repeated);
  deferred.Defer(repeated);
  deferred.CatchUp();
  if (deferred.Skipped() > 0 && Cells(whole) != Cells(deferred)) std::abort();
  // What it skipped set no mode.
  if (!(whole.Modes() == deferred.Modes())) std::abort();
  std::string carried;
  qx::AppendSnapshot(carried, qx::SnapshotOf(whole));
  if (const auto read = qx::ReadSnapshot(carried, rows, columns)) {
    std::string again;
    qx::AppendSnapshot(again, *read);
    if (again != carried) std::abort();
  }
  (void)qx::ReadSnapshot(output, rows, columns);
  const qx::Underlay underlay = qx::UnderlayOf(whole);
  qx::Presenter presenter(qx::ColorMode::Ansi16);
  presenter.SetUnderlay(&underlay);
  std::vector<qx::Cell> page(underlay.image);
  for (std::size_t i = 0; i < page.size(); i += 3)
    page[i] = 0x1F41;
  const qx::Frame frame{page, columns, rows, true, {}, {}};
  std::string out;
  presenter.Render(frame, columns, rows, out);
  page = underlay.image;
  presenter.Render(frame, columns, rows, out);
  whole.Feed(std::string(qx::ScreenModel::NeutralSequence()) + out + whole.RestoreSequence());
  whole.Resize(rows + 1, columns / 2 + 1);
  qx::TypedKeyWatch watch;
  watch.Feed(output, 0, [](std::uint8_t, std::uint8_t) { return false; });
  watch.Expire(1000);
  return 0;
}
