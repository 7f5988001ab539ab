// The help-file library: which help files exist in the search directories, cached in the
// list file QX.HF (a header, the directory table, one record per help file and an index in
// display order), and which of them the user chose last.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace qx {

struct DialogEngine;

inline constexpr std::string_view FileListName = "QX.HF";
// Where a list is built before it takes QX.HF's place.
inline constexpr std::string_view FileListBuildName = "QXHF.TMP";
inline constexpr std::size_t FileListHeaderSize = 16;
inline constexpr std::size_t DirectoryRecordSize = 66;
inline constexpr std::size_t FileRecordSize = 59;
inline constexpr std::size_t IndexEntrySize = 3;
inline constexpr std::size_t FileIndexCapacity = 1024;
inline constexpr std::uint16_t FileListReserved = 0xFFFF;
// What the directory search reads of each candidate file.
inline constexpr std::size_t ProbeSize = 512;

// Field offsets of a FileRecord.
inline constexpr std::size_t RecordTitleSize = 41;
inline constexpr std::size_t RecordDirectoryOffset = 41;
inline constexpr std::size_t RecordNameOffset = 42;
inline constexpr std::size_t RecordNameSize = 13;
inline constexpr std::size_t RecordTimeOffset = 55;
inline constexpr std::size_t RecordDateOffset = 57;

inline constexpr std::string_view LimitMessage = "File Limit Exceeded at Record:";

struct FileListHeader {
  std::uint16_t recordCount = 0;
  std::uint16_t entryCount = 0;
  std::uint16_t currentEntry = 0;
  std::uint16_t directoryCount = 0;
  std::uint16_t reserved = FileListReserved;
  std::uint16_t recordsOffset = 0;
  std::uint32_t indexOffset = 0;
};

// One help file as the list file stores it: title (41 bytes, the last always 0), directory
// index, 8.3 file name (13 bytes), DOS time and date words.
struct FileRecord {
  std::array<std::uint8_t, FileRecordSize> bytes{};

  std::string_view title() const;
  std::uint8_t directoryIndex() const { return bytes[RecordDirectoryOffset]; }
  std::string_view fileName() const;
};

struct IndexEntry {
  std::uint8_t key = 0;  // the title's first byte, a to z upper-cased
  std::uint16_t recordNumber = 0;
};

// Hidden: a shell command builds the list, whose output is its own.
enum class ProgressForm : std::uint8_t { Console, Dialog, Hidden };

struct FileList {
  // Search positions 1.. in order; the empty last position is not held.
  std::vector<std::string> searchDirectories;
  // Why QXFILES entries that do not fit a directory record or the list's 256 bytes are not
  // searched, one line each, shown when the list is built at start-up.
  std::vector<std::string> skippedDirectories;

  FileListHeader header;
  FileHandle handle = NoHandle;
  // While a list is built: QX.HF as it was, held so that no other copy builds at the same
  // time, and whether this build made it (empty) because there was none.
  FileHandle replaced = NoHandle;
  bool replacedIsNew = false;
  // The next OpenFileList builds the list again, whatever QX.HF holds.
  bool rebuildWanted = false;
  bool listUnavailable = false;
  // A build shows no progress (the shell commands print only what they were asked for).
  bool progressHidden = false;
  bool locateCurrentFile = false;
  bool currentFileLocated = false;
  FileRecord currentRecord;
  std::array<IndexEntry, FileIndexCapacity> index{};

  // While the list is built: the records of the first 1024 help files found, so that the
  // sort compares them in memory, and how many of them are still to be written.
  std::array<FileRecord, FileIndexCapacity> found{};
  std::array<std::uint16_t, FileIndexCapacity> titleRank{};  // of each found record's title
  std::size_t unwritten = 0;
  bool writeFailed = false;
  // Where the console form writes its counts.
  int progressColumn = 0;
  std::uint32_t lastPresent = 0;
};

// Fills the search directories from the program directory, QXFILES and the platform's data
// directories. At start-up, before the settings file is read.
void ReadSearchDirectories(DialogEngine& engine);
std::string FileListPath(const DialogEngine& engine);

// Opens QX.HF when it is sound; else (and when a rebuild was asked for) opens a new list
// under FileListBuildName for the build, QX.HF held as it is until the build is whole.
// True when a list is to be built.
bool OpenFileList(DialogEngine& engine);
void CloseFileList(DialogEngine& engine);
// Closes the list file; the next OpenFileList builds it again. The old list stays on the disk
// until the new one has replaced it whole, so a build that fails (a full disk) loses nothing.
void ForgetFileList(DialogEngine& engine);
void WriteDirectoryTable(DialogEngine& engine);
void ScanHelpFiles(DialogEngine& engine);
void SortFileIndex(DialogEngine& engine);
void ReadFileListHeader(DialogEngine& engine);
void LoadFileIndex(DialogEngine& engine);
void SelectEntryPath(DialogEngine& engine, int position);
// The path a record's guide is opened by: its directory from the list, then its name; empty
// when the directory cannot be read.
std::string RecordPath(DialogEngine& engine, const FileRecord& record);
void RememberCurrentEntry(DialogEngine& engine, int position);
// Opens the list file and loads it, or builds it when it was missing or not sound; with
// locateCurrent the build looks for the help file chosen last. True when it was built.
bool OpenOrBuildFileList(DialogEngine& engine, bool locateCurrent);
// Whether a sound list no longer says what the search directories hold: its directories are
// others, a file it lists is gone or has another date and time, or a help file lies there that
// it does not list. Reads the directories; opens only the files the list does not hold.
bool FileListIsStale(DialogEngine& engine);
// The record of an index position, read from the list file; false when it cannot be read.
bool ReadIndexRecord(DialogEngine& engine, int position, FileRecord& record);

// The start-up order: the list loaded or built, the last chosen help file as the default.
void LoadHelpFileList(DialogEngine& engine);
// The guide that comes with the program, in the program's directory.
std::string BundledGuidePath(const DialogEngine& engine);

// The directory being searched, centred on row 7 of the file selection dialog (the dialog
// form of the progress display only).
void ShowDirectoryProgress(DialogEngine& engine, std::string_view directory);

// -1, 0 or +1: titles without regard to the case of ASCII letters (up to b's end).
int CompareTitles(const FileRecord& a, const FileRecord& b);
// The titles, then a file that differs in name, time or date sorts after: 0 only for the same
// file, wherever it was found.
int CompareFileRecords(const FileRecord& a, const FileRecord& b);

}  // namespace qx
