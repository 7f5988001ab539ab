/*
 * Copies the text screen to a swap file on disk and back, so that a covered screen can be painted
 * again. CreateSwapFile must succeed first; until then swapFileMissing stays set and saving,
 * restoring and deleting do nothing. The file holds two images, the first at offset 0 and the
 * second at secondImage, which is only known once image 1 has been saved. Each save records the
 * image's rows and columns in the engine's SwapFile, and the restores rely on these because the
 * screen's size may have changed since.
 */
#include "viewer/swap_file.h"

#include <algorithm>
#include <array>

#include "screen/settings.h"
#include "screen/text_screen.h"
#include "viewer/viewer_engine.h"

namespace qx {
namespace {

constexpr std::size_t TransferBytes = std::size_t{TransferRows} * SwapRowBytes;

// Rows below SwapMaxRows are neither saved nor touched by a restore.
int ImageRows(const ViewerEngine& engine) {
  return std::min(engine.screen.rows, SwapMaxRows);
}

// An image is as wide as the screen it was saved from: on a screen wider than 80 columns, what
// the engine changed beyond them (the word marked for the lookup) must come back too.
int ImageColumns(const ViewerEngine& engine) {
  // The upper bound lets at least one whole row fit in the transfer buffer, so TransferRowsOf
  // never returns 0 and the row loops always advance.
  return std::clamp(engine.screen.columns, 1, static_cast<int>(TransferBytes / 2));
}

std::size_t RowBytes(int columns) {
  return 2 * static_cast<std::size_t>(columns);
}

// The rows one transfer moves.
int TransferRowsOf(int columns) {
  return static_cast<int>(TransferBytes / RowBytes(columns));
}

// Any number other than 2 selects the image at offset 0.
void SeekImage(ViewerEngine& engine, int image) {
  const SwapFile& swap = engine.swapFile;
  const std::int32_t at = image == 2 ? static_cast<std::int32_t>(swap.secondImage) : 0;
  engine.platform.dos.Seek(swap.handle, at, SeekOrigin::Start);
}

// Rows of the screen as the swap file stores them: character byte, then attribute byte.
void PackRows(ViewerEngine& engine, int firstRow, int rows, std::span<std::uint8_t> out) {
  std::span<const Cell> page = engine.platform.video->Page();
  const int columns = ImageColumns(engine);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const std::size_t index =
          static_cast<std::size_t>(firstRow + r) * static_cast<std::size_t>(engine.screen.columns) +
          static_cast<std::size_t>(c);
      // Cells past the end of the page are stored as blanks (character 0x20, attribute 0x07), so
      // the image keeps its full size and its row offsets stay computable.
      const Cell cell = index < page.size() ? page[index] : Cell{0x0720};
      const std::size_t at =
          static_cast<std::size_t>(r) * RowBytes(columns) + 2 * static_cast<std::size_t>(c);
      // A cell of 0x1F41 is stored as 0x41, then 0x1F; UnpackRows joins them in the same order.
      out[at] = static_cast<std::uint8_t>(cell & 0xFF);
      out[at + 1] = static_cast<std::uint8_t>(cell >> 8);
    }
  }
}

// Rows of an image imageColumns wide back onto the screen, as far as both are wide.
void UnpackRows(ViewerEngine& engine, int firstRow, int rows, int imageColumns,
                std::span<const std::uint8_t> in) {
  std::span<Cell> page = engine.platform.video->Page();
  const int columns = std::min(imageColumns, engine.screen.columns);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const std::size_t index =
          static_cast<std::size_t>(firstRow + r) * static_cast<std::size_t>(engine.screen.columns) +
          static_cast<std::size_t>(c);
      // The index only grows from here on, so no later cell could fit either.
      if (index >= page.size()) return;
      // The step between rows in the buffer is the saved width, not the screen's: an image 132
      // wide on an 80-column screen advances 264 bytes a row but uses only the first 160.
      const std::size_t at =
          static_cast<std::size_t>(r) * RowBytes(imageColumns) + 2 * static_cast<std::size_t>(c);
      page[index] = static_cast<Cell>(in[at] | (in[at + 1] << 8));
    }
  }
}

}  // namespace

// Number 0 gives QX.SCR, number 3 gives QX3.SCR.
std::string SwapFilePath(const ViewerEngine& engine, int number) {
  return SettingsPath(engine,
                      number == 0 ? std::string("QX.SCR") : "QX" + std::to_string(number) + ".SCR");
}

// The swap file is locked before anything is written to it: a copy that finds it held by
// another one takes the next name, and a file left by a copy that ended is used again.
void CreateSwapFile(ViewerEngine& engine) {
  SwapFile& swap = engine.swapFile;
  Dos& dos = engine.platform.dos;
  swap.secondImage = 0;
  swap.imageRows = {};
  swap.imageColumns = {};
  swap.swapFileMissing = true;
  for (int number = 0; number < SwapFileNames; ++number) {
    const std::string path = SwapFilePath(engine, number);
    FileHandle handle = dos.Open(path, open_mode::OwnFileExclusive);
    if (dos.lastError() == DosError::FileNotFound) {
      const FileHandle created = dos.Create(path, CreateKind::Private);
      if (dos.lastError() != DosError::None) continue;
      // The handle from Create is closed and the file opened again, so that new and existing files
      // are both held in the exclusive mode. If another copy takes the file in between, this open
      // fails and the loop tries the next name.
      dos.Close(created);
      handle = dos.Open(path, open_mode::OwnFileExclusive);
    }
    if (dos.lastError() == DosError::None) {
      swap.handle = handle;
      swap.number = number;
      swap.swapFileMissing = false;
      return;
    }
  }
}

void DeleteSwapFile(ViewerEngine& engine) {
  SwapFile& swap = engine.swapFile;
  if (swap.swapFileMissing) return;
  // The file is closed before it is deleted, and the flag set below makes a second call harmless.
  engine.platform.dos.Close(swap.handle);
  engine.platform.dos.Delete(SwapFilePath(engine, swap.number));
  swap.handle = NoHandle;
  swap.swapFileMissing = true;
}

// Save image 1 before image 2: until then secondImage is 0 and image 2 would overwrite image 1.
// Saving image 1 again sets secondImage to the current end of the file, so image 2 has to be saved
// anew before it can be restored.
void SaveScreen(ViewerEngine& engine, int image) {
  SwapFile& swap = engine.swapFile;
  if (swap.swapFileMissing) return;
  Dos& dos = engine.platform.dos;
  SeekImage(engine, image);
  std::array<std::uint8_t, TransferBytes> transfer{};
  const int rows = ImageRows(engine);
  const int columns = ImageColumns(engine);
  const int step = TransferRowsOf(columns);
  for (int row = 0; row < rows; row += step) {
    // The last transfer may be shorter: with a step of 10, 25 rows go as 10, 10 and 5.
    const int count = std::min(rows - row, step);
    PackRows(engine, row, count, transfer);
    dos.Write(swap.handle,
              std::span(transfer).first(static_cast<std::size_t>(count) * RowBytes(columns)));
  }
  const auto slot = static_cast<std::size_t>(image == 2);
  swap.imageRows[slot] = rows;
  swap.imageColumns[slot] = columns;
  if (image == 1) swap.secondImage = dos.Seek(swap.handle, 0, SeekOrigin::End);
}

void RestoreScreen(ViewerEngine& engine, int image) {
  SwapFile& swap = engine.swapFile;
  if (swap.swapFileMissing) return;
  Dos& dos = engine.platform.dos;
  SeekImage(engine, image);
  std::array<std::uint8_t, TransferBytes> transfer{};
  const auto slot = static_cast<std::size_t>(image == 2);
  const int rows = std::min(ImageRows(engine), swap.imageRows[slot]);
  const int columns = swap.imageColumns[slot];
  // Zero columns mean that this image was never saved; going on would also divide by zero in
  // TransferRowsOf.
  if (columns <= 0) return;
  const int step = TransferRowsOf(columns);
  for (int row = 0; row < rows; row += step) {
    const int count = std::min(rows - row, step);
    const std::size_t bytes = static_cast<std::size_t>(count) * RowBytes(columns);
    // A short read ends the restore; rows already painted stay.
    if (dos.Read(swap.handle, std::span(transfer).first(bytes)) < bytes) return;
    UnpackRows(engine, row, count, columns, transfer);
  }
}

// Restores one row of image 1 and returns false, with the screen unchanged, if that row is not
// available.
bool RestoreScreenRow(ViewerEngine& engine, int row) {
  SwapFile& swap = engine.swapFile;
  const int columns = swap.imageColumns[0];
  if (swap.swapFileMissing || columns <= 0 || row < 0 ||
      row >= std::min(ImageRows(engine), swap.imageRows[0])) {
    return false;
  }
  Dos& dos = engine.platform.dos;
  std::array<std::uint8_t, TransferBytes> transfer{};
  const std::size_t bytes = RowBytes(columns);
  // Image 1 starts at offset 0, so row 3 of an 80-column image lies at 3 * 160 = 480.
  dos.Seek(swap.handle, static_cast<std::int32_t>(static_cast<std::size_t>(row) * bytes),
           SeekOrigin::Start);
  if (dos.Read(swap.handle, std::span(transfer).first(bytes)) < bytes) return false;
  UnpackRows(engine, row, 1, columns, transfer);
  return true;
}

}  // namespace qx
