// The screen swap file: up to two images of the screen, rows of 80 cells (as many as the screen
// has on a wider one), the application's screen first and a screen the viewer saves second.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace qx {

struct ViewerEngine;

inline constexpr int SwapRowBytes = 160;  // of an 80-column screen
inline constexpr int SwapMaxRows = 60;
inline constexpr int TransferRows = 30;

struct SwapFile {
  FileHandle handle = NoHandle;
  bool swapFileMissing = true;
  std::uint32_t secondImage = 0;
  std::array<int, 2> imageRows{};     // the rows each image holds
  std::array<int, 2> imageColumns{};  // and its width
  int number = 0;                     // 0: QX.SCR, n: QXn.SCR, for a copy that found it held
};

inline constexpr int SwapFileNames = 10;

// The name of swap file number n in the settings directory.
std::string SwapFilePath(const ViewerEngine& engine, int number);

void CreateSwapFile(ViewerEngine& engine);
void DeleteSwapFile(ViewerEngine& engine);
void SaveScreen(ViewerEngine& engine, int image);
// An image back onto the screen, as many of its rows as the screen has; a screen with more
// rows than the image keeps what its further rows show.
void RestoreScreen(ViewerEngine& engine, int image);
// One row of image 1 back onto the screen; false without a swap file or beyond the image.
bool RestoreScreenRow(ViewerEngine& engine, int row);

}  // namespace qx
