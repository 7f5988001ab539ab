/*
 * Turns the stored bytes of the help file into menus, entry headers, line offsets and related
 * topics, and handles a file that changed or did not open. Seek and ReadHere share one handle and
 * one tracked filePosition, and ReadHere overwrites the one read buffer, so whatever is needed
 * from a read must be taken out before the next. OpenRecord leaves the position just behind the
 * record type, and ReadShortEntry or ReadLongEntry must follow from there. LoadMenus comes before
 * LayoutMenuBar and UpdateCheckMark, which work on the table it fills.
 */
#include "document/reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/document_engine.h"
#include "document/entry_window.h"
#include "document/help_format.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/text_screen.h"

namespace qx {
namespace {

constexpr std::size_t EntryHeaderRest = RecordHeaderSize - 2;  // the header behind recordType

Dos& DosOf(DocumentEngine& engine) {
  return engine.platform.dos;
}

// Positions the file; false when the offset cannot be reached.
bool Seek(DocumentEngine& engine, std::uint32_t offset, SeekMethod method) {
  HelpFile& file = engine.helpFile;
  if (file.helpFileClosed) return false;
  // The sum is made in 64 bits so that a large offset cannot wrap round to a small one; what the
  // signed 32-bit seek cannot express is refused below.
  const std::uint64_t target =
      method == SeekMethod::FromStart ? offset : std::uint64_t{file.filePosition} + offset;
  if (target > INT32_MAX) return false;
  DosOf(engine).Seek(file.helpFileHandle, static_cast<std::int32_t>(target), SeekOrigin::Start);
  if (DosOf(engine).lastError() != DosError::None) return false;
  // Moved only after a seek that succeeded: FromCurrent, the refill in ReadShortEntry and
  // recordStart in ReadLongEntry are all computed from this value.
  file.filePosition = static_cast<std::uint32_t>(target);
  return true;
}

// Reads up to count bytes at the file position into the read buffer, marking what came.
std::size_t ReadHere(DocumentEngine& engine, std::size_t count) {
  ReadBuffer& buffer = engine.readBuffer;
  count = std::min(count, buffer.bytes.size());
  std::size_t got = 0;
  if (!engine.helpFile.helpFileClosed) {
    got = DosOf(engine).Read(engine.helpFile.helpFileHandle, std::span(buffer.bytes).first(count));
    if (DosOf(engine).lastError() != DosError::None) got = 0;
  }
  // What the file did not give is zero, never what an earlier read left there.
  std::fill(buffer.bytes.begin() + static_cast<std::ptrdiff_t>(got), buffer.bytes.end(), 0);
  // A failed read counts as zero bytes, so callers tell the end of the file, an error and a closed
  // file by valid alone, and all three look the same.
  buffer.valid = got;
  engine.helpFile.filePosition += static_cast<std::uint32_t>(got);
  return got;
}

// The part of the buffer that came from the file. Lookups go through it so that a field beyond the
// end is reported as absent instead of being read from the zero fill.
std::span<const std::uint8_t> Valid(const ReadBuffer& buffer) {
  return std::span<const std::uint8_t>(buffer.bytes).first(buffer.valid);
}

// Copies a string of the buffer into a fixed slot, cut to what the slot holds.
template <std::size_t N>
std::size_t CopyString(std::array<char, N>& slot, std::span<const std::uint8_t> bytes,
                       std::size_t at) {
  const std::string_view text = StringAt(bytes, at);
  slot.fill('\0');
  std::copy_n(text.begin(), std::min(text.size(), N - 1), slot.begin());
  // The uncut length is returned, since callers step to the next string by it. A text of 14 in a
  // slot of 10 keeps 9 characters and a NUL, yet the caller must still move on 15 bytes.
  return text.size();
}

// The 24 header bytes behind recordType, from the start of the buffer.
void DecodeEntryHeader(DocumentEngine& engine) {
  Entry& entry = engine.entry;
  // Decoded in a copy: the read buffer stays as stored, because ReadShortEntry decodes its items
  // byte by byte and ReadLongEntry searches for the stored form of NUL.
  std::array<std::uint8_t, EntryHeaderRest> header{};
  const std::size_t have = std::min(engine.readBuffer.valid, header.size());
  std::copy_n(engine.readBuffer.bytes.begin(), have, header.begin());
  DecodeBlock(header);
  const auto u16 = [&](std::size_t at) { return *U16At(header, at); };
  const auto u32 = [&](std::size_t at) { return *U32At(header, at); };
  entry.dataSize = u16(0);
  // Limited here because both entry readers use the count as the bound for writing LineOffsets.
  entry.lineCount = static_cast<std::uint16_t>(std::min<std::size_t>(u16(2), MaxLines));
  entry.seeAlsoOffset = u16(4);
  entry.parentLine = u16(6);
  entry.parentOffset = u32(8);
  entry.parentMenu = u16(12);
  entry.parentItem = u16(14);
  entry.previousOffset = u32(16);
  entry.nextOffset = u32(20);
  // A header cut by the end of the file has no lines.
  if (have < header.size()) entry.lineCount = 0;
}

// Fills the table of related topics from the block seeAlsoOffset bytes into the record's data.
// With 26 header bytes, a record at 1000 and an offset of 300 put the block at 1326. It reuses the
// read buffer, so the caller must be done with the text there. Both result fields are cleared
// first, so an early return means no topics.
void ReadRelatedTopics(DocumentEngine& engine, std::uint32_t recordStart) {
  RelatedTopics& related = engine.related;
  Entry& entry = engine.entry;
  related.relatedCount = 0;
  related.relatedPresent = false;
  if (entry.seeAlsoOffset == 0) return;
  if (!Seek(engine,
            recordStart + static_cast<std::uint32_t>(RecordHeaderSize) + entry.seeAlsoOffset,
            SeekMethod::FromStart)) {
    return;
  }
  ReadHere(engine, ReadBufferSize);
  std::array<std::uint8_t, ReadBufferSize>& bytes = engine.readBuffer.bytes;
  DecodeBlock(std::span(bytes).first(engine.readBuffer.valid));
  const auto block = Valid(engine.readBuffer);
  // Taken as signed, so a stored 0xFFFF is -1 and gives no topics.
  const auto count = static_cast<std::int16_t>(U16At(block, 0).value_or(0));
  if (count <= 0) return;
  // Topics beyond the table, or whose target the file cuts off, are left out.
  const auto k = static_cast<std::size_t>(count);
  std::size_t taken = 0;
  // The start of the texts is worked out from the full stored count, even when MaxRelated lets
  // fewer topics in.
  std::size_t textAt = SeeAlsoTextsOffset(k);
  for (; taken < std::min(k, MaxRelated); ++taken) {
    const auto target = U32At(block, SeeAlsoTargetOffset(taken));
    if (!target) break;
    related.relatedTargets[taken] = *target;
    textAt += CopyString(related.relatedTexts[taken], block, textAt) + 1;
  }
  related.relatedCount = static_cast<int>(taken);
  related.relatedPresent = taken > 0;
}

}  // namespace

bool OpenHelpFile(DocumentEngine& engine, bool recordStamp) {
  HelpFile& file = engine.helpFile;
  Dos& dos = DosOf(engine);
  // Set before the attempt, so that a failed open leaves the file marked closed and later reads
  // return nothing. A file already open has to be closed before this call, since its handle is
  // replaced here.
  file.helpFileClosed = true;
  file.helpFileHandle = dos.Open(file.path.data(), open_mode::ReadOnlyDenyWrite);
  if (dos.lastError() != DosError::None) {
    file.helpFileHandle = NoHandle;
    return false;
  }
  file.helpFileClosed = false;
  file.filePosition = 0;
  if (recordStamp) {
    // Failing to get the stamp does not fail the open; loadedStamp then keeps its former value.
    const DosDateTime stamp = dos.FileDateTime(file.helpFileHandle);
    if (dos.lastError() == DosError::None) file.loadedStamp = stamp;
  }
  return true;
}

void CloseHelpFile(DocumentEngine& engine) {
  HelpFile& file = engine.helpFile;
  if (file.helpFileClosed) return;
  DosOf(engine).Close(file.helpFileHandle);
  file.helpFileHandle = NoHandle;
  file.helpFileClosed = true;
}

std::size_t ReadBlock(DocumentEngine& engine, std::uint32_t offset, std::size_t count) {
  if (!Seek(engine, offset, SeekMethod::FromStart)) {
    // An unreachable offset empties the buffer, so that callers looking at valid do not take the
    // previous block for this one.
    engine.readBuffer.valid = 0;
    engine.readBuffer.bytes.fill(0);
    return 0;
  }
  return ReadHere(engine, count);
}

std::uint16_t ReadMenuCount(DocumentEngine& engine) {
  ReadBlock(engine, 0, HeaderReadSize);
  return U16At(Valid(engine.readBuffer), MenuCountOffset).value_or(0);
}

// Rebuilds the menu table from the file. Titles and lastItem are indexed by slot, where slot 0 is
// the built-in "Expand" and menu i of the file is slot i + 1; targets, record offsets and text
// positions are indexed by i itself. A lastItem of -1 means a slot without items.
void LoadMenus(DocumentEngine& engine) {
  MenuTable& menus = engine.menus;
  menus.lastItem.fill(-1);
  for (auto& title : menus.menuTitles)
    title.fill('\0');
  std::memcpy(menus.menuTitles[0].data(), "Expand", 6);
  // More menus than the table holds are ignored.
  const auto n = static_cast<std::uint8_t>(std::min<int>(ReadMenuCount(engine) & 0xFF, MaxMenus));
  menus.menuCount = n;
  if (n == 0) {
    // A file without menus still gets one target, the first record, in the place that belongs to
    // slot 1, item 0; UpdateCheckMark relies on this.
    menus.itemTargets[0][0] = FirstRecordOffset;
    menus.currentMenu = 1;
    return;
  }
  menus.menuRecordOffset[0] = static_cast<std::int16_t>(FirstRecordOffset);
  for (std::size_t i = 0; i < n; ++i) {
    // The offset is held in 16 bits and sign-extended: a menu at 32768 or beyond reads nothing.
    const auto offset =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(menus.menuRecordOffset[i]));
    ReadBlock(engine, offset, MenuReadSize);
    if (engine.readBuffer.valid < RecordHeaderSize) {
      // A menu the file does not hold ends the menus.
      menus.menuCount = static_cast<std::uint8_t>(i);
      break;
    }
    auto& bytes = engine.readBuffer.bytes;
    // The sizes and targets are taken with the Stored readers, so this must happen before
    // DecodeBlock changes the same bytes in place.
    const auto stored = std::span<const std::uint8_t>(bytes).first(engine.readBuffer.valid);
    const std::uint16_t dataSize = StoredU16At(stored, 2).value_or(0);
    const std::uint16_t itemCount = StoredU16At(stored, 4).value_or(0);
    // The stored count is one more than the number of items: 5 gives four items and a lastItem of
    // 3, while 0 and 1 both give none.
    const int items = std::clamp<int>(itemCount - 1, 0, MaxMenuItems);
    int present = 0;
    for (; present < items; ++present) {
      const auto target = StoredU32At(stored, MenuTargetOffset(static_cast<std::size_t>(present)));
      if (!target) break;
      menus.itemTargets[i][static_cast<std::size_t>(present)] = *target;
    }
    menus.lastItem[i + 1] = static_cast<std::int8_t>(present - 1);
    DecodeBlock(std::span(bytes).first(engine.readBuffer.valid));
    // The title's place follows from the stored count, not from the limited number of items.
    std::size_t p = MenuTitleOffset(itemCount);
    p += CopyString(menus.menuTitles[i + 1], Valid(engine.readBuffer), p) + 1;
    // Behind the title's NUL the item texts begin. Only this position is kept; LoadMenuItems reads
    // the record again when the texts are wanted.
    menus.firstItemText[i] = static_cast<std::uint16_t>(std::min<std::size_t>(p, 0xFFFF));
    // Menu records lie one behind the other: a record at 100 with 80 bytes of data puts the next
    // at 100 + 80 + 26 = 206.
    menus.menuRecordOffset[i + 1] = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(menus.menuRecordOffset[i]) + dataSize + 26);
  }
  // The menu must be chosen first, since the items loaded next are those of currentMenu. Slots
  // count from 1 here and LoadMenuItems from 0, hence the - 1.
  SelectFirstMenu(engine);
  LoadMenuItems(engine, menus.currentMenu - 1);
}

// Loads the item texts of one menu, replacing those of the last. The number is the file's own,
// from 0, not a slot. One out of range leaves all texts empty and the width 0. The read buffer is
// overwritten.
void LoadMenuItems(DocumentEngine& engine, int menu) {
  MenuItems& items = engine.menuItems;
  const MenuTable& menus = engine.menus;
  for (auto& text : items.itemTexts)
    text.fill('\0');
  items.pullDownWidth = 0;
  if (menus.menuCount == 0 || menu < 0 || menu >= menus.menuCount) return;
  const auto k = static_cast<std::size_t>(menu);
  const auto offset =
      static_cast<std::uint32_t>(static_cast<std::int32_t>(menus.menuRecordOffset[k]));
  ReadBlock(engine, offset, MenuReadSize);
  DecodeBlock(std::span(engine.readBuffer.bytes).first(engine.readBuffer.valid));
  const auto bytes = Valid(engine.readBuffer);
  std::size_t p = menus.firstItemText[k];
  std::size_t width = 0;
  for (int i = 0; i <= menus.lastItem[k + 1]; ++i) {
    const std::size_t length = CopyString(items.itemTexts[static_cast<std::size_t>(i)], bytes, p);
    // The width counts only what a slot can hold, while p moves on by the full length to stay in
    // step with the texts.
    width = std::max(width, std::min(length, ItemTextSize - 1));
    p += length + 1;
  }
  // A longest text of 20 gives a width of 25; without any text the width is 0.
  items.pullDownWidth = width > 0 ? static_cast<int>(width) + 5 : 0;
}

// Takes the lowest slot that has items, passing over slot 0. If none has any, currentMenu stays as
// it was.
void SelectFirstMenu(DocumentEngine& engine) {
  MenuTable& menus = engine.menus;
  for (std::size_t slot = 1; slot <= MaxMenus; ++slot) {
    if (menus.lastItem[slot] >= 0) {
      menus.currentMenu = static_cast<std::uint8_t>(slot);
      return;
    }
  }
}

void LayoutMenuBar(DocumentEngine& engine) {
  MenuTable& menus = engine.menus;
  menus.menuColumns.fill(0);
  menus.menuColumns[0] = 3;
  for (std::size_t i = 0; i < menus.menuCount; ++i) {
    // Each title starts two columns behind the end of the one before: "Expand" at 3 puts slot 1 at
    // 3 + 6 + 2 = 11, and a title of four letters there puts slot 2 at 17.
    const std::size_t next = menus.menuColumns[i] + std::strlen(menus.menuTitles[i].data()) + 2;
    menus.menuColumns[i + 1] = static_cast<std::uint8_t>(std::min<std::size_t>(next, 0xFF));
  }
}

void UpdateCheckMark(DocumentEngine& engine) {
  MenuTable& menus = engine.menus;
  // This is the target LoadMenus gives to slot 1, item 0 when the file has no menus, so the parent
  // fields are not consulted.
  if (engine.navigation.fromEntry == FirstRecordOffset) {
    menus.checkMarkMenu = 1;
    menus.checkMarkItem = 0;
    return;
  }
  // A stored menu 2 is slot 3. A stored 0xFFFF wraps to slot 0 and, as an item, becomes -1, so
  // both fall to the check below.
  const int slot = (engine.entry.parentMenu + 1) & 0xFFFF;
  const int item = static_cast<std::int16_t>(engine.entry.parentItem);
  // A menu or item the file does not have marks nothing.
  if (slot < 1 || slot > menus.menuCount || item < 0 ||
      item > menus.lastItem[static_cast<std::size_t>(slot)]) {
    menus.checkMarkMenu = 0;
    menus.checkMarkItem = -1;
    return;
  }
  menus.checkMarkMenu = static_cast<std::uint8_t>(slot);
  menus.checkMarkItem = static_cast<std::int8_t>(item);
}

// Reads just the two type bytes, into an array of its own, so the read buffer is untouched.
// entryOffset is set even when the record cannot be read; ReadItemTarget later counts from it.
std::uint16_t OpenRecord(DocumentEngine& engine, std::uint32_t offset) {
  engine.entry.entryOffset = offset;
  std::array<std::uint8_t, 2> raw{};
  if (!Seek(engine, offset, SeekMethod::FromStart)) return 0xFFFF;
  const std::size_t got = DosOf(engine).Read(engine.helpFile.helpFileHandle, raw);
  if (DosOf(engine).lastError() != DosError::None) return 0xFFFF;
  engine.helpFile.filePosition += static_cast<std::uint32_t>(got);
  if (got < raw.size()) return 0xFFFF;
  return *StoredU16At(raw, 0);
}

// Collects the line offset in the first two bytes of each item; the link behind it is left to
// ReadItemTarget. Expects the file position where OpenRecord left it.
void ReadShortEntry(DocumentEngine& engine) {
  Entry& entry = engine.entry;
  ReadHere(engine, ReadBufferSize);
  DecodeEntryHeader(engine);
  const auto& bytes = engine.readBuffer.bytes;
  std::size_t cursor = EntryHeaderRest;
  std::uint16_t lines = 0;
  for (; lines < entry.lineCount; ++lines) {
    if (cursor + ShortEntryItemSize > ReadBufferSize) {
      // The buffer ends inside the items: read on from the byte at cursor.
      const std::uint32_t at = engine.helpFile.filePosition -
                               static_cast<std::uint32_t>(engine.readBuffer.valid) +
                               static_cast<std::uint32_t>(cursor);
      if (!Seek(engine, at, SeekMethod::FromStart)) break;
      ReadHere(engine, ReadBufferSize);
      cursor = 0;
    }
    // An item that the file cuts short is not an item.
    if (cursor + ShortEntryItemSize > engine.readBuffer.valid) break;
    entry.LineOffsets[lines] = static_cast<std::uint16_t>(DecodeByte(bytes[cursor]) |
                                                          (DecodeByte(bytes[cursor + 1]) << 8));
    cursor += ShortEntryItemSize;
  }
  // The count becomes the number of items really read, and one further offset closes the last
  // line.
  entry.lineCount = lines;
  entry.LineOffsets[lines] = entry.dataSize;
  RelatedTopics& related = engine.related;
  // A short entry drops the way back: unless previousEntryPresent is set again, the next long
  // entry gets no extra topic.
  related.previousEntryPresent = false;
  related.backLink = 0;
  related.returning = false;
  related.relatedPresent = false;
}

// Finds where each line begins by walking the NULs of the text, refilling the buffer as needed,
// then reads the related topics. Expects the file position where OpenRecord left it.
void ReadLongEntry(DocumentEngine& engine) {
  Entry& entry = engine.entry;
  RelatedTopics& related = engine.related;
  related.relatedCount = 0;
  // The type's two bytes have already been read, so the record begins two bytes back.
  const std::uint32_t recordStart = engine.helpFile.filePosition - 2;
  ReadHere(engine, ReadBufferSize);
  DecodeEntryHeader(engine);
  const std::uint16_t textEnd = entry.seeAlsoOffset != 0 ? entry.seeAlsoOffset : entry.dataSize;
  entry.LineOffsets[0] = 0;
  std::size_t cursor = EntryHeaderRest;
  // Throughout the loop acc is the offset, within the record's data, of the byte at cursor.
  std::size_t acc = 0;
  std::uint16_t lines = entry.lineCount == 0 ? 0 : 1;
  // The last line kept ends at its own NUL: of an entry longer than the lines shown (or whose
  // count is short of its lines), what follows is no part of it, for the search or a save.
  std::size_t lastLineEnd = textEnd;
  while (lines > 0 && lines <= entry.lineCount) {
    const auto& bytes = engine.readBuffer.bytes;
    const std::size_t valid = engine.readBuffer.valid;
    // The buffer is still encoded, and a NUL is stored as RecordXor.
    const void* nul =
        cursor < valid ? std::memchr(bytes.data() + cursor, RecordXor, valid - cursor) : nullptr;
    if (nul != nullptr) {
      const auto q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes.data());
      // With acc 0, cursor 24 and the NUL at 33, the next line begins at 10: nine characters and
      // their NUL.
      const std::size_t offset = acc + (q - cursor + 1);
      // Lines begin inside the record's data: a line count beyond them is not believed.
      if (offset >= entry.dataSize) break;
      // All line starts are known by now; this further NUL only tells where the last line ends.
      if (lines == entry.lineCount) {
        lastLineEnd = std::min<std::size_t>(offset, textEnd);
        break;
      }
      entry.LineOffsets[lines++] = static_cast<std::uint16_t>(offset);
      acc = offset;
      cursor = q + 1;
      continue;
    }
    // No NUL left in the buffer: read on, unless the file or the record has ended.
    if (engine.readBuffer.valid < ReadBufferSize) break;
    // The line goes on in the next block. No seek is needed, as the file position is already at
    // the end of this one.
    acc += ReadBufferSize - cursor;
    if (acc >= entry.dataSize) break;
    ReadHere(engine, ReadBufferSize);
    cursor = 0;
  }
  entry.lineCount = lines;
  entry.LineOffsets[lines] = static_cast<std::uint16_t>(lastLineEnd);
  // Only now, because this overwrites the buffer the lines were found in. It also resets the topic
  // count, so the way back has to be added after it.
  ReadRelatedTopics(engine, recordStart);
  if (related.previousEntryPresent) {
    related.returnLine = engine.entryWindow.currentLine;
    // The way back counts as one more topic: three read from the file make four, and none makes
    // one.
    related.relatedCount += 1;
    related.relatedPresent = true;
  }
}

// Reads one item's link straight from the file, leaving the read buffer alone. The line must be
// below lineCount; only a negative one is turned away here. The + 2 steps over the item's line
// offset.
std::uint32_t ReadItemTarget(DocumentEngine& engine, int line) {
  if (line < 0) return NoLink;
  const std::uint64_t at = std::uint64_t{engine.entry.entryOffset} + RecordHeaderSize +
                           ShortEntryItemSize * static_cast<std::uint64_t>(line) + 2;
  if (at > UINT32_MAX) return NoLink;
  if (!Seek(engine, static_cast<std::uint32_t>(at), SeekMethod::FromStart)) return NoLink;
  std::array<std::uint8_t, 4> raw{};
  const std::size_t got = DosOf(engine).Read(engine.helpFile.helpFileHandle, raw);
  if (DosOf(engine).lastError() != DosError::None || got < raw.size()) return NoLink;
  engine.helpFile.filePosition += 4;
  return *StoredU32At(raw, 0);
}

void ReloadIfChanged(DocumentEngine& engine) {
  HelpFile& file = engine.helpFile;
  if (file.helpFileClosed) return;
  const DosDateTime stamp = DosOf(engine).FileDateTime(file.helpFileHandle);
  // Any difference counts, an older stamp too. If the stamp cannot be read, the loaded state is
  // kept.
  if (DosOf(engine).lastError() != DosError::None || stamp == file.loadedStamp) return;
  // The order matters: the layout needs the new titles, and the check mark needs the new menu and
  // item counts.
  LoadMenus(engine);
  LayoutMenuBar(engine);
  UpdateCheckMark(engine);
  engine.navigation.selectedLine = 0;
  engine.navigation.startPending = true;
  engine.entry.viewMode = ViewMode::ShortMode;
  engine.related.relatedPresent = false;
  engine.menuBar.highlightedSlot = 0;
  engine.menuBar.openSlot = 0;
  // The stamp was taken before the reading, so a change of stamp during the reload is noticed at
  // the next call.
  file.loadedStamp = stamp;
}

namespace {

// The empty window with the error box over it.
void DrawOpenError(DocumentEngine& engine) {
  TextScreen& screen = engine.screen;
  engine.hooks.drawWindow(engine);
  constexpr std::uint8_t Attribute = 0x0F;
  const Rect box = FitFrame(screen, {2, 2, 76, 7});
  const int shift = box.left - 2;  // a narrow screen moves the box left
  DrawFrame(engine, box, DoubleLine, Attribute, true);
  screen.currentAttribute = Attribute;
  SetPen(engine, 28 + shift, 3);
  PutString(engine, "Error Opening File");
  const std::string_view stored = engine.helpFile.path.data();
  const std::string path = engine.platform.traits.utf8 ? Utf8ToCp437(stored) : std::string(stored);
  // Centred in the box; a path too long for it shows its end behind "...".
  const int column = box.left + box.width / 2 - 3 - static_cast<int>(path.size() / 2);
  const auto tail = static_cast<std::size_t>(box.width - 8);
  screen.writeRow = 5;
  if (column < box.left + 2) {
    screen.writeColumn = box.left + 2;
    PutStringUpTo(engine, "..." + path.substr(path.size() - std::min(tail, path.size())),
                  InnerRight(box));
  } else {
    screen.writeColumn = column;
    PutString(engine, path);
  }
  SetPen(engine, 15 + shift, 7);
  PutStringUpTo(engine, "Press any key to select a different Help File.", InnerRight(box));
}

}  // namespace

void ShowOpenError(DocumentEngine& engine) {
  DrawOpenError(engine);
  StandardBeep(engine);
  // A named object, so that it lasts through the wait below; a temporary would be gone before
  // readEvent runs.
  const OverlayScope shown(engine, DrawOpenError);
  engine.hooks.readEvent(engine);
  // Must come before StuffKey, or the stuffed key would be thrown away with the rest.
  FlushKeys(engine);
  engine.hooks.forgetFileList(engine);
  StuffKey(engine, key::AltD);
}

}  // namespace qx
