// Reading the help file: opening it, the primitive reads through one file position, the
// menus, and the records of entries.
#pragma once

#include <cstdint>

#include "document/document_model.h"

namespace qx {

struct Engine;

enum class SeekMethod : std::uint8_t { FromStart, FromCurrent };

// Opens HelpFile::path read-only, denying writes to others; with recordStamp the file's date
// and time become loadedStamp. False when it did not open.
bool OpenHelpFile(Engine& engine, bool recordStamp);
void CloseHelpFile(Engine& engine);

// Primitive reads, each byte decoded. A value that the file does not hold whole reads as 0.
std::uint8_t ReadByte(Engine& engine, std::uint32_t offset,
                      SeekMethod method = SeekMethod::FromStart);
std::uint16_t ReadU16(Engine& engine, std::uint32_t offset,
                      SeekMethod method = SeekMethod::FromStart);
std::uint32_t ReadU32(Engine& engine, std::uint32_t offset,
                      SeekMethod method = SeekMethod::FromStart);
// count raw (stored) bytes into the read buffer; returns how many the file gave.
std::size_t ReadBlock(Engine& engine, std::uint32_t offset, std::size_t count);

std::uint16_t ReadMenuCount(Engine& engine);
void LoadMenus(Engine& engine);
void LoadMenuItems(Engine& engine, int menu);
void SelectFirstMenu(Engine& engine);
void LayoutMenuBar(Engine& engine);
void UpdateCheckMark(Engine& engine);

// Opens the record at offset: its type, or 0xFFFF when the file holds none there.
std::uint16_t OpenRecord(Engine& engine, std::uint32_t offset);
void ReadShortEntry(Engine& engine);
void ReadLongEntry(Engine& engine);
std::uint32_t ReadItemTarget(Engine& engine, int line);

void ReloadIfChanged(Engine& engine);
// The "Error Opening File" box; waits for a key, then asks for the file selection.
void ShowOpenError(Engine& engine);

}  // namespace qx
