// Reading the help file: opening it, the primitive reads through one file position, the
// menus, and the records of entries.
#pragma once

#include <cstdint>

#include "document/document_model.h"

namespace qx {

struct DocumentEngine;

enum class SeekMethod : std::uint8_t { FromStart, FromCurrent };

// Opens HelpFile::path read-only, denying writes to others; with recordStamp the file's date
// and time become loadedStamp. False when it did not open.
bool OpenHelpFile(DocumentEngine& engine, bool recordStamp);
void CloseHelpFile(DocumentEngine& engine);

// count raw (stored) bytes into the read buffer; returns how many the file gave.
std::size_t ReadBlock(DocumentEngine& engine, std::uint32_t offset, std::size_t count);

std::uint16_t ReadMenuCount(DocumentEngine& engine);
void LoadMenus(DocumentEngine& engine);
void LoadMenuItems(DocumentEngine& engine, int menu);
void SelectFirstMenu(DocumentEngine& engine);
void LayoutMenuBar(DocumentEngine& engine);
void UpdateCheckMark(DocumentEngine& engine);

// Opens the record at offset: its type, or 0xFFFF when the file holds none there.
std::uint16_t OpenRecord(DocumentEngine& engine, std::uint32_t offset);
void ReadShortEntry(DocumentEngine& engine);
void ReadLongEntry(DocumentEngine& engine);
std::uint32_t ReadItemTarget(DocumentEngine& engine, int line);

void ReloadIfChanged(DocumentEngine& engine);
// The "Error Opening File" box; waits for a key, then asks for the file selection.
void ShowOpenError(DocumentEngine& engine);

}  // namespace qx
