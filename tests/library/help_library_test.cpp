/*
 * Tests the list of help files: how it is found, sorted, written to disk, reused and rebuilt.
 * OpenList on the fixture returns true when the list was built and false when the stored one was
 * reused, and the list stays open until CloseFileList. Many tests therefore close it and then read
 * the raw bytes of the file. The file is a header of 16 bytes, a directory table with 66 bytes an
 * entry, records of 59 bytes and an index with 3 bytes an entry. Later tests damage that file,
 * fill the disk or change the guides, and check whether the list is kept, rebuilt or reported as
 * unavailable.
 */
#include "library/help_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "engine.h"
#include "tests/support/library_fixture.h"

namespace qx {
namespace {

using test::GuideBytes;
using test::GuideStamp;
using test::LibraryMachine;
using test::ListPath;
using test::U16;

// Reads a text field of fixed width up to its first NUL. Without a NUL, find gives npos and substr
// returns the whole field.
std::string Field(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size) {
  std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return text.substr(0, text.find('\0'));
}

TEST(HelpLibrary, FirstBuildWritesTheExactLayout) {
  LibraryMachine lib;
  lib.AddGuide("C:\\QX\\GUIDE.NG", "adlib guide", {0x1234, 0x5678});
  EXPECT_TRUE(lib.OpenList());
  CloseFileList(lib.engine);
  const auto bytes = lib.ListBytes();
  // Header 16, two directory entries of 66, one record of 59 and one index entry of 3. The records
  // thus start at 16 + 132 = 148 and the index at 148 + 59 = 207.
  ASSERT_EQ(bytes.size(), 16U + 2 * 66 + 59 + 3);
  EXPECT_EQ(U16(bytes, 0), 1) << "recordCount";
  EXPECT_EQ(U16(bytes, 2), 1) << "entryCount";
  EXPECT_EQ(U16(bytes, 4), 0) << "currentEntry";
  EXPECT_EQ(U16(bytes, 6), 2) << "the program directory and the empty record";
  EXPECT_EQ(U16(bytes, 8), 0xFFFF);
  EXPECT_EQ(U16(bytes, 10), 148) << "recordsOffset";
  // The offset of the index takes 32 bits, low word first, as the records before it can be longer
  // than 64 KB: 1100 of them take 64900 bytes, and the count goes higher.
  EXPECT_EQ(U16(bytes, 12) | (U16(bytes, 14) << 16), 148 + 59) << "indexOffset";
  EXPECT_EQ(Field(bytes, 16, 66), "C:\\QX\\");
  EXPECT_TRUE(std::all_of(bytes.begin() + 82, bytes.begin() + 148, [](auto b) { return b == 0; }));
  EXPECT_EQ(Field(bytes, 148, 41), "adlib guide");
  EXPECT_EQ(bytes[148 + 40], 0);
  EXPECT_EQ(bytes[148 + 41], 0) << "directoryIndex";
  EXPECT_EQ(Field(bytes, 148 + 42, 13), "GUIDE.NG");
  EXPECT_EQ(U16(bytes, 148 + 55), 0x5678) << "fileTime";
  EXPECT_EQ(U16(bytes, 148 + 57), 0x1234) << "fileDate";
  EXPECT_EQ(bytes[207], 'A') << "the key is the first title byte upper-cased";
  EXPECT_EQ(U16(bytes, 208), 0) << "recordNumber";
}

TEST(HelpLibrary, QxFilesGivesTheDirectoriesInOrder) {
  // The value has lower case, an empty entry and a directory without its backslash. The result is
  // upper-cased, skips the empty entry, ends each name with one backslash and puts the program
  // directory first.
  LibraryMachine lib("c:\\ng;;d:\\help\\");
  EXPECT_EQ(lib.engine.fileList.searchDirectories,
            (std::vector<std::string>{"C:\\QX\\", "C:\\NG\\", "D:\\HELP\\"}));
  lib.AddGuide("C:\\NG\\B.NG", "In NG");
  lib.AddGuide("C:\\QX\\A.NG", "In QX");
  lib.OpenList();
  CloseFileList(lib.engine);
  const auto bytes = lib.ListBytes();
  EXPECT_EQ(U16(bytes, 6), 4) << "directoryCount";
  EXPECT_EQ(U16(bytes, 10), 16 + 66 * 4) << "recordsOffset";
  EXPECT_EQ(Field(bytes, 16 + 66, 66), "C:\\NG\\");
  EXPECT_EQ(Field(bytes, 16 + 132, 66), "D:\\HELP\\");
  EXPECT_EQ(Field(bytes, 280, 41), "In QX") << "the program directory is searched first";
  // The second record starts 59 bytes after the first, and its byte 41 is the index into the
  // directory table.
  EXPECT_EQ(bytes[280 + 59 + 41], 1) << "the second record was found in C:\\NG\\";
}

TEST(HelpLibrary, OverLongDirectoriesAreReportedNotCut) {
  const std::string longDirectory = "C:\\" + std::string(64, 'D');  // 68 with its backslash
  std::string many;
  for (int i = 0; i < 30; ++i)
    many += ";C:\\DIR" + std::to_string(i);  // 8 or 9 bytes stored each
  LibraryMachine lib(longDirectory + many);
  const FileList& list = lib.engine.fileList;
  EXPECT_EQ(std::count(list.searchDirectories.begin(), list.searchDirectories.end(),
                       longDirectory + "\\"),
            0);
  std::size_t stored = 0;
  // Starts at 1 because the program directory does not count against the limit. Each name is
  // counted with one byte for its end: ten names of 9 bytes and sixteen of 10 make 250, and one
  // more would make 260, over the 256 allowed.
  for (std::size_t i = 1; i < list.searchDirectories.size(); ++i)
    stored += list.searchDirectories[i].size() + 1;
  EXPECT_LE(stored, 256U);
  EXPECT_GT(stored, 240U) << "entries are taken while they fit";
  // At least the over-long directory and one that no longer fitted. They are reported in the order
  // given, so the long one comes first.
  ASSERT_GE(list.skippedDirectories.size(), 2U);
  EXPECT_NE(list.skippedDirectories[0].find(longDirectory), std::string::npos);
  lib.OpenList();
  EXPECT_NE(lib.machine.console.text.find("\n" + list.skippedDirectories[0]), std::string::npos)
      << "the build at start-up says which directories it leaves out";
}

TEST(HelpLibrary, OnlyHelpFilesAreListed) {
  LibraryMachine lib;
  auto typeThree = GuideBytes("Type three");
  // Byte 378 is the first after the file header, and bytes there are stored XORed with 0x1A, so
  // this gives the first record the type 3.
  typeThree[378] = 3 ^ 0x1A;
  auto shortFile = GuideBytes("Short");
  // Cut to the header alone: the signature is sound, but there is no first record to check.
  shortFile.resize(378);
  auto foreign = GuideBytes("Foreign");
  foreign[0] = 'X';
  lib.AddGuide("C:\\QX\\GOOD.NG", "Good");
  lib.machine.disk.AddFile("C:\\QX\\VARIANT.NG", GuideBytes("Variant", "QX"), GuideStamp);
  lib.machine.disk.AddFile("C:\\QX\\TYPE3.NG", typeThree, GuideStamp);
  lib.machine.disk.AddFile("C:\\QX\\SHORT.NG", shortFile, GuideStamp);
  lib.machine.disk.AddFile("C:\\QX\\FOREIGN.NG", foreign, GuideStamp);
  lib.machine.disk.AddFile("C:\\QX\\GOOD.TXT", GuideBytes("Other extension"), GuideStamp);
  EXPECT_EQ(lib.ListTitles(), (std::vector<std::string>{"Good", "Variant"}));
  EXPECT_EQ(lib.machine.console.text,
            "\nRebuilding Help File List.\nLocating Help Files:2   \nSorting Files:2   \n")
      << "every name examined counts; the sort shows its passes";
}

TEST(HelpLibrary, SortsTitlesWithoutRegardToCase) {
  LibraryMachine lib;
  lib.AddGuide("C:\\QX\\B.NG", "beta");
  lib.AddGuide("C:\\QX\\A.NG", "Alpha");
  lib.AddGuide("C:\\QX\\A2.NG", "ALPHA2");
  lib.AddGuide("C:\\QX\\U.NG", "_under");
  lib.AddGuide("C:\\QX\\E.NG", "");
  // Titles are compared in upper case. Therefore "_", 0x5F, comes after B, 0x42; in lower case it
  // would come before b, 0x62. Alpha is before ALPHA2 because it is the shorter of two titles that
  // agree up to its end.
  EXPECT_EQ(lib.ListTitles(), (std::vector<std::string>{"", "Alpha", "ALPHA2", "beta", "_under"}));
  EXPECT_EQ(lib.engine.fileList.index[0].key, 0) << "an empty title has key 0";
  for (int p = 1; p < 5; ++p) {
    EXPECT_LE(lib.engine.fileList.index[p - 1].key, lib.engine.fileList.index[p].key)
        << "keys ascend with the titles, so letter jumps can scan";
  }
}

// Title, name and time must all agree for two records to be one file; the directory does not
// count. The duplicate keeps its record in the file and only loses its index entry, hence 5
// records and 4 entries.
TEST(HelpLibrary, OneFileInTwoDirectoriesIsListedOnce) {
  LibraryMachine lib("C:\\NG");
  lib.AddGuide("C:\\QX\\SAME.NG", "Same");
  lib.AddGuide("C:\\NG\\SAME.NG", "Same");
  lib.AddGuide("C:\\NG\\OTHER.NG", "Same");                    // another name
  lib.AddGuide("C:\\NG\\LATER.NG", "Same", {0x5A21, 0x6001});  // another time
  lib.AddGuide("C:\\NG\\ZED.NG", "Zed");
  EXPECT_EQ(lib.ListTitles(), (std::vector<std::string>{"Same", "Same", "Same", "Zed"}));
  EXPECT_EQ(lib.engine.fileList.header.recordCount, 5);
  EXPECT_EQ(lib.engine.fileList.header.entryCount, 4);
}

// Records are numbered as found: One, Two, One, Three, Four. The duplicate at place 2 is replaced
// by the last index entry and the list gets shorter by one, so the index 0 1 2 3 4 becomes 0 1 4
// 3.
TEST(HelpLibrary, UnsortedListKeepsTheOrderFoundAndRefillsFromTheEnd) {
  LibraryMachine lib("C:\\NG");
  lib.engine.settings.sortFileList = false;
  lib.AddGuide("C:\\QX\\ONE.NG", "One");
  lib.AddGuide("C:\\QX\\TWO.NG", "Two");
  lib.AddGuide("C:\\NG\\ONE.NG", "One");
  lib.AddGuide("C:\\NG\\THREE.NG", "Three");
  lib.AddGuide("C:\\NG\\FOUR.NG", "Four");
  EXPECT_EQ(lib.ListTitles(), (std::vector<std::string>{"One", "Two", "Four", "Three"}));
}

TEST(HelpLibrary, MoreThan1024FilesAreCappedWithAMessage) {
  LibraryMachine lib;
  auto bytes = GuideBytes("T");
  for (int i = 0; i < 1100; ++i) {
    char title[8];
    // Titles go down while file names go up, so the order found is the reverse of the sorted one.
    // The title is patched into one ready guide, with its 40 bytes cleared first.
    std::snprintf(title, sizeof title, "T%04d", 1099 - i);
    std::memset(&bytes[8], 0, 40);
    std::memcpy(&bytes[8], title, 5);
    char name[16];
    std::snprintf(name, sizeof name, "C:\\QX\\F%04d.NG", i);
    lib.machine.disk.AddFile(name, bytes, GuideStamp);
  }
  lib.OpenList();
  const FileListHeader& header = lib.engine.fileList.header;
  EXPECT_EQ(header.recordCount, 1100);
  EXPECT_EQ(header.entryCount, 1024);
  EXPECT_NE(lib.machine.console.text.find("\nFile Limit Exceeded at Record:1024\nSorting Files:"),
            std::string::npos);
  const auto titles = lib.Titles();
  // Record i has the title 1099 - i. The last record in the index is 1023, so the lowest title is
  // 1099 - 1023 = 76.
  EXPECT_EQ(titles.front(), "T0076") << "records behind the first 1024 are not in the index";
  EXPECT_EQ(titles.back(), "T1099");
  EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end()));
  const auto& index = lib.engine.fileList.index;
  // Record 256 is the first whose number does not fit in one byte. It has to lead to title 1099 -
  // 256 = 843, wherever the sort has put it.
  const auto entry256 = std::find_if(index.begin(), index.begin() + 1024,
                                     [](const IndexEntry& e) { return e.recordNumber == 256; });
  ASSERT_NE(entry256, index.begin() + 1024);
  EXPECT_EQ(titles[static_cast<std::size_t>(entry256 - index.begin())], "T0843");
  CloseFileList(lib.engine);
  const auto file = lib.ListBytes();
  EXPECT_EQ(file.size(), 148U + 59 * 1100 + 3 * 1024) << "every record is written";
  EXPECT_EQ(Field(file, 148 + 59 * 1099, 41), "T0000") << "the last record found";
}

// The exchange sort as written for the list file: records compared two at a time.
std::vector<std::uint16_t> ReferenceOrder(const std::vector<FileRecord>& records, bool sort) {
  std::vector<std::uint16_t> index(std::min<std::size_t>(records.size(), 1024));
  for (std::size_t r = 0; r < index.size(); ++r)
    index[r] = static_cast<std::uint16_t>(r);
  std::size_t count = index.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t candidate = index[i];
    for (std::size_t j = i + 1; j < count;) {
      const std::uint16_t other = index[j];
      const int c = CompareFileRecords(records[candidate], records[other]);
      // The last entry fills the gap, and j stays where it is because the entry moved in has not
      // been compared yet. When the duplicate is itself the last, it is copied onto itself and the
      // loop ends.
      if (c == 0) {
        index[j] = index[--count];
        continue;
      }
      // The smaller record moves to place i and becomes the one that the rest of the pass is
      // compared with. Keeping the old candidate would compare the rest with a record that is no
      // longer there.
      if (c > 0 && sort) {
        index[j] = candidate;
        index[i] = other;
        candidate = other;
      }
      ++j;
    }
  }
  index.resize(count);
  return index;
}

TEST(HelpLibrary, TheIndexIsTheExchangeSortsExactly) {
  for (const bool sort : {true, false}) {
    LibraryMachine lib("C:\\NG;C:\\MORE");
    lib.engine.settings.sortFileList = sort;
    // A fixed seed with std::mt19937 gives the same numbers on every platform. The values are
    // reduced with % because the results of the standard distributions differ between libraries.
    std::mt19937 random(sort ? 7 : 11);
    // Few and short parts make many equal titles, some differing only in case, and include
    // characters that sort around the letters. Those are the cases in which the order of the steps
    // matters.
    const std::vector<std::string> parts = {"a", "A", "b", "B", "_", "[", "z", "1", ""};
    const std::vector<std::string> directories = {"C:\\QX\\", "C:\\NG\\", "C:\\MORE\\"};
    for (int i = 0; i < 300; ++i) {
      std::string title;
      for (int k = 0; k < 3; ++k)
        title += parts[random() % parts.size()];
      const std::string name = "F" + std::to_string(i) + ".NG";
      const DosDateTime stamp{0x5A21, static_cast<std::uint16_t>(random() % 3)};
      const std::size_t directory = random() % 3;
      lib.AddGuide(directories[directory] + name, title, stamp);
      // Every fifth file is found again in another directory: the same file twice.
      if (i % 5 == 0) lib.AddGuide(directories[(directory + 1) % 3] + name, title, stamp);
    }
    lib.OpenList();
    const FileListHeader header = lib.engine.fileList.header;
    CloseFileList(lib.engine);
    const auto bytes = lib.ListBytes();
    std::vector<FileRecord> records(header.recordCount);
    for (std::size_t r = 0; r < records.size(); ++r) {
      // The records are taken from the file just written, so the model works on the same bytes and
      // the same numbering as the index under test.
      std::copy_n(bytes.begin() + header.recordsOffset + 59 * static_cast<std::ptrdiff_t>(r), 59,
                  records[r].bytes.begin());
    }
    const auto expected = ReferenceOrder(records, sort);
    ASSERT_EQ(header.entryCount, expected.size());
    EXPECT_LT(header.entryCount, header.recordCount) << "the fixture holds duplicates";
    for (std::size_t p = 0; p < expected.size(); ++p) {
      // Each index entry is a key byte and then the record number, so the number for position p is
      // at 3 * p + 1.
      EXPECT_EQ(U16(bytes, header.indexOffset + 3 * p + 1), expected[p]) << "position " << p;
    }
  }
}

TEST(HelpLibrary, ChosenFileIsTheDefaultOfTheNextStart) {
  LibraryMachine lib;
  lib.AddGuide("C:\\QX\\B.NG", "Beta");
  lib.AddGuide("C:\\QX\\A.NG", "Alpha");
  LoadHelpFileList(lib.engine);
  EXPECT_EQ(lib.engine.settings.helpFileName, "C:\\QX\\A.NG") << "the first entry on a first run";
  EXPECT_EQ(lib.machine.disk.OpenHandleCount(), 0) << "the list file is closed";

  lib.OpenList();
  // SelectEntryPath changes only the setting in memory; RememberCurrentEntry writes the position
  // into the list file. The next start depends on the second.
  SelectEntryPath(lib.engine, 1);
  EXPECT_EQ(lib.engine.settings.helpFileName, "C:\\QX\\B.NG");
  RememberCurrentEntry(lib.engine, 1);
  CloseFileList(lib.engine);
  EXPECT_EQ(U16(lib.ListBytes(), 4), 1);

  // A second engine shares the disk but none of the first one's state, so what it knows of the
  // choice must come from the list file. The console is cleared first, as a rebuild would print to
  // it.
  Engine next(lib.machine.platform());  // the next start on the same machine
  next.directories = lib.engine.directories;
  ReadSearchDirectories(next);
  lib.machine.console.text.clear();
  LoadHelpFileList(next);
  EXPECT_EQ(next.settings.helpFileName, "C:\\QX\\B.NG");
  EXPECT_EQ(lib.machine.console.text, "") << "the list was reused, not built";
}

// Two ways to have no entry: nothing to list, and a list file that cannot be kept because its
// directory is missing. In the second case A.NG exists and is still not taken.
TEST(HelpLibrary, WithoutHelpFilesOrListTheBundledGuideIsTheDefault) {
  LibraryMachine empty;
  LoadHelpFileList(empty.engine);
  EXPECT_EQ(empty.engine.settings.helpFileName, "C:\\QX\\QUEXA.NG");
  EXPECT_EQ(empty.engine.fileList.header.entryCount, 0);

  LibraryMachine unavailable;
  unavailable.AddGuide("C:\\QX\\A.NG", "Alpha");
  unavailable.engine.directories.settingsDirectory = "C:\\MISSING\\";
  LoadHelpFileList(unavailable.engine);
  EXPECT_TRUE(unavailable.engine.fileList.listUnavailable);
  EXPECT_EQ(unavailable.engine.settings.helpFileName, "C:\\QX\\QUEXA.NG");
}

TEST(HelpLibrary, TheListIsOpenedByOneCopyAtATime) {
  LibraryMachine first;
  first.AddGuide("C:\\QX\\A.NG", "Alpha");
  first.OpenList();
  Engine second(first.machine.platform());
  second.directories = first.engine.directories;
  ReadSearchDirectories(second);
  // The first engine has the list open, so this open is refused. The second engine must end with
  // an empty list and be able to try again once the file is free.
  OpenOrBuildFileList(second, false);
  EXPECT_TRUE(second.fileList.listUnavailable);
  EXPECT_EQ(second.fileList.header.entryCount, 0) << "nothing is read from a list not opened";
  CloseFileList(first.engine);
  OpenOrBuildFileList(second, false);
  EXPECT_FALSE(second.fileList.listUnavailable) << "a later open succeeds";
  EXPECT_EQ(second.fileList.header.entryCount, 1);
  CloseFileList(second);
}

// A list file that does not fit itself is built again, as a missing one is.
struct Damage {
  const char* name;
  // Lambdas without a capture convert to a plain function pointer, and with auto& the parameter
  // takes its type from this declaration.
  void (*apply)(std::vector<std::uint8_t>&);
};

// Writes the low byte first, the order in which U16 reads the words of the list file.
void SetU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The offsets fit the list that the test below builds: two records from byte 148, two index
// entries and one real directory. So 3 entries exceed the 2 records, and currentEntry 2 and record
// number 2 are each one past the end. Directory 1 is the empty entry that closes the table. Bytes
// 40 and 54 of a record are the last of the title and of the file name, where a NUL has to be.
const Damage Damages[] = {
    {"empty file", [](auto& b) { b.clear(); }},
    {"header cut short", [](auto& b) { b.resize(10); }},
    {"index cut short", [](auto& b) { b.pop_back(); }},
    {"bytes behind the index", [](auto& b) { b.push_back(0); }},
    {"header never written", [](auto& b) { std::fill(b.begin(), b.begin() + 16, 0); }},
    {"reserved word changed", [](auto& b) { SetU16(b, 8, 0); }},
    {"entryCount above 1024", [](auto& b) { SetU16(b, 2, 1025); }},
    {"entryCount above recordCount", [](auto& b) { SetU16(b, 2, 3); }},
    {"recordCount beyond the file", [](auto& b) { SetU16(b, 0, 60000); }},
    {"directoryCount beyond the file", [](auto& b) { SetU16(b, 6, 900); }},
    {"currentEntry beyond the index", [](auto& b) { SetU16(b, 4, 2); }},
    {"record number out of range", [](auto& b) { SetU16(b, b.size() - 2, 2); }},
    {"directory index out of range", [](auto& b) { b[148 + 41] = 1; }},
    {"title without its end", [](auto& b) { b[148 + 40] = 'x'; }},
    {"file name without its end", [](auto& b) { b[148 + 54] = 'x'; }},
};

void PrintTo(const Damage& damage, std::ostream* os) {
  *os << damage.name;
}

class DamagedList : public testing::TestWithParam<Damage> {};

TEST_P(DamagedList, IsBuiltAgain) {
  LibraryMachine lib;
  lib.AddGuide("C:\\QX\\A.NG", "Alpha");
  lib.AddGuide("C:\\QX\\B.NG", "Beta");
  lib.OpenList();
  CloseFileList(lib.engine);
  const auto good = lib.ListBytes();
  // Shows first that the undamaged file is reused. Without this, a list that was rebuilt at every
  // open would pass the whole test.
  EXPECT_FALSE(lib.OpenList()) << "a sound list is reused";
  CloseFileList(lib.engine);

  auto damaged = good;
  GetParam().apply(damaged);
  lib.machine.disk.AddFile(ListPath, damaged, GuideStamp);
  EXPECT_TRUE(lib.OpenList());
  EXPECT_EQ(lib.Titles(), (std::vector<std::string>{"Alpha", "Beta"}));
  CloseFileList(lib.engine);
  // The rebuild has to give the same bytes as the first build, with nothing of the damage carried
  // over.
  EXPECT_EQ(lib.ListBytes(), good);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedList, testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<Damage>& param) {
                           std::string name = param.param.name;
                           // GoogleTest allows only letters, digits and underscores in the name of
                           // a parameterised test, so the spaces of the readable names are
                           // replaced.
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// No earlier list exists here, so a failed write must leave no file at all, no open handle and an
// empty list in memory. Once there is room, the next open builds the list as if for the first
// time.
TEST(HelpLibrary, AListWhoseWritingFailedIsNotTrusted) {
  LibraryMachine lib;
  lib.AddGuide("C:\\QX\\A.NG", "Alpha");
  lib.AddGuide("C:\\QX\\B.NG", "Beta");
  lib.machine.disk.diskFree = 200;  // the records fit, the index does not
  lib.OpenList();
  EXPECT_TRUE(lib.engine.fileList.listUnavailable);
  EXPECT_EQ(lib.engine.fileList.header.entryCount, 0);
  EXPECT_FALSE(lib.machine.disk.Exists(ListPath)) << "a list cut short is not left behind";
  EXPECT_EQ(lib.machine.disk.OpenHandleCount(), 0);

  lib.machine.disk.diskFree = 1 << 20;
  EXPECT_TRUE(lib.OpenList());
  EXPECT_FALSE(lib.engine.fileList.listUnavailable);
  EXPECT_EQ(lib.Titles(), (std::vector<std::string>{"Alpha", "Beta"}));
  CloseFileList(lib.engine);
}

// A list built again on a full disk: QX.HF stays as it was, a list cut short never takes its
// place, and nothing of the try is left.
TEST(HelpLibrary, ABuildThatCannotBeWrittenLeavesTheListAsItWas) {
  LibraryMachine lib;
  lib.AddGuide("C:\\QX\\A.NG", "Alpha");
  lib.AddGuide("C:\\QX\\B.NG", "Beta");
  lib.OpenList();
  CloseFileList(lib.engine);
  const std::vector<std::uint8_t> sound = lib.ListBytes();
  std::vector<std::uint8_t> damaged = sound;
  damaged.pop_back();  // not sound: built again at the next open
  for (const auto& [name, bytes] : {std::pair{"asked for", sound}, {"not sound", damaged}}) {
    lib.machine.disk.AddFile(ListPath, bytes, GuideStamp);
    // A sound list would simply be reused, so it has to be forgotten to force a build. The damaged
    // one is rebuilt without being asked.
    if (bytes == sound) ForgetFileList(lib.engine);
    const std::size_t free = lib.machine.disk.diskFree;
    // Header and directory table end at byte 148 and fit. The two records need another 118 bytes,
    // 266 in all, so the write fails partway.
    lib.machine.disk.diskFree = 200;  // the directory table fits, the records do not
    lib.OpenList();
    EXPECT_TRUE(lib.engine.fileList.listUnavailable) << name;
    EXPECT_EQ(lib.ListBytes(), bytes) << name << ": the list as it was";
    EXPECT_FALSE(lib.machine.disk.Exists("C:\\QX\\QXHF.TMP")) << name;
    EXPECT_EQ(lib.machine.disk.OpenHandleCount(), 0) << name;
    lib.machine.disk.diskFree = free;
  }
}

TEST(HelpLibrary, RecordsCompareAsTheSortNeeds) {
  const auto record = [](const char* title, const char* name, std::uint16_t time = 1) {
    FileRecord r;
    std::memcpy(r.bytes.data(), title, std::strlen(title));
    std::memcpy(r.bytes.data() + RecordNameOffset, name, std::strlen(name));
    r.bytes[RecordTimeOffset] = static_cast<std::uint8_t>(time);
    return r;
  };
  EXPECT_EQ(CompareFileRecords(record("alpha", "A.NG"), record("ALPHA", "A.NG")), 0);
  EXPECT_EQ(CompareFileRecords(record("Alpha", "A.NG"), record("ALPHA2", "B.NG")), -1);
  EXPECT_EQ(CompareFileRecords(record("beta", "A.NG"), record("Alpha", "B.NG")), 1);
  EXPECT_EQ(CompareFileRecords(record("Same", "A.NG"), record("Same", "B.NG")), -1);
  // Whichever of the two comes first counts as the smaller, so the sort leaves both where they
  // are. A comparison that gives -1 both ways is no strict ordering and must not be handed to
  // std::sort.
  EXPECT_EQ(CompareFileRecords(record("Same", "B.NG"), record("Same", "A.NG")), -1)
      << "different files with one title: neither moves ahead of the other";
  EXPECT_EQ(CompareFileRecords(record("Same", "A.NG", 1), record("Same", "A.NG", 2)), -1);
  FileRecord otherDirectory = record("Same", "A.NG");
  otherDirectory.bytes[RecordDirectoryOffset] = 3;
  // The directory is left out of the comparison; that is what lets the sort drop a file found
  // twice.
  EXPECT_EQ(CompareFileRecords(record("Same", "A.NG"), otherDirectory), 0);
}

TEST(HelpLibrary, DialogShowsTheDirectoryBeingSearched) {
  LibraryMachine lib;
  // Set by hand, without opening the dialog, so that the progress goes to its row on the screen.
  lib.engine.viewer.fileSelectionActive = true;
  const std::string shortDirectory = "C:\\NG\\";
  ShowDirectoryProgress(lib.engine, shortDirectory);
  // Six characters centred on column 37 start at 37 - 3 = 34.
  EXPECT_EQ(test::RowText(lib.machine, 7, 34, 6), shortDirectory) << "centred on column 37";

  // 41 characters are the most that fit: they start at 37 - 20 = 17 and end at column 57.
  const std::string fits = std::string(40, 'a') + "\\";  // 41 characters
  ShowDirectoryProgress(lib.engine, fits);
  EXPECT_EQ(test::RowText(lib.machine, 7, 17, 41), fits);

  const std::string tooLong = "C:\\" + std::string(38, 'b') + "\\";  // 42 characters
  ShowDirectoryProgress(lib.engine, tooLong);
  // Of 42 characters the first 5 are cut, and three dots take their place: 37 + 3 = 40, in columns
  // 17 to 56. Column 57 still held the end of the name before, so it has to be cleared.
  EXPECT_EQ(test::RowText(lib.machine, 7, 17, 40), "..." + tooLong.substr(5));
  EXPECT_EQ(test::RowText(lib.machine, 7, 57, 1), " ") << "nothing of the longer one is left";
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// One change made between two opens of the list, and whether the list is then out of date.
struct StaleCase {
  const char* name;
  void (*change)(test::LibraryMachine&);
  bool stale;
};

void PrintTo(const StaleCase& c, std::ostream* os) {
  *os << c.name;
}

class StaleList : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleList, IsTheListOfOtherFilesThanTheDirectoriesHold) {
  test::LibraryMachine lib("C:\\NG\\");
  lib.machine.disk.AddDirectory("C:\\NG\\");
  lib.AddGuide("C:\\NG\\ONE.NG", "One");
  lib.AddGuide("C:\\NG\\TWO.NG", "Two");
  ASSERT_TRUE(lib.OpenList());
  CloseFileList(lib.engine);
  GetParam().change(lib);
  // A stale list is still sound, so opening it reuses it without a word. FileListIsStale is a
  // separate question, asked here while the list is open, and it rebuilds nothing.
  ASSERT_FALSE(lib.OpenList()) << "a sound list is not built again by itself";
  EXPECT_EQ(FileListIsStale(lib.engine), GetParam().stale);
  CloseFileList(lib.engine);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StaleList,
    testing::Values(
        StaleCase{"Nothing", [](test::LibraryMachine&) {}, false},
        StaleCase{"AGuideCame",
                  [](test::LibraryMachine& lib) { lib.AddGuide("C:\\NG\\NEW.NG", "New"); }, true},
        StaleCase{
            "AGuideWent",
            [](test::LibraryMachine& lib) { lib.engine.platform.dos.Delete("C:\\NG\\TWO.NG"); },
            true},
        StaleCase{"AGuideChanged",
                  [](test::LibraryMachine& lib) {
                    // The name stays the same, so counting files or comparing names would miss
                    // this change; the date in the stamp shows it.
                    lib.AddGuide("C:\\NG\\ONE.NG", "One again", {0x5A22, 0x6000});
                  },
                  true},
        StaleCase{"AFileThatIsNoGuideCame",
                  [](test::LibraryMachine& lib) {
                    // It has the extension of a guide but not its contents. Files that would not
                    // be listed must not make the list stale, or it would seem out of date after
                    // every rebuild.
                    lib.machine.disk.AddFile("C:\\NG\\TEXT.NG",
                                             std::vector<std::uint8_t>(600, 'x'));
                  },
                  false},
        StaleCase{"TheDirectoriesChanged",
                  [](test::LibraryMachine& lib) {
                    lib.engine.directories.qxFilesValue = "C:\\OTHER\\";
                    // The list is compared with the directories the engine has read, so the new
                    // value has no effect until this call.
                    ReadSearchDirectories(lib.engine);
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qx
