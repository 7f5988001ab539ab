// The file services on a real Linux file system, with DOS error codes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "tests/support/unprivileged.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory of its own on the real file system, and a Dos over a real
// PosixDos to work in it. Tests name files through Path, so nothing they make lands outside root_
// unless they give a full path themselves.
class PosixDosTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qx-dos-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the pattern is the directory's real name
    // only after this call, and root_ must be taken from it afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  // Makes the file, or empties an existing one and keeps its permission bits. The stream is a
  // temporary, closed at the end of the statement, so the bytes are in the file before the
  // caller's next line.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  fs::path root_;
  PosixDos backend_;
  // Built from backend_, so it has to be declared after it: members are constructed in the order
  // of their declaration.
  Dos dos_{backend_};
};

// Any order of seeks and reads of any size gives the file's bytes, and the end of the file as a
// short read.
TEST_F(PosixDosTest, SeeksAndReadsGiveTheFilesBytes) {
  // Growing multiples of 7919 with commas between ("0,7919,15838,...") make the text differ from
  // place to place, so bytes read from a wrong offset do not match. The loop stops at the first
  // length of 700,000 or more.
  std::string text;
  for (int i = 0; text.size() < 700'000; ++i)
    text += std::to_string(i * 7919) + ",";
  Write("big.ng", text);
  const FileHandle handle = dos_.Open(Path("big.ng"), open_mode::ReadOnlyDenyWrite);
  ASSERT_NE(handle, NoHandle);
  struct Step {
    std::int32_t seek;
    std::size_t size;
  };
  // The steps go forward, back, and over ranges already read in part: 378 lies inside the first
  // 512 bytes, and 10 follows 600,000. The read at 699,000 finds little more than 1,000 of its
  // 3,072 bytes, the one 5 before the end finds exactly 5, and one read asks for 300,000 at once.
  const Step steps[] = {{0, 512},
                        {378, 3072},
                        {600'000, 3072},
                        {10, 3072},
                        {262'000, 8000},
                        {699'000, 3072},
                        {static_cast<std::int32_t>(text.size()) - 5, 3072},
                        {100, 300'000},
                        {5, 1}};
  for (const Step& step : steps) {
    ASSERT_EQ(dos_.Seek(handle, step.seek, SeekOrigin::Start),
              static_cast<std::uint32_t>(step.seek));
    std::vector<std::uint8_t> got(step.size);
    const std::size_t count = dos_.Read(handle, got);
    ASSERT_EQ(dos_.lastError(), DosError::None);
    // substr stops at the end of the text just as a read stops at the end of the file, so the same
    // comparison covers full and short reads.
    const std::string expected = text.substr(static_cast<std::size_t>(step.seek), step.size);
    ASSERT_EQ(count, expected.size()) << step.seek;
    EXPECT_EQ(std::string(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(count)), expected)
        << step.seek;
    // A seek of 0 from the current place moves nothing and returns the position, which must have
    // advanced by the bytes really read, not by the bytes asked for.
    EXPECT_EQ(dos_.Seek(handle, 0, SeekOrigin::Current), step.seek + count)
        << "the position follows";
  }
  // Reads in a row, each where the last ended.
  ASSERT_EQ(dos_.Seek(handle, 0, SeekOrigin::Start), 0U);
  std::string all;
  // The condition reads and tests in one: a count of 0 is the end of the file and ends the loop.
  // The last piece is usually short, so only its first count bytes are taken; the rest of the
  // buffer still holds the piece before.
  for (std::vector<std::uint8_t> piece(3072); const std::size_t count = dos_.Read(handle, piece);)
    all.append(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count));
  EXPECT_EQ(all, text);
  dos_.Close(handle);
}

// A file read ahead is read again once the engine looks at its stamp (its look for a changed
// file): what was rewritten in place comes as it is now, and a file cut shorter gives a short
// read at its new end. Seeks from the end and back before the start act as on the file.
TEST_F(PosixDosTest, AFileThatChangesUnderItsReaderIsReadAsItIsNow) {
  Write("guide.ng", std::string(40'000, 'a'));
  const FileHandle handle = dos_.Open(Path("guide.ng"), open_mode::ReadOnlyDenyWrite);
  ASSERT_NE(handle, NoHandle);
  std::vector<std::uint8_t> got(100);
  // The buffer is shared by all calls and keeps older bytes behind a short read, so the string is
  // cut to the count of this read.
  const auto readAt = [&](std::int32_t at) {
    dos_.Seek(handle, at, SeekOrigin::Start);
    const std::size_t count = dos_.Read(handle, got);
    return std::string(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(count));
  };
  // This read comes before the change on purpose: it gives the reader the chance to hold old
  // bytes, which the later reads must not return.
  EXPECT_EQ(readAt(30'000), std::string(100, 'a'));
  {
    // Opening for both reading and writing keeps the rest of the file; for writing alone it would
    // be emptied first. The block closes the stream, so the new bytes are written before the file
    // is cut.
    std::fstream file(Path("guide.ng"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(30'000);
    file << std::string(100, 'b');
  }
  // The end now falls in the middle of the rewritten bytes: of the 100 from 30,000 on, 50 are
  // left.
  fs::resize_file(Path("guide.ng"), 30'050);
  // Called for its effect only, the result is not used: this is the look at the stamp after which
  // the reads below must show the file as it is now.
  dos_.FileDateTime(handle);
  EXPECT_EQ(readAt(30'000), std::string(50, 'b')) << "the bytes as they are, to the new end";
  EXPECT_EQ(readAt(31'000), "") << "past the end: nothing";
  // The new length counts here: 30,050 - 50 is 30,000, and 10 further on is 30,010. With the old
  // length of 40,000 the first would give 39,950.
  EXPECT_EQ(dos_.Seek(handle, -50, SeekOrigin::End), 30'000U);
  EXPECT_EQ(dos_.Seek(handle, 10, SeekOrigin::Current), 30'010U);
  dos_.Seek(handle, -1, SeekOrigin::Start);
  EXPECT_NE(dos_.lastError(), DosError::None) << "before the start";
  dos_.Close(handle);
}

// Linux reports ENOENT both for a missing file and for a missing directory on the way to it, while
// DOS has a code for each, so the two have to be told apart beyond errno.
TEST_F(PosixDosTest, ReportsMissingFilesAndDirectoriesApart) {
  EXPECT_EQ(dos_.Open(Path("none.ng"), open_mode::ReadOnly), NoHandle);
  EXPECT_EQ(dos_.lastError(), DosError::FileNotFound);
  EXPECT_EQ(dos_.Open(Path("nodir/none.ng"), open_mode::ReadOnly), NoHandle);
  EXPECT_EQ(dos_.lastError(), DosError::PathNotFound);
  EXPECT_EQ(dos_.Create(Path("nodir/x"), CreateKind::Private), NoHandle);
  EXPECT_EQ(dos_.lastError(), DosError::PathNotFound);
  EXPECT_FALSE(dos_.Delete(Path("none")));
  EXPECT_EQ(dos_.lastError(), DosError::FileNotFound);
  // The length of 8 is given because a string built from the literal alone would end at the NUL
  // and ask for "bad" instead.
  EXPECT_EQ(dos_.Open(std::string("bad\0name", 8), open_mode::ReadOnly), NoHandle)
      << "a NUL inside a path names no file";
}

TEST_F(PosixDosTest, ADirectoryOrAnUnreadableFileIsAccessDenied) {
  fs::create_directory(Path("dir"));
  // Linux itself lets a directory be opened for reading, so this refusal cannot come from a failed
  // open call alone.
  EXPECT_EQ(dos_.Open(Path("dir"), open_mode::ReadOnly), NoHandle);
  EXPECT_EQ(dos_.lastError(), DosError::AccessDenied);
  // The skip comes only here, so the directory half above is checked for root too. Permission bits
  // do not stop root from reading.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write("locked", "x");
  fs::permissions(Path("locked"), fs::perms::none);
  EXPECT_EQ(dos_.Open(Path("locked"), open_mode::ReadOnly), NoHandle);
  EXPECT_EQ(dos_.lastError(), DosError::AccessDenied);
}

TEST_F(PosixDosTest, RunningOutOfDescriptorsIsTooManyOpenFiles) {
  Write("a", "a");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<FileHandle> handles;
  // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the soft
  // one back to its saved value.
  rlimit low = saved;
  low.rlim_cur = 32;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  DosError last = DosError::None;
  // Descriptors are numbered below the limit of 32, so 64 attempts are more than enough to reach
  // it. The error is kept right after each Open, before another call can change it.
  for (int i = 0; i < 64 && last == DosError::None; ++i) {
    const FileHandle h = dos_.Open(Path("a"), open_mode::ReadOnly);
    last = dos_.lastError();
    if (h != NoHandle) handles.push_back(h);
  }
  // The handles are closed and the limit restored before the result is judged, so a wrong code
  // here does not leave later tests short of descriptors.
  for (const auto h : handles)
    dos_.Close(h);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(last, DosError::TooManyOpenFiles);
}

TEST_F(PosixDosTest, ExclusiveOpenIsAnAdvisoryLock) {
  Write("qx.hf", "list");
  // Both opens come from one process, so the lock must tell two opens of a file apart. Record
  // locks from fcntl belong to the process and would not make the second open fail.
  const FileHandle first = dos_.Open(Path("qx.hf"), open_mode::ReadWriteExclusive);
  ASSERT_NE(first, NoHandle);
  EXPECT_EQ(dos_.Open(Path("qx.hf"), open_mode::ReadWriteExclusive), NoHandle);
  EXPECT_EQ(dos_.lastError(), DosError::SharingViolation);
  EXPECT_EQ(dos_.Open(Path("qx.hf"), open_mode::ReadOnlyDenyWrite), NoHandle);
  EXPECT_EQ(dos_.lastError(), DosError::SharingViolation);
  // Closing the exclusive handle must release the file, or the readers below would be refused as
  // well.
  dos_.Close(first);
  const FileHandle reader = dos_.Open(Path("qx.hf"), open_mode::ReadOnlyDenyWrite);
  ASSERT_NE(reader, NoHandle);
  const FileHandle second = dos_.Open(Path("qx.hf"), open_mode::ReadOnlyDenyWrite);
  EXPECT_NE(second, NoHandle) << "readers that deny writing share the file";
  dos_.Close(reader);
  dos_.Close(second);
}

TEST_F(PosixDosTest, CreatesWritesReadsAndSeeks) {
  const FileHandle h = dos_.Create(Path("out.txt"), CreateKind::Private);
  ASSERT_NE(h, NoHandle);
  const std::string text = "hello world";
  EXPECT_EQ(dos_.Write(h, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
            text.size());
  // Offset 6 is the "w" of "hello world", so the read into 32 bytes finds only the 5 that are left
  // and stops at 11.
  EXPECT_EQ(dos_.Seek(h, 6, SeekOrigin::Start), 6U);
  std::array<std::uint8_t, 32> buffer{};
  EXPECT_EQ(dos_.Read(h, buffer), 5U);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), "world");
  EXPECT_EQ(dos_.Seek(h, 0, SeekOrigin::End), 11U);
  // From 11, going back 20 would end at -9. The result 0 is also a valid position, so only
  // lastError tells the refusal from a seek to the start.
  EXPECT_EQ(dos_.Seek(h, -20, SeekOrigin::Current), 0U);
  EXPECT_EQ(dos_.lastError(), DosError::InvalidFunction);
  EXPECT_TRUE(dos_.Close(h));
  EXPECT_EQ(fs::status(Path("out.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "the engine's files are private";
  // A closed handle reads 0 bytes, as the end of a file does; again the error code makes the
  // difference.
  EXPECT_EQ(dos_.Read(h, buffer), 0U);
  EXPECT_EQ(dos_.lastError(), DosError::InvalidHandle);
}

TEST_F(PosixDosTest, AFullDiskIsAnErrorNotASilentShortWrite) {
  // Linux's /dev/full accepts the open and fails each write with ENOSPC, which gives a full disk
  // without filling one.
  const FileHandle h = dos_.Open("/dev/full", open_mode::WriteOnly);
  ASSERT_NE(h, NoHandle);
  const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
  dos_.Write(h, bytes);
  EXPECT_EQ(dos_.lastError(), DosError::DiskFull);
  EXPECT_EQ(dos_.DeviceInformation(h) & device_info::IsDevice, device_info::IsDevice);
  dos_.Close(h);
}

// A device node, a FIFO or a socket under a name is never removed, whoever runs the engine;
// a file and a link are.
TEST_F(PosixDosTest, DeleteRemovesOnlyFilesAndLinks) {
  Write("file", "x");
  fs::create_symlink(Path("file"), Path("link"));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("dir"));
  // Binding is what makes the socket's node in the directory, and the node stays after the
  // descriptor is closed, so there is something for Delete to refuse.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("socket");
  // The comparison is strict so that one byte is left over: the address was zeroed, and that byte
  // ends the path.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(listener);
  // A copy of /dev/full's node where the test may make one; the real node is never at stake.
  const bool device = ::mknod(Path("full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
  struct Case {
    const char* name;
    bool removed;
  };
  // The link comes before its target on purpose. Had deleting the link removed the file it points
  // to, the next case would find no file to delete.
  const Case cases[] = {{"link", true}, {"file", true},    {"fifo", false},
                        {"dir", false}, {"socket", false}, {"full", false}};
  for (const Case& c : cases) {
    // Making a device node takes privileges an ordinary user lacks; without the node there is
    // nothing to check.
    if (std::string_view(c.name) == "full" && !device) continue;
    EXPECT_EQ(dos_.Delete(Path(c.name)), c.removed) << c.name;
    EXPECT_EQ(dos_.lastError(), c.removed ? DosError::None : DosError::AccessDenied) << c.name;
    // symlink_status looks at the name itself. A plain exists would follow a link and answer for
    // its target.
    EXPECT_EQ(fs::exists(fs::symlink_status(Path(c.name))), !c.removed) << c.name;
  }
}

// A FIFO that appears where a file is made is written to only: without a reader the text has
// nowhere to go, which is an error at once.
TEST_F(PosixDosTest, CreatingOverAFifoNeedsItsReader) {
  // A blocking open for writing would wait here until a reader came, and the test would hang. The
  // error has to come back at once.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(dos_.Create(Path("fifo"), CreateKind::Ordinary), NoHandle);
  EXPECT_EQ(dos_.lastError(), DosError::WriteFault);
  // With O_NONBLOCK the reading end opens without waiting for a writer, so one thread can hold
  // both ends.
  const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const FileHandle handle = dos_.Create(Path("fifo"), CreateKind::Ordinary);
  ASSERT_NE(handle, NoHandle);
  const std::string text = "to the reader";
  dos_.Write(handle, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(dos_.lastError(), DosError::None);
  dos_.Close(handle);
  std::array<char, 64> got{};
  // The short text fits in the pipe's buffer, so it can be written in full, the writer closed, and
  // the text read only now.
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  EXPECT_EQ(std::string(got.data(), n > 0 ? static_cast<std::size_t>(n) : 0), text);
}

// A directory that may not be written: nothing is made there, and the reason is AccessDenied.
TEST_F(PosixDosTest, ADirectoryThatMayNotBeWrittenIsAccessDenied) {
  fs::create_directory(Path("closed"));
  // mkdtemp makes the directory for its owner alone. The search bits let another user pass through
  // it, so that what fails below is the making of the file in "closed" and not the way there.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(Path("closed"), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_exec | fs::perms::others_exec);
  const std::string target = Path("closed/file");
  // Permission bits do not hold root back, so the attempts go through test::Unprivileged. The
  // function uses a Dos of its own and reports by its result: the first kind that succeeds, or
  // fails with another code, gives false.
  EXPECT_TRUE(test::Unprivileged([&] {
    PosixDos backend;
    Dos dos(backend);
    for (const CreateKind kind : {CreateKind::Private, CreateKind::Ordinary}) {
      // The order matters: || evaluates Create first, so lastError is that of this very call.
      if (dos.Create(target, kind) != NoHandle || dos.lastError() != DosError::AccessDenied) {
        return false;
      }
    }
    return true;
  }));
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(PosixDosTest, RenameReplacesTheTarget) {
  Write("new", "new");
  Write("old", "old");
  // Both names exist beforehand. Afterwards the old name must hold the new text, and the first
  // name must be gone.
  EXPECT_TRUE(dos_.Rename(Path("new"), Path("old")));
  std::ifstream in(Path("old"));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "new");
  EXPECT_FALSE(fs::exists(Path("new")));
  EXPECT_TRUE(dos_.Delete(Path("old")));
}

TEST_F(PosixDosTest, FileDateAndTimeAreDosWords) {
  Write("stamp.ng", "x");
  // tm counts years from 1900 and months from 0. The time is local, as DOS stamps are, and -1 for
  // tm_isdst lets mktime find out about summer time, so the test holds in any time zone.
  std::tm local{};
  local.tm_year = 2025 - 1900;
  local.tm_mon = 6;  // July
  local.tm_mday = 14;
  local.tm_hour = 9;
  local.tm_min = 41;
  // An even second, because a DOS time word counts in steps of two: 36 is stored as 18 and comes
  // back whole, where 37 would not.
  local.tm_sec = 36;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  // The first entry is the access time, the second the modification time.
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("stamp.ng").c_str(), times, 0), 0);
  const FileHandle h = dos_.Open(Path("stamp.ng"), open_mode::ReadOnly);
  ASSERT_NE(h, NoHandle);
  EXPECT_EQ(dos_.FileDateTime(h), PackDosDateTime(2025, 7, 14, 9, 41, 36));
  EXPECT_EQ(dos_.DeviceInformation(h) & device_info::IsDevice, 0);
  dos_.Close(h);
}

TEST_F(PosixDosTest, FindsHelpFilesWithTheExtensionInAnyCase) {
  // Each file holds its own name as text, so its size is the length of the name (4 for "a.ng"),
  // and the loop can check that size and name belong to the same file.
  for (const char* name : {"a.ng", "B.NG", "c.Ng", "d.ngx", "e.txt", ".hidden.ng"})
    Write(name, name);
  // Matches the pattern by name but is a directory, so the search must pass over it.
  fs::create_directory(Path("dir.ng"));
  FindData found;
  std::vector<std::string> names;
  for (bool more = dos_.FindFirst(Path("*.NG"), found); more; more = dos_.FindNext(found)) {
    names.emplace_back(found.name.data());
    EXPECT_EQ(found.size, std::string(found.name.data()).size());
  }
  EXPECT_EQ(dos_.lastError(), DosError::NoMoreFiles);
  // A directory gives its entries in no fixed order. In the sorted list capitals come first, as
  // the comparison is by bytes: "B.NG" before "a.ng".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.NG", "a.ng", "c.Ng"}));
  // A missing directory and a directory without a match both return false; the code tells them
  // apart.
  EXPECT_FALSE(dos_.FindFirst(Path("nodir/*.NG"), found));
  EXPECT_EQ(dos_.lastError(), DosError::PathNotFound);
  EXPECT_FALSE(dos_.FindFirst(Path("*.zip"), found));
  EXPECT_EQ(dos_.lastError(), DosError::NoMoreFiles);
}

TEST_F(PosixDosTest, AnAbandonedSearchCanBeClosedAndSlotsAreReused) {
  Write("a.ng", "a");
  Write("b.ng", "b");
  // Two files match, so each round gives its search up with one still to come. If closing did not
  // free the slot, repeated rounds would use the slots up and FindFirst would fail.
  for (int round = 0; round < 20; ++round) {
    FindData found;
    ASSERT_TRUE(dos_.FindFirst(Path("*.ng"), found)) << round;
    dos_.FindClose(found);
    EXPECT_EQ(found.searchSlot, -1);
  }
}

TEST_F(PosixDosTest, AnAliasOpensTheLongNameInItsDirectory) {
  Write("postgresql-reference.ng", "long one");
  // A second guide beside the long one: an alias resolved to the wrong file would show in the
  // bytes read below.
  Write("perl.ng", "short one");
  const std::string alias = ShortNameFor("postgresql-reference.ng");
  const FileHandle handle = dos_.Open(Path(alias), open_mode::ReadOnlyDenyWrite);
  ASSERT_EQ(dos_.lastError(), DosError::None);
  std::array<std::uint8_t, 8> bytes{};
  EXPECT_EQ(dos_.Read(handle, bytes), 8U);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "long one");
  dos_.Close(handle);
  dos_.Open(Path(ShortNameFor("missing-long-name.ng")), open_mode::ReadOnly);
  EXPECT_EQ(dos_.lastError(), DosError::FileNotFound) << "an alias of nothing is a missing file";
  // The alias is good but its directory is missing, and that has to win over the missing file.
  dos_.Open(Path("nothere/" + alias), open_mode::ReadOnly);
  EXPECT_EQ(dos_.lastError(), DosError::PathNotFound);
}

TEST_F(PosixDosTest, PrinterNamesFeedTheSpoolerAndAPathIsAFile) {
  // A spooler of the test's own, found through PATH like the real one.
  const std::string output = Path("printed");
  // The script copies its standard input to a file in the test's directory, so what the printer
  // handle was given can be compared byte for byte.
  Write("lp", "#!/bin/sh\ncat > '" + output + "'\n");
  fs::permissions(Path("lp"), fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string saved = path != nullptr ? path : "";
  ::setenv("PATH", (root_.string() + ":" + saved).c_str(), 1);
  // The name is in small letters here and in capitals below; both must be taken as devices. The
  // test's directory stands first in PATH, so its lp is found before an installed one.
  const FileHandle handle = dos_.Open("lpt2", open_mode::ReadWriteExclusive);
  ASSERT_EQ(dos_.lastError(), DosError::None);
  EXPECT_NE(dos_.DeviceInformation(handle) & device_info::IsDevice, 0);
  const std::string text = "line one\r\nline two\r\n";
  EXPECT_EQ(dos_.Write(handle,
                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
            text.size());
  // Close reports how the job ended, so it must wait for the spooler. The output is read right
  // after it and would otherwise perhaps be incomplete.
  EXPECT_TRUE(dos_.Close(handle)) << "the spooler took the job";
  std::ifstream in(output, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);

  // A spooler that fails makes the job fail.
  Write("lp", "#!/bin/sh\nexit 3\n");
  // Rewriting the script kept its execute permission, so it starts and the open succeeds; its exit
  // status of 3 can be known only when the job ends, at Close.
  const FileHandle failing = dos_.Open("PRN", open_mode::WriteOnly);
  ASSERT_EQ(dos_.lastError(), DosError::None);
  EXPECT_FALSE(dos_.Close(failing));
  EXPECT_EQ(dos_.lastError(), DosError::WriteFault);

  // No spooler at all: the device cannot be opened.
  ::setenv("PATH", root_.c_str(), 1);
  // PATH now names only the test's directory, and with this file gone no lp is left to find, even
  // where the machine has one.
  fs::remove(Path("lp"));
  dos_.Open("LPT1", open_mode::WriteOnly);
  EXPECT_NE(dos_.lastError(), DosError::None);
  ::setenv("PATH", saved.c_str(), 1);

  // A path that ends in a device name names a file.
  const FileHandle file = dos_.Create(Path("LPT2"), CreateKind::Ordinary);
  ASSERT_EQ(dos_.lastError(), DosError::None);
  EXPECT_EQ(dos_.DeviceInformation(file) & device_info::IsDevice, 0);
  dos_.Close(file);
  EXPECT_TRUE(fs::exists(Path("LPT2")));
}

TEST_F(PosixDosTest, AWriteOfNothingEndsTheFileThere) {
  Write("file", "0123456789");
  const FileHandle handle = dos_.Open(Path("file"), open_mode::ReadWrite);
  // Four bytes stay before the position and six lie behind it. The empty write must cut those six,
  // as DOS does, although a write of no bytes on Linux leaves a regular file as it is.
  dos_.Seek(handle, 4, SeekOrigin::Start);
  dos_.Write(handle, {});
  EXPECT_EQ(dos_.lastError(), DosError::None);
  dos_.Close(handle);
  EXPECT_EQ(fs::file_size(Path("file")), 4U);
}

TEST(PosixEnvironment, FollowsTheXdgRules) {
  PosixEnvironment environment;
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because setenv below may invalidate what getenv returned. The pointer
  // itself serves later only to tell an unset variable from an empty one.
  const std::string keep = savedConfig != nullptr ? savedConfig : "";
  const char* savedHome = std::getenv("HOME");
  const std::string keepHome = savedHome != nullptr ? savedHome : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/qx-config", 1);
  EXPECT_EQ(environment.ConfigHome(), "/tmp/qx-config/");
  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(environment.ConfigHome(), "/home/someone/.config/") << "a relative value is ignored";
  EXPECT_EQ(environment.Variable("HOME"), "/home/someone");
  EXPECT_FALSE(environment.Variable("QX_SURELY_NOT_SET"));
  // A variable that was not set is removed again, not set to an empty string, so later tests see
  // the environment as it was.
  if (savedHome != nullptr) {
    ::setenv("HOME", keepHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  if (savedConfig != nullptr) {
    ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  const std::string program = environment.ProgramDirectory();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '/');
  EXPECT_TRUE(fs::is_directory(program));
}

// A resident copy's socket goes only where no other user may remove or replace it: a directory
// of the user's own that neither its group nor others may write to.
TEST_F(PosixDosTest, APrivateDirectoryIsTheUsersOwnAndWritableByNoOneElse) {
  struct Case {
    const char* name;
    fs::perms mode;  // of a directory made by the test; none: nothing is made
    bool otherOwner;
    bool expected;
  };
  constexpr fs::perms None = fs::perms::none;
  const Case cases[] = {
      {"own, 0700", fs::perms::owner_all, false, true},
      {"own, 0755",
       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
           fs::perms::others_read | fs::perms::others_exec,
       false, true},
      {"like /tmp: sticky, anyone writes", fs::perms::all | fs::perms::sticky_bit, false, false},
      {"group may write", fs::perms::owner_all | fs::perms::group_all, false, false},
      {"others may write", fs::perms::owner_all | fs::perms::others_write, false, false},
      {"another user's", fs::perms::owner_all, true, false},
      {"missing", None, false, false},
  };
  const unsigned me = ::geteuid();
  for (const Case& c : cases) {
    // The case's index in the array makes the name, d-0 to d-6, so no case meets a directory made
    // by another.
    const std::string directory = Path(std::string("d-") + std::to_string(&c - cases));
    if (c.mode != None) {
      fs::create_directory(directory);
      // Set explicitly because the mode from create_directory is narrowed by the process's umask.
      // The group and others bits are what these cases are about.
      fs::permissions(directory, c.mode, fs::perm_options::replace);
    }
    // Another owner is the same directory judged for someone else.
    const unsigned owner = c.otherOwner ? me + 1 : me;
    EXPECT_EQ(DirectoryIsPrivateTo(directory, owner), c.expected) << c.name;
    EXPECT_EQ(DirectoryIsPrivateTo(directory + "/", owner), c.expected) << c.name << ", with /";
  }
  // What is not a directory itself: a link to a private one (it could be pointed elsewhere),
  // a file.
  fs::create_directory(Path("private"));
  fs::permissions(Path("private"), fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(Path("private"), Path("link"));
  EXPECT_FALSE(DirectoryIsPrivateTo(Path("link"), me));
  // With a slash at its end, a path to a link resolves to the directory behind it, so a check that
  // looked at the path as given would take the link for its private target.
  EXPECT_FALSE(DirectoryIsPrivateTo(Path("link") + "/", me));
  Write("file", "x");
  EXPECT_FALSE(DirectoryIsPrivateTo(Path("file"), me));
  PosixEnvironment environment;
  EXPECT_TRUE(environment.IsPrivateDirectory(Path("private")));
  EXPECT_FALSE(environment.IsPrivateDirectory("/tmp/"));
}

TEST(PosixEnvironment, MakesPrivateDirectories) {
  PosixEnvironment environment;
  std::string pattern = (fs::temp_directory_path() / "qx-env-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // Neither "one" nor "two" exists yet, so the call has to make the whole way and not only the
  // last directory.
  const std::string nested = pattern + "/one/two";
  EXPECT_TRUE(environment.MakePrivateDirectory(nested));
  EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(environment.MakePrivateDirectory(nested)) << "an existing directory is fine";
  fs::remove_all(pattern);
}

TEST(PosixClock, TicksAtThePcRate) {
  PosixClock clock;
  const std::uint64_t ms = clock.Milliseconds();
  const std::uint32_t ticks = clock.Ticks();
  const auto expected =
      static_cast<std::uint32_t>(static_cast<double>(ms) * TicksPerSecond / 1000.0);
  // The two readings are taken one after the other, so ticks may pass between them, and the
  // fraction is cut off. At the PC's roughly 18.2 ticks a second, 10,000 ms is about 182 ticks,
  // and 180 to 184 would pass.
  EXPECT_NEAR(static_cast<double>(ticks), static_cast<double>(expected), 2.0);
}

}  // namespace
}  // namespace qx
