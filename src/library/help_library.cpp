/*
 * Builds, checks and reads a binary list of the help files found in the search directories. The
 * file holds a header, a directory table, the records and a sorted index, back to back. When
 * OpenFileList returns true, WriteDirectoryTable, ScanHelpFiles and SortFileIndex must follow in
 * that order, as each needs the offsets and counts the one before left in engine.fileList;
 * OpenOrBuildFileList does this. The new list grows in a separate file and takes the old one's
 * place at the end. Errors are mostly kept as writeFailed and listUnavailable in the shared state,
 * where later steps test them.
 */
#include "library/help_library.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "dialog_engine.h"
#include "document/help_format.h"
#include "platform/ascii.h"
#include "screen/format.h"
#include "screen/text_screen.h"

namespace qx {
namespace {

constexpr std::size_t QxFilesBudget = 256;  // the stored entries, each with its NUL
constexpr std::uint16_t MaxRecords = 0xFFFF;
constexpr std::string_view HelpPattern = "*.NG";
constexpr std::string_view SortingText = "Sorting Files";
constexpr std::string_view LocatingText = "Locating Help Files:";

static_assert(sizeof(FileRecord) == FileRecordSize, "records are written as they lie in memory");

Dos& DosOf(DialogEngine& engine) {
  return engine.platform.dos;
}

std::uint8_t FoldedKey(std::uint8_t c) {
  return static_cast<std::uint8_t>(UpperAscii(static_cast<char>(c)));
}

// Low byte first. Bits above the 16th are dropped, which is why EncodeHeader stores the 32-bit
// index offset with two calls.
void PutU16(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// ---- the list file's bytes ----

bool WriteAt(DialogEngine& engine, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
  FileList& list = engine.fileList;
  // After one failed write the later ones do nothing until OpenFileList clears the flag. The build
  // steps can therefore ignore the result, and FinishBuild decides once whether the whole file is
  // good.
  if (list.listUnavailable || list.handle == NoHandle || list.writeFailed) return false;
  Dos& dos = DosOf(engine);
  dos.Seek(list.handle, static_cast<std::int32_t>(offset), SeekOrigin::Start);
  const bool done = dos.lastError() == DosError::None &&
                    dos.Write(list.handle, bytes) == bytes.size() &&
                    dos.lastError() == DosError::None;
  if (!done) list.writeFailed = true;
  return done;
}

bool ReadAt(DialogEngine& engine, FileHandle handle, std::uint32_t offset,
            std::span<std::uint8_t> into) {
  Dos& dos = DosOf(engine);
  dos.Seek(handle, static_cast<std::int32_t>(offset), SeekOrigin::Start);
  if (dos.lastError() != DosError::None) return false;
  // A short read counts as a failure, so callers do not go on with a partly filled buffer. Unlike
  // a failed write, it leaves no mark in the list.
  return dos.Read(handle, into) == into.size() && dos.lastError() == DosError::None;
}

std::array<std::uint8_t, FileListHeaderSize> EncodeHeader(const FileListHeader& header) {
  std::array<std::uint8_t, FileListHeaderSize> bytes{};
  PutU16(bytes, 0, header.recordCount);
  PutU16(bytes, 2, header.entryCount);
  // RememberCurrentEntry rewrites these two bytes alone, at the same offset 4; the two places must
  // change together.
  PutU16(bytes, 4, header.currentEntry);
  PutU16(bytes, 6, header.directoryCount);
  PutU16(bytes, 8, header.reserved);
  PutU16(bytes, 10, header.recordsOffset);
  PutU16(bytes, 12, header.indexOffset & 0xFFFF);
  PutU16(bytes, 14, header.indexOffset >> 16);
  return bytes;
}

FileListHeader DecodeHeader(std::span<const std::uint8_t> bytes) {
  FileListHeader header;
  header.recordCount = U16At(bytes, 0).value_or(0);
  header.entryCount = U16At(bytes, 2).value_or(0);
  header.currentEntry = U16At(bytes, 4).value_or(0);
  header.directoryCount = U16At(bytes, 6).value_or(0);
  header.reserved = U16At(bytes, 8).value_or(0);
  header.recordsOffset = U16At(bytes, 10).value_or(0);
  header.indexOffset = U32At(bytes, 12).value_or(0);
  return header;
}

IndexEntry DecodeIndexEntry(std::span<const std::uint8_t> bytes, std::size_t at) {
  // An index entry is the folded first byte of the title followed by the 16-bit record number.
  return {bytes[at], U16At(bytes, at + 1).value_or(0)};
}

std::uint32_t RecordOffset(const FileListHeader& header, std::uint32_t record) {
  return header.recordsOffset + static_cast<std::uint32_t>(FileRecordSize) * record;
}

// ---- checking a list file before it is trusted ----

bool HeaderFitsFile(const FileListHeader& h, std::uint32_t fileSize) {
  // Worked out in 64 bits, so that large counts from a damaged header cannot wrap round to an
  // offset that happens to fit.
  const std::uint64_t recordsOffset =
      FileListHeaderSize + DirectoryRecordSize * std::uint64_t{h.directoryCount};
  // The parts must follow each other without gaps and end exactly at the end of the file, so a cut
  // or grown file fails. At least one directory is required, which also turns down the zero header
  // of an unfinished build. There may be fewer entries than records, since duplicates and records
  // beyond the index capacity are not listed, but records without any entry are refused.
  return h.reserved == FileListReserved && h.directoryCount >= 1 && h.directoryCount <= 256 &&
         h.recordsOffset == recordsOffset &&
         h.indexOffset == recordsOffset + FileRecordSize * std::uint64_t{h.recordCount} &&
         h.entryCount <= FileIndexCapacity && h.entryCount <= h.recordCount &&
         (h.recordCount == 0 || h.entryCount > 0) &&
         (h.currentEntry < h.entryCount || h.currentEntry == 0) &&
         fileSize == h.indexOffset + IndexEntrySize * std::uint64_t{h.entryCount};
}

bool IndexFitsRecords(DialogEngine& engine, FileHandle handle, const FileListHeader& h) {
  std::array<std::uint8_t, FileIndexCapacity * IndexEntrySize> bytes{};
  // HeaderFitsFile must have passed first: it keeps entryCount within the capacity this buffer was
  // made for.
  const auto used = std::span(bytes).first(IndexEntrySize * h.entryCount);
  if (!ReadAt(engine, handle, h.indexOffset, used)) return false;
  for (std::size_t i = 0; i < h.entryCount; ++i) {
    if (DecodeIndexEntry(used, IndexEntrySize * i).recordNumber >= h.recordCount) return false;
  }
  return true;
}

// Every record names a searched directory, ends its title and its file name, and has a name.
bool RecordsAreSound(DialogEngine& engine, FileHandle handle, const FileListHeader& h) {
  constexpr std::size_t Batch = 52;  // records per read
  std::array<std::uint8_t, Batch * FileRecordSize> bytes{};
  for (std::uint32_t first = 0; first < h.recordCount; first += Batch) {
    // The last batch may be smaller: 120 records are read as 52, 52 and 16.
    const std::size_t count = std::min<std::size_t>(Batch, h.recordCount - first);
    const auto batch = std::span(bytes).first(count * FileRecordSize);
    if (!ReadAt(engine, handle, RecordOffset(h, first), batch)) return false;
    for (std::size_t r = 0; r < count; ++r) {
      const auto record = batch.subspan(r * FileRecordSize, FileRecordSize);
      // The directory table ends in a blank row that no record may name. With three search
      // directories directoryCount is 4, so the indexes 0 to 2 pass and 3 fails.
      if (record[RecordTitleSize - 1] != 0 || record[RecordNameOffset] == 0 ||
          record[RecordNameOffset + RecordNameSize - 1] != 0 ||
          record[RecordDirectoryOffset] + 1 >= h.directoryCount) {
        return false;
      }
    }
  }
  return true;
}

bool ListFileIsSound(DialogEngine& engine, FileHandle handle) {
  Dos& dos = DosOf(engine);
  const std::uint32_t size = dos.Seek(handle, 0, SeekOrigin::End);
  if (dos.lastError() != DosError::None || size < FileListHeaderSize) return false;
  std::array<std::uint8_t, FileListHeaderSize> bytes{};
  if (!ReadAt(engine, handle, 0, bytes)) return false;
  const FileListHeader header = DecodeHeader(bytes);
  // The order matters: the header check makes the counts and offsets usable for the two checks
  // that read by them.
  return HeaderFitsFile(header, size) && IndexFitsRecords(engine, handle, header) &&
         RecordsAreSound(engine, handle, header);
}

// ---- progress ----

ProgressForm FormOf(const DialogEngine& engine) {
  if (engine.fileList.progressHidden) return ProgressForm::Hidden;
  return engine.viewer.fileSelectionActive ? ProgressForm::Dialog : ProgressForm::Console;
}

// The dialog's progress reaches the terminal while the rebuild runs, about once a tick.
void PresentNow(DialogEngine& engine, bool always) {
  Video* video = engine.platform.video;
  if (video == nullptr) return;
  const std::uint32_t now = engine.platform.clock.Ticks();
  // Within one clock tick a repeated call is dropped unless the caller insists, which keeps a fast
  // scan from spending its time on redrawing.
  if (!always && now == engine.fileList.lastPresent) return;
  engine.fileList.lastPresent = now;
  video->Present();
}

void DialogText(DialogEngine& engine, int column, int row, std::string_view text) {
  PutStringAt(engine, column, row, engine.screen.activeColors.menu, text);
}

// A directory of 41 characters reaches column 57, so the row is cleared up to there.
void ClearProgressRow(DialogEngine& engine) {
  engine.screen.currentAttribute = engine.screen.activeColors.menu;
  ClearRect(engine, {17, 7, 41, 1});
}

// The count after each name examined and after each sort pass. A console that cannot move
// back (a file or a pipe) gets the last count only.
void ShowCount(DialogEngine& engine, int count, bool last) {
  if (FormOf(engine) == ProgressForm::Hidden) return;
  if (FormOf(engine) == ProgressForm::Dialog) {
    // Left-aligned in four columns, so that a shorter number covers the digits of a longer one
    // before it.
    DialogText(engine, 42, 5, Format("%-4d", count));
    PresentNow(engine, last);
    return;
  }
  Console& console = engine.platform.console;
  // The move comes first in the test, so it is tried for the last count too; that count is written
  // even when the move fails.
  if (console.MoveToColumn(engine.fileList.progressColumn) || last) {
    console.Write(Format("%-4d", count));
  }
}

void ShowScanStart(DialogEngine& engine) {
  if (FormOf(engine) != ProgressForm::Console) return;
  Console& console = engine.platform.console;
  console.Write("\nRebuilding Help File List.");
  for (const std::string& skipped : engine.fileList.skippedDirectories) {
    console.Write("\n" + skipped);
  }
  console.Write("\n" + std::string(LocatingText));
  // Counts are written right behind the label, at column 20, its length.
  engine.fileList.progressColumn = static_cast<int>(LocatingText.size());
}

void ShowSortStart(DialogEngine& engine, bool capped) {
  if (FormOf(engine) == ProgressForm::Hidden) return;
  const int limit = static_cast<int>(FileIndexCapacity);
  if (FormOf(engine) == ProgressForm::Dialog) {
    ClearProgressRow(engine);
    DialogText(engine, 28, 5, SortingText);
    if (capped) DialogText(engine, 20, 6, Format("%s%d", LimitMessage, limit));
    PresentNow(engine, true);
    return;
  }
  Console& console = engine.platform.console;
  if (capped) console.Write(Format("\n%s%d", LimitMessage, limit));
  console.Write(Format("\n%s:", SortingText));
  // One more than the length for the colon written after the text: 13 characters put the count at
  // column 14.
  engine.fileList.progressColumn = static_cast<int>(SortingText.size()) + 1;
}

// ---- building ----

FileRecord RecordOf(std::span<const std::uint8_t> header, std::uint8_t directoryIndex,
                    std::string_view name, DosDateTime stamp) {
  FileRecord record;
  auto& b = record.bytes;
  // The title ends at its NUL or at the full field width, whichever comes first.
  for (std::size_t i = 0; i < TitleSize && header[TitleOffset + i] != 0; ++i) {
    b[i] = header[TitleOffset + i];
  }
  b[RecordDirectoryOffset] = directoryIndex;
  const std::string shortName = ShortNameFor(name);
  // One byte less than the field is copied at most, leaving the last byte for the NUL that
  // RecordsAreSound asks for.
  std::memcpy(&b[RecordNameOffset], shortName.data(),
              std::min(shortName.size(), RecordNameSize - 1));
  PutU16(b, RecordTimeOffset, stamp.time);
  PutU16(b, RecordDateOffset, stamp.date);
  return record;
}

// Writes the records found that are still only in memory, behind those already written.
void FlushFoundRecords(DialogEngine& engine) {
  FileList& list = engine.fileList;
  if (list.unwritten == 0) return;
  // The unwritten records are the last ones counted, so their start follows from the two counts:
  // 300 found with 300 unwritten start at record 0. This holds as long as the count covers nothing
  // but records held in memory.
  const std::size_t first = list.header.recordCount - list.unwritten;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(list.found.data() + first);
  WriteAt(engine, RecordOffset(list.header, static_cast<std::uint32_t>(first)),
          std::span(bytes, list.unwritten * FileRecordSize));
  list.unwritten = 0;
}

// The first 1024 records stay in memory for the sort; the ones behind them go straight to
// the file.
void AppendRecord(DialogEngine& engine, const FileRecord& record) {
  FileList& list = engine.fileList;
  const std::uint16_t number = list.header.recordCount;
  if (number < FileIndexCapacity) {
    list.found[number] = record;
    ++list.unwritten;
  } else {
    // This must run before the count grows past the records in memory. At record number 1024 the
    // count is still 1024, so the flush starts at 0; for the records after that there is nothing
    // left to flush.
    FlushFoundRecords(engine);
    WriteAt(engine, RecordOffset(list.header, number), record.bytes);
  }
  ++list.header.recordCount;
}

void ExamineFile(DialogEngine& engine, const std::string& directory, std::string_view name,
                 std::uint8_t directoryIndex) {
  Dos& dos = DosOf(engine);
  const FileHandle handle = dos.Open(directory + std::string(name), open_mode::ReadOnlyDenyWrite);
  // A file that does not open is passed over without a message, and the scan goes on.
  if (dos.lastError() != DosError::None) return;
  const DosDateTime stamp = dos.FileDateTime(handle);
  // Zero-filled, so that bytes a short file does not supply read as zeros when the title is
  // copied.
  std::array<std::uint8_t, ProbeSize> probe{};
  const std::size_t got = dos.Read(handle, probe);
  dos.Close(handle);
  // A file shorter than the test needs is judged by the bytes it has: it is no help file.
  if (!IsHelpFile(std::span(probe).first(got))) return;
  AppendRecord(engine, RecordOf(probe, directoryIndex, name, stamp));
}

// Returns how many names the directory search gave.
int ScanDirectory(DialogEngine& engine, const std::string& directory, std::uint8_t directoryIndex) {
  FileList& list = engine.fileList;
  Dos& dos = DosOf(engine);
  FindData found;
  int examined = 0;
  for (bool more = dos.FindFirst(directory + std::string(HelpPattern), found); more;
       more = dos.FindNext(found)) {
    // The record count has 16 bits; stopping here keeps it from wrapping to 0.
    if (list.header.recordCount == MaxRecords) break;
    ExamineFile(engine, directory, found.name.data(), directoryIndex);
    ShowCount(engine, list.header.recordCount, false);
    // Names that proved to be no help files count too. ScanHelpFiles uses the total just to tell
    // whether a final count has to be shown.
    ++examined;
  }
  dos.FindClose(found);
  return examined;
}

std::string BuildPath(const DialogEngine& engine) {
  return SettingsPath(engine, FileListBuildName);
}

// Lets go of QX.HF as it was; one this build made empty goes again.
void ReleaseReplaced(DialogEngine& engine) {
  FileList& list = engine.fileList;
  if (list.replaced == NoHandle) return;
  Dos& dos = DosOf(engine);
  dos.Close(list.replaced);
  list.replaced = NoHandle;
  // The file is deleted if OpenFileList had to create it empty; a list that existed before is
  // merely closed.
  if (list.replacedIsNew) dos.Delete(FileListPath(engine));
  list.replacedIsNew = false;
}

void Unavailable(FileList& list) {
  list.listUnavailable = true;
  // The header is reset as well, so that no counts from a failed build or an earlier list are
  // taken for rows.
  list.header = FileListHeader{};
}

// The end of a build. A whole list takes QX.HF's place in one rename (files are renamed only
// while closed) and is opened again as the list; one whose writing failed goes, and QX.HF
// stays as it was, the list unavailable until it can be built again.
void FinishBuild(DialogEngine& engine) {
  FileList& list = engine.fileList;
  Dos& dos = DosOf(engine);
  // The build file must be closed before it is renamed or deleted below.
  CloseFileList(engine);
  if (list.writeFailed) {
    dos.Delete(BuildPath(engine));
    ReleaseReplaced(engine);
    Unavailable(list);
    return;
  }
  const std::string path = FileListPath(engine);
  dos.Close(list.replaced);
  list.replaced = NoHandle;
  list.replacedIsNew = false;
  if (!dos.Rename(BuildPath(engine), path)) {
    dos.Delete(BuildPath(engine));
    Unavailable(list);
    return;
  }
  list.handle = dos.Open(path, open_mode::OwnFileExclusive);
  if (dos.lastError() != DosError::None) {
    list.handle = NoHandle;
    Unavailable(list);
  }
}

bool SameFile(const FileRecord& a, const FileRecord& b) {
  // Compares from the file name to the end of the record, which takes in the time and the date.
  // The title is left to the caller.
  return std::equal(a.bytes.begin() + RecordNameOffset, a.bytes.end(),
                    b.bytes.begin() + RecordNameOffset);
}

// The exchange sort compares every pair of remaining entries. Comparing titles byte by byte
// each time is most of a build's cost, so each title gets its rank among the titles once;
// equal ranks are equal titles, and the comparison gives what CompareFileRecords gives.
void RankTitles(FileList& list, std::uint16_t n) {
  // Sorts record numbers by title and then numbers the groups of equal titles. For "Basic", "C"
  // and "basic" in records 0, 1 and 2 the ranks are 0, 1 and 0, because letter case is folded.
  std::array<std::uint16_t, FileIndexCapacity> order{};
  for (std::uint16_t r = 0; r < n; ++r)
    order[r] = r;
  const auto titleLess = [&](std::uint16_t x, std::uint16_t y) {
    return CompareTitles(list.found[x], list.found[y]) < 0;
  };
  std::sort(order.begin(), order.begin() + n, titleLess);
  std::uint16_t rank = 0;
  for (std::uint16_t k = 0; k < n; ++k) {
    // The rank rises just where sorted neighbours differ, so equal titles share one.
    if (k > 0 && titleLess(order[k - 1], order[k])) ++rank;
    list.titleRank[order[k]] = rank;
  }
}

int CompareRanked(const FileList& list, IndexEntry a, IndexEntry b) {
  const std::uint16_t x = list.titleRank[a.recordNumber];
  const std::uint16_t y = list.titleRank[b.recordNumber];
  if (x != y) return x < y ? -1 : 1;
  // Two different files with the same title give -1 whichever comes first. SortSlot therefore does
  // not exchange them, but the result is no strict order and must not be handed to std::sort.
  return SameFile(list.found[a.recordNumber], list.found[b.recordNumber]) ? 0 : -1;
}

// Slot i of the exchange sort: every later slot compared with the candidate, duplicates
// removed, the smaller title moved forward (when sorting).
void SortSlot(DialogEngine& engine, std::uint16_t& entryCount, std::size_t i) {
  FileList& list = engine.fileList;
  IndexEntry candidate = list.index[i];
  for (std::size_t j = i + 1; j < entryCount;) {
    const IndexEntry other = list.index[j];
    const int c = CompareRanked(list, candidate, other);
    if (c == 0) {
      // The last entry fills the gap, and j stays where it is because that entry has not been
      // compared yet. Of C, A, the same A again and B, slot 0 first takes A by exchange; the
      // second A is then replaced by B, three entries remain, and B is compared next.
      --entryCount;
      list.index[j] = list.index[entryCount];
      continue;
    }
    // Duplicates go whatever the setting; just the exchange depends on it.
    if (c > 0 && engine.settings.sortFileList) {
      list.index[j] = candidate;
      list.index[i] = other;
      candidate = other;
    }
    ++j;
  }
  // Slot i is final once the loop has ended, so its position can be recorded now. Doing it earlier
  // could note a place the entry then leaves.
  if (list.locateCurrentFile && !list.currentFileLocated &&
      CompareFileRecords(list.found[candidate.recordNumber], list.currentRecord) == 0) {
    list.currentFileLocated = true;
    list.header.currentEntry = static_cast<std::uint16_t>(i);
  }
}

void WriteIndex(DialogEngine& engine) {
  FileList& list = engine.fileList;
  std::array<std::uint8_t, FileIndexCapacity * IndexEntrySize> bytes{};
  for (std::size_t i = 0; i < list.header.entryCount; ++i) {
    bytes[IndexEntrySize * i] = list.index[i].key;
    PutU16(bytes, IndexEntrySize * i + 1, list.index[i].recordNumber);
  }
  WriteAt(engine, list.header.indexOffset,
          std::span(bytes).first(IndexEntrySize * list.header.entryCount));
}

}  // namespace

std::string_view FileRecord::title() const {
  return StringAt(bytes, 0).substr(0, RecordTitleSize - 1);
}

std::string_view FileRecord::fileName() const {
  return StringAt(std::span(bytes).subspan(RecordNameOffset, RecordNameSize), 0);
}

void ShowDirectoryProgress(DialogEngine& engine, std::string_view directory) {
  if (FormOf(engine) != ProgressForm::Dialog) return;
  ClearProgressRow(engine);
  const int length = static_cast<int>(directory.size());
  // Centres the name on column 37. A name of 41 characters starts at 17 and still fits; one of 42
  // would start at 16, so it is cut to "..." and its last 37 characters, the end being the part
  // that tells directories apart.
  const int column = 37 - length / 2;
  if (column < 17) {
    DialogText(engine, 17, 7, "..." + std::string(directory.substr(directory.size() - 37)));
  } else {
    DialogText(engine, column, 7, directory);
  }
  PresentNow(engine, true);
}

int CompareTitles(const FileRecord& a, const FileRecord& b) {
  // Bytes are compared unsigned after folding, so characters above 0x7F come after the ASCII ones.
  // The NUL of a shorter title is the smaller byte, which puts "Basic" before "Basic 2". Both
  // titles ending together ends the comparison as equal.
  for (std::size_t k = 0; k < FileRecordSize; ++k) {
    const std::uint8_t x = FoldedKey(a.bytes[k]);
    const std::uint8_t y = FoldedKey(b.bytes[k]);
    if (x != y) return x < y ? -1 : 1;
    if (b.bytes[k] == 0) break;
  }
  return 0;
}

int CompareFileRecords(const FileRecord& a, const FileRecord& b) {
  const int c = CompareTitles(a, b);
  if (c != 0) return c;
  // Zero means the same title and the same file. For equal titles of different files the -1 says
  // "not the same", not "smaller", and CompareRanked must answer alike.
  return SameFile(a, b) ? 0 : -1;
}

// Fills the list in search order: the program directory, the parts of QXFILES, then the guide
// directories of the data locations. The position of a directory becomes the index stored in the
// records, so a changed order makes an existing list stale.
void ReadSearchDirectories(DialogEngine& engine) {
  FileList& list = engine.fileList;
  const PlatformTraits& traits = engine.platform.traits;
  list.searchDirectories.clear();
  list.skippedDirectories.clear();
  const auto add = [&](std::string directory) {
    if (directory.size() > DirectoryRecordSize) {
      list.skippedDirectories.push_back("Not searched, the name is longer than 66 characters: " +
                                        directory);
    } else {
      list.searchDirectories.push_back(std::move(directory));
    }
  };
  add(engine.directories.programDirectory);

  std::size_t stored = 0;
  std::string_view value = engine.directories.qxFilesValue;
  while (!value.empty()) {
    const std::size_t end = std::min(value.find(';'), value.size());
    std::string part(value.substr(0, end));
    value.remove_prefix(std::min(end + 1, value.size()));
    // Two semicolons in a row, or one at the start, give an empty part, which is passed over.
    if (part.empty()) continue;
    if (part.back() != traits.separator) part.push_back(traits.separator);
    if (traits.upperCaseNames) {
      for (char& c : part)
        c = UpperAscii(c);
    }
    // The separator added above counts too. Four parts of 60 characters use 244; a fifth would
    // need 305 and is skipped, yet a later one of 11 still fits at exactly 256.
    if (stored + part.size() + 1 > QxFilesBudget) {
      list.skippedDirectories.push_back("Not searched, QXFILES holds more than 256 characters: " +
                                        part);
      continue;
    }
    // A part that add turns down for its length takes nothing from the budget.
    if (part.size() <= DirectoryRecordSize) stored += part.size() + 1;
    add(std::move(part));
  }

  const std::string guides = std::string("quexa") + traits.separator + "guides" + traits.separator;
  for (const std::string& base : {engine.platform.environment.DataHome(),
                                  engine.platform.environment.SystemDataDirectory()}) {
    // A data location that is not set comes as an empty string; adding to it would search a path
    // relative to the current directory.
    if (!base.empty()) add(base + guides);
  }
}

std::string FileListPath(const DialogEngine& engine) {
  return engine.directories.settingsDirectory + std::string(FileListName);
}

// True means that an empty build file is open and the caller has to fill it. False has two
// meanings, a sound list ready for reading or no list at all, and listUnavailable tells them
// apart.
bool OpenFileList(DialogEngine& engine) {
  FileList& list = engine.fileList;
  Dos& dos = DosOf(engine);
  CloseFileList(engine);
  ReleaseReplaced(engine);
  list.writeFailed = false;
  const std::string path = FileListPath(engine);
  // QX.HF held first, made (empty) when there is none: whoever holds it is the one copy that
  // uses the list or builds its successor.
  FileHandle handle = dos.Open(path, open_mode::OwnFileExclusive);
  bool made = false;
  // Any other error, such as the file being held by another copy, is not answered by creating one;
  // it falls through to the unavailable case.
  if (dos.lastError() == DosError::FileNotFound) {
    const FileHandle created = dos.Create(path, CreateKind::Private);
    if (dos.lastError() == DosError::None) {
      dos.Close(created);
      made = true;
      handle = dos.Open(path, open_mode::OwnFileExclusive);
    }
  }
  if (dos.lastError() != DosError::None) {
    if (made) dos.Delete(path);
    Unavailable(list);
    return false;
  }
  // A wanted rebuild skips the check, so even a sound list is replaced.
  if (!list.rebuildWanted && ListFileIsSound(engine, handle)) {
    list.handle = handle;
    list.listUnavailable = false;
    return false;
  }
  // A list that does not fit its own file is built again, as a missing one is; the old one
  // stays until the new one is whole.
  list.rebuildWanted = false;
  // The old file stays open during the build, which keeps other copies out until FinishBuild or
  // ReleaseReplaced lets it go.
  list.replaced = handle;
  list.replacedIsNew = made;
  const std::string build = BuildPath(engine);
  dos.Delete(build);  // one left by a build that was cut short
  const FileHandle created = dos.Create(build, CreateKind::Private);
  if (dos.lastError() == DosError::None) {
    dos.Close(created);
    handle = dos.Open(build, open_mode::OwnFileExclusive);
    if (dos.lastError() == DosError::None) {
      list.handle = handle;
      list.listUnavailable = false;
      return true;
    }
    dos.Delete(build);
  }
  ReleaseReplaced(engine);
  Unavailable(list);
  return false;
}

void CloseFileList(DialogEngine& engine) {
  FileList& list = engine.fileList;
  // Calling this with no list open does nothing, so the open and build paths can use it without
  // asking first.
  if (list.handle == NoHandle) return;
  DosOf(engine).Close(list.handle);
  list.handle = NoHandle;
}

void ForgetFileList(DialogEngine& engine) {
  CloseFileList(engine);
  // The file itself is left alone; the next OpenFileList sees the flag and builds a new one in its
  // place.
  engine.fileList.rebuildWanted = true;
}

void WriteDirectoryTable(DialogEngine& engine) {
  FileList& list = engine.fileList;
  if (list.listUnavailable) return;
  list.header = FileListHeader{};
  // One row more than there are directories; the last stays blank. RecordsAreSound and
  // FileListIsStale both count on this extra row.
  list.header.directoryCount = static_cast<std::uint16_t>(list.searchDirectories.size() + 1);
  list.header.recordsOffset = static_cast<std::uint16_t>(
      FileListHeaderSize + DirectoryRecordSize * list.header.directoryCount);
  // The header stays zero (and so not sound) until the whole list has been written.
  const std::array<std::uint8_t, FileListHeaderSize> placeholder{};
  WriteAt(engine, 0, placeholder);
  std::uint32_t offset = FileListHeaderSize;
  for (std::size_t p = 0; p < list.header.directoryCount; ++p) {
    std::array<std::uint8_t, DirectoryRecordSize> record{};
    if (p < list.searchDirectories.size()) {
      const std::string& directory = list.searchDirectories[p];
      std::memcpy(record.data(), directory.data(), std::min(directory.size(), record.size()));
    }
    WriteAt(engine, offset, record);
    offset += DirectoryRecordSize;
  }
}

void ScanHelpFiles(DialogEngine& engine) {
  FileList& list = engine.fileList;
  if (list.listUnavailable) return;
  list.header.recordCount = 0;
  list.unwritten = 0;
  ShowScanStart(engine);
  int examined = 0;
  for (std::size_t p = 0; p < list.searchDirectories.size(); ++p) {
    const std::string& directory = list.searchDirectories[p];
    // Shown before the search starts, so that a slow directory is the one named on the screen.
    ShowDirectoryProgress(engine, directory);
    examined += ScanDirectory(engine, directory, static_cast<std::uint8_t>(p));
  }
  if (examined > 0) ShowCount(engine, list.header.recordCount, true);
  // With fewer than 1025 records found nothing has been written so far, and later reads of the
  // list would find no records without this.
  FlushFoundRecords(engine);
  FileListHeader& header = list.header;
  header.entryCount = 0;
  header.currentEntry = 0;
  header.reserved = FileListReserved;
  // The index starts behind the last record, so its offset can be fixed only now that the count is
  // final.
  header.indexOffset = RecordOffset(header, header.recordCount);
}

void SortFileIndex(DialogEngine& engine) {
  FileList& list = engine.fileList;
  if (list.listUnavailable) return;
  FileListHeader& header = list.header;
  std::uint16_t n = header.recordCount;
  const bool capped = n > FileIndexCapacity;
  // Just the first 1024 records found are sorted and shown. The others stay in the file, where
  // FileListIsStale still counts them as known and so does not ask for a rebuild because of them.
  if (capped) n = FileIndexCapacity;
  ShowSortStart(engine, capped);
  for (std::uint16_t r = 0; r < n; ++r) {
    list.index[r] = {FoldedKey(list.found[r].bytes[0]), r};
  }
  RankTitles(list, n);
  std::uint16_t entryCount = n;
  // SortSlot lowers entryCount as it removes duplicates, so the limit has to be read again on each
  // pass.
  for (std::size_t i = 0; i < entryCount; ++i) {
    ShowCount(engine, static_cast<int>(i + 1), false);
    SortSlot(engine, entryCount, i);
  }
  if (entryCount > 0) ShowCount(engine, entryCount, true);
  header.entryCount = entryCount;
  if (FormOf(engine) == ProgressForm::Console) engine.platform.console.Write("\n");
  // The index, then the header: a list file is sound only once its header is written.
  WriteIndex(engine);
  WriteAt(engine, 0, EncodeHeader(header));
  FinishBuild(engine);
}

void ReadFileListHeader(DialogEngine& engine) {
  FileList& list = engine.fileList;
  std::array<std::uint8_t, FileListHeaderSize> bytes{};
  if (list.listUnavailable || !ReadAt(engine, list.handle, 0, bytes)) {
    // Empty counts after a failed read keep callers from using those of an earlier list.
    list.header = FileListHeader{};
    return;
  }
  list.header = DecodeHeader(bytes);
}

void LoadFileIndex(DialogEngine& engine) {
  FileList& list = engine.fileList;
  ReadFileListHeader(engine);
  FileListHeader& header = list.header;
  // Keeps the buffer and the index array within bounds whatever the header says.
  header.entryCount = std::min<std::uint16_t>(header.entryCount, FileIndexCapacity);
  std::array<std::uint8_t, FileIndexCapacity * IndexEntrySize> bytes{};
  const auto used = std::span(bytes).first(IndexEntrySize * header.entryCount);
  if (!ReadAt(engine, list.handle, header.indexOffset, used)) {
    header.entryCount = 0;
    return;
  }
  for (std::size_t i = 0; i < header.entryCount; ++i) {
    list.index[i] = DecodeIndexEntry(used, IndexEntrySize * i);
  }
}

namespace {

// A help-file candidate of a search directory by its short name: its date and time.
using FoundFiles = std::map<std::pair<std::uint8_t, std::string>, DosDateTime>;

// The names of the directories' help-file candidates; false when one of them is a help file
// the listed records do not hold.
bool ListsEveryHelpFile(DialogEngine& engine, const FoundFiles& listed, FoundFiles& found) {
  Dos& dos = DosOf(engine);
  const FileList& list = engine.fileList;
  for (std::size_t p = 0; p < list.searchDirectories.size(); ++p) {
    const std::string& directory = list.searchDirectories[p];
    FindData file;
    bool whole = true;
    for (bool more = dos.FindFirst(directory + std::string(HelpPattern), file); more && whole;
         more = dos.FindNext(file)) {
      const std::string name = file.name.data();
      // Records hold short names, so a name from the search must be shortened before it can be
      // looked up among them.
      const auto key = std::make_pair(static_cast<std::uint8_t>(p), ShortNameFor(name));
      found[key] = file.stamp;
      // A listed file need not be opened here; FileListIsStale compares its date and time
      // afterwards.
      if (listed.contains(key)) continue;
      const FileHandle handle = dos.Open(directory + name, open_mode::ReadOnlyDenyWrite);
      // A file that does not open is passed over as in the scan. Reporting it as missing would
      // have the list rebuilt again and again with the same result.
      if (dos.lastError() != DosError::None) continue;
      std::array<std::uint8_t, RecognitionSize> probe{};
      const std::size_t got = dos.Read(handle, probe);
      dos.Close(handle);
      whole = !IsHelpFile(std::span(probe).first(got));
    }
    dos.FindClose(file);
    if (!whole) return false;
  }
  return true;
}

}  // namespace

// Tests the directories first, then looks for help files that are not listed, and last for listed
// ones that are gone or changed. With no list open the answer is false, as there is nothing to
// judge. A read error counts as stale, so a damaged list leads to a rebuild.
bool FileListIsStale(DialogEngine& engine) {
  FileList& list = engine.fileList;
  if (list.listUnavailable || list.handle == NoHandle) return false;
  // Takes the counts from the file; the header in memory, current entry included, is overwritten.
  ReadFileListHeader(engine);
  const FileListHeader& header = list.header;
  if (header.directoryCount != list.searchDirectories.size() + 1) return true;
  for (std::size_t p = 0; p < list.searchDirectories.size(); ++p) {
    std::array<std::uint8_t, DirectoryRecordSize> directory{};
    const auto offset = static_cast<std::uint32_t>(FileListHeaderSize + DirectoryRecordSize * p);
    if (!ReadAt(engine, list.handle, offset, directory)) return true;
    // Compared by position, because the records refer to directories by number: the same
    // directories in another order would lead to wrong paths.
    if (StringAt(directory, 0) != list.searchDirectories[p]) return true;
  }
  FoundFiles listed;
  // Goes through all the records, not the index, which leaves out duplicates and those past its
  // capacity.
  for (std::uint32_t r = 0; r < header.recordCount; ++r) {
    FileRecord record;
    if (!ReadAt(engine, list.handle, RecordOffset(header, r), record.bytes)) return true;
    const DosDateTime stamp{U16At(record.bytes, RecordDateOffset).value_or(0),
                            U16At(record.bytes, RecordTimeOffset).value_or(0)};
    listed[{record.directoryIndex(), std::string(record.fileName())}] = stamp;
  }
  FoundFiles found;
  if (!ListsEveryHelpFile(engine, listed, found)) return true;
  for (const auto& [key, stamp] : listed) {
    const auto there = found.find(key);
    // The new search must give the same short name in the same directory with the same date and
    // time.
    if (there == found.end() || there->second != stamp) return true;
  }
  return false;
}

bool ReadIndexRecord(DialogEngine& engine, int position, FileRecord& record) {
  FileList& list = engine.fileList;
  if (list.listUnavailable || position < 0 || position >= list.header.entryCount) return false;
  // A position is a row of the sorted list; the index turns it into the number of a record, and
  // the records themselves stay in the order they were found.
  const std::uint16_t number = list.index[static_cast<std::size_t>(position)].recordNumber;
  return ReadAt(engine, list.handle, RecordOffset(list.header, number), record.bytes);
}

std::string RecordPath(DialogEngine& engine, const FileRecord& record) {
  std::array<std::uint8_t, DirectoryRecordSize> directory{};
  const auto offset = static_cast<std::uint32_t>(FileListHeaderSize +
                                                 DirectoryRecordSize * record.directoryIndex());
  // An empty path tells the caller that the directory could not be read.
  if (!ReadAt(engine, engine.fileList.handle, offset, directory)) return {};
  std::string path(StringAt(directory, 0));
  // No separator is added, so the stored directory must already end in one, as
  // ReadSearchDirectories sees to for the parts of QXFILES.
  path += record.fileName();
  return path;
}

void SelectEntryPath(DialogEngine& engine, int position) {
  FileList& list = engine.fileList;
  std::string& path = engine.settings.helpFileName;
  path.clear();
  list.locateCurrentFile = false;
  // On failure the path stays empty, which LoadHelpFileList tests for. On success currentRecord
  // keeps the chosen file, by which SortSlot can find it again in a rebuilt list.
  if (!ReadIndexRecord(engine, position, list.currentRecord)) return;
  path = RecordPath(engine, list.currentRecord);
}

void RememberCurrentEntry(DialogEngine& engine, int position) {
  FileList& list = engine.fileList;
  list.header.currentEntry = static_cast<std::uint16_t>(position);
  std::array<std::uint8_t, 2> bytes{};
  // Two bytes are patched in the header and the rest of the file stays as it is, so choosing a
  // file does not need a rebuild.
  PutU16(bytes, 0, list.header.currentEntry);
  WriteAt(engine, 4, bytes);
}

bool OpenOrBuildFileList(DialogEngine& engine, bool locateCurrent) {
  FileList& list = engine.fileList;
  if (!OpenFileList(engine)) {
    // An existing list still has to be read into memory, whereas after a build the header and the
    // index are there already.
    if (!list.listUnavailable) LoadFileIndex(engine);
    return false;
  }
  if (locateCurrent) {
    // Set before the sort, which looks for currentRecord as each slot becomes final. If the file
    // is no longer found, the current entry stays at the 0 that ScanHelpFiles gave it.
    list.locateCurrentFile = true;
    list.currentFileLocated = false;
  }
  WriteDirectoryTable(engine);
  ScanHelpFiles(engine);
  SortFileIndex(engine);
  return true;
}

void LoadHelpFileList(DialogEngine& engine) {
  OpenOrBuildFileList(engine, false);
  FileList& list = engine.fileList;
  engine.settings.helpFileName.clear();
  if (list.header.entryCount > 0) SelectEntryPath(engine, list.header.currentEntry);
  // Covers an empty list, an unavailable one and an entry that could not be read, so that a file
  // name is set in each of these cases.
  if (engine.settings.helpFileName.empty()) engine.settings.helpFileName = BundledGuidePath(engine);
  // The file was opened for exclusive use; closing it lets another running copy reach the list.
  CloseFileList(engine);
}

std::string BundledGuidePath(const DialogEngine& engine) {
  const PlatformTraits& traits = engine.platform.traits;
  return engine.directories.programDirectory + (traits.upperCaseNames ? "QUEXA" : "quexa") +
         std::string(traits.helpExtension);
}

}  // namespace qx
