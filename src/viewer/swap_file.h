// The screen swap file: up to two images of the screen, rows of 80 cells, the application's
// screen first and a screen the viewer saves second.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace qx {

struct ViewerEngine;

inline constexpr int SwapRowBytes = 160;
inline constexpr int SwapMaxRows = 60;
inline constexpr int TransferRows = 30;

struct SwapFile {
  FileHandle handle = NoHandle;
  bool swapFileMissing = true;
  std::uint32_t secondImage = 0;
};

void CreateSwapFile(ViewerEngine& engine);
void DeleteSwapFile(ViewerEngine& engine);
void SaveScreen(ViewerEngine& engine, int image);
void RestoreScreen(ViewerEngine& engine, int image);
// One row of image 1 back onto the screen; false without a swap file.
bool RestoreScreenRow(ViewerEngine& engine, int row);

}  // namespace qx
