// The DOS wrapper and the simulated DOS file system.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/sim/sim_platform.h"

namespace qx {
namespace {

// The length comes from the view, so no terminating NUL is added: "abc" gives three bytes, and the
// counts expected below are plain text lengths.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The last error is state kept between calls, so each check reads it right after the call it
// judges. The failed open comes first on purpose: without an error already standing, the later
// None would not show that success clears it.
TEST(DosWrapper, ClearsTheLastErrorOnSuccessAndSetsItOnFailure) {
  SimPlatform machine;
  Dos& dos = machine.dos;
  machine.disk.AddFile("C:\\A.TXT", Bytes("abc"));
  EXPECT_EQ(dos.Open("C:\\MISSING.TXT", open_mode::ReadOnly), NoHandle);
  EXPECT_EQ(dos.lastError(), DosError::FileNotFound);
  // Lower case and a forward slash still reach C:\A.TXT, so this open also covers how paths are
  // matched.
  const FileHandle h = dos.Open("c:/a.txt", open_mode::ReadOnly);
  EXPECT_EQ(dos.lastError(), DosError::None) << "a successful call clears the error";
  ASSERT_NE(h, NoHandle);
  EXPECT_GE(h, SimDos::StandardHandles);
  EXPECT_TRUE(dos.Close(h));
  // The first close gave the handle back, so the same number is now refused.
  EXPECT_FALSE(dos.Close(h));
  EXPECT_EQ(dos.lastError(), DosError::InvalidHandle);
}

TEST(SimDos, ReportsDosErrorCodes) {
  SimPlatform machine;
  Dos& dos = machine.dos;
  machine.disk.AddFile("C:\\DATA\\RO.TXT", Bytes("x"));
  machine.disk.SetReadOnly("C:\\DATA\\RO.TXT", true);
  struct Case {
    const char* what;
    std::function<bool()> call;
    DosError expected;
  };
  // The modes here are raw access codes: 0 reads, 2 reads and writes, 3 is none of DOS's. Code 3
  // on the read-only file must give InvalidAccessCode, not AccessDenied, so the code is judged
  // before the file's attribute. Adding RO.TXT also made C:\DATA, which is why a search there
  // without a match ends in NoMoreFiles while one in NODIR gives PathNotFound.
  const Case cases[] = {
      {"missing file", [&] { return dos.Open("C:\\DATA\\NONE", 0) != NoHandle; },
       DosError::FileNotFound},
      {"missing directory", [&] { return dos.Open("C:\\NODIR\\X", 0) != NoHandle; },
       DosError::PathNotFound},
      {"create in missing directory",
       [&] { return dos.Create("C:\\NODIR\\X", CreateKind::Ordinary) != NoHandle; },
       DosError::PathNotFound},
      {"write to read-only", [&] { return dos.Open("C:\\DATA\\RO.TXT", 2) != NoHandle; },
       DosError::AccessDenied},
      {"bad access code", [&] { return dos.Open("C:\\DATA\\RO.TXT", 3) != NoHandle; },
       DosError::InvalidAccessCode},
      {"delete missing", [&] { return dos.Delete("C:\\DATA\\NONE"); }, DosError::FileNotFound},
      {"find in missing directory",
       [&] {
         FindData found;
         return dos.FindFirst("C:\\NODIR\\*.NG", found);
       },
       DosError::PathNotFound},
      {"find without match",
       [&] {
         FindData found;
         return dos.FindFirst("C:\\DATA\\*.NG", found);
       },
       DosError::NoMoreFiles},
  };
  for (const auto& c : cases) {
    // The call must run before the error is read; swapping these two lines would check the error
    // of the previous case.
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(dos.lastError(), c.expected) << c.what;
  }
}

TEST(SimDos, HasTwentyHandlesOfWhichFiveAreTaken) {
  SimPlatform machine;
  machine.disk.AddFile("C:\\A", Bytes("a"));
  std::vector<FileHandle> handles;
  // With twenty handles and five taken, fifteen opens succeed, all of the same file, and the
  // sixteenth finds no handle left.
  for (int i = 0; i < SimDos::HandleCount - SimDos::StandardHandles; ++i) {
    handles.push_back(machine.dos.Open("C:\\A", open_mode::ReadOnly));
    ASSERT_EQ(machine.dos.lastError(), DosError::None) << i;
  }
  EXPECT_EQ(machine.dos.Open("C:\\A", open_mode::ReadOnly), NoHandle);
  EXPECT_EQ(machine.dos.lastError(), DosError::TooManyOpenFiles);
  for (const auto h : handles)
    machine.dos.Close(h);
  // The standard handles are not counted here, so closing what the test opened brings the count to
  // zero.
  EXPECT_EQ(machine.disk.OpenHandleCount(), 0);
}

TEST(SimDos, SharingModesKeepWritersAndExclusiveOpenersApart) {
  SimPlatform machine;
  Dos& dos = machine.dos;
  machine.disk.AddFile("C:\\QX.HF", Bytes("list"));
  const FileHandle exclusive = dos.Open("C:\\QX.HF", open_mode::ReadWriteExclusive);
  ASSERT_NE(exclusive, NoHandle);
  EXPECT_EQ(dos.Open("C:\\QX.HF", open_mode::ReadOnlyDenyWrite), NoHandle);
  EXPECT_EQ(dos.lastError(), DosError::SharingViolation);
  // The exclusive handle has to go first; while it is open even a reader is refused.
  dos.Close(exclusive);
  const FileHandle reader = dos.Open("C:\\QX.HF", open_mode::ReadOnlyDenyWrite);
  ASSERT_NE(reader, NoHandle);
  EXPECT_NE(dos.Open("C:\\QX.HF", open_mode::ReadOnlyDenyWrite), NoHandle) << "readers share";
  // The readers opened above are still open and deny writing, so an open that asks for write
  // access fails although nobody is writing.
  EXPECT_EQ(dos.Open("C:\\QX.HF", open_mode::ReadWrite), NoHandle);
  EXPECT_EQ(dos.lastError(), DosError::SharingViolation);
}

TEST(SimDos, ReadsWritesAndSeeksLikeDos) {
  SimPlatform machine;
  Dos& dos = machine.dos;
  // The clock is set before the file is created because the file's stamp, compared further down,
  // is taken from it.
  machine.disk.now = PackDosDateTime(2026, 12, 22, 8, 15, 30);
  const FileHandle h = dos.Create("C:\\OUT.TXT", CreateKind::Ordinary);
  ASSERT_NE(h, NoHandle);
  const auto text = Bytes("hello world");
  EXPECT_EQ(dos.Write(h, text), text.size());
  // Eleven bytes less five gives position 6, which leaves "world" for the read.
  EXPECT_EQ(dos.Seek(h, -5, SeekOrigin::End), 6U);
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(dos.Read(h, buffer), 5U);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), "world");
  EXPECT_EQ(dos.Read(h, buffer), 0U) << "reading at the end gives nothing, no error";
  EXPECT_EQ(dos.lastError(), DosError::None);
  // A refused seek returns 0, the same as a seek to the start would, so only the last error tells
  // them apart.
  EXPECT_EQ(dos.Seek(h, -1, SeekOrigin::Start), 0U);
  EXPECT_EQ(dos.lastError(), DosError::InvalidFunction);
  EXPECT_EQ(dos.FileDateTime(h), machine.disk.now);
  dos.Close(h);
  EXPECT_EQ(machine.disk.FileBytes("C:\\OUT.TXT"), text);
}

TEST(SimDos, AFullDiskTakesOnlyWhatFits) {
  SimPlatform machine;
  machine.disk.diskFree = 4;
  const FileHandle h = machine.dos.Create("C:\\FULL.TXT", CreateKind::Ordinary);
  // Six bytes are offered and four fit. A caller has to compare the count with what it asked for,
  // since the error stays None.
  EXPECT_EQ(machine.dos.Write(h, Bytes("abcdef")), 4U);
  EXPECT_EQ(machine.dos.lastError(), DosError::None) << "DOS reports a short count only";
}

TEST(SimDos, DevicesTakeOutput) {
  SimPlatform machine;
  const FileHandle h = machine.dos.Open("LPT2", open_mode::WriteOnly);
  ASSERT_NE(h, NoHandle);
  // Only the device bit is compared, as the information word may carry others.
  EXPECT_EQ(machine.dos.DeviceInformation(h) & device_info::IsDevice, device_info::IsDevice);
  machine.dos.Write(h, Bytes("page"));
  EXPECT_EQ(machine.disk.DeviceOutput("LPT2"), Bytes("page"));
}

TEST(SimDos, FindsFilesInDirectoryOrderWithAnyCase) {
  SimPlatform machine;
  machine.disk.AddFile("C:\\NG\\ZETA.NG", Bytes("z"));
  machine.disk.AddFile("C:\\NG\\ALPHA.NG", Bytes("aa"));
  machine.disk.AddFile("C:\\NG\\README.TXT", Bytes("r"));
  machine.disk.AddFile("C:\\NG\\SUB\\INNER.NG", Bytes("i"));
  FindData found;
  std::vector<std::string> names;
  // The search's place is kept in the found record, so the same one must be passed from FindFirst
  // to each FindNext. ZETA was added before ALPHA and comes out first, which shows the order is
  // not sorted; README.TXT fails the pattern and SUB is not entered.
  for (bool more = machine.dos.FindFirst("c:\\ng\\*.ng", found); more;
       more = machine.dos.FindNext(found)) {
    names.emplace_back(found.name.data());
  }
  EXPECT_EQ(machine.dos.lastError(), DosError::NoMoreFiles);
  EXPECT_EQ(names, (std::vector<std::string>{"ZETA.NG", "ALPHA.NG"}));
  // A search that has run out holds no slot any more.
  EXPECT_EQ(found.searchSlot, -1);
}

TEST(Wildcards, MatchLikeDosIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool expected;
  };
  // A star also takes no characters, so "*.NG" matches ".ng", while a question mark takes exactly
  // one. "A*B*C" fails on "aXXbYY" because nothing is left for the C.
  const Case cases[] = {
      {"*.NG", "perl.ng", true},   {"*.NG", "PERL.NG", true},  {"*.NG", "Perl.Ng", true},
      {"*.NG", "perl.ngx", false}, {"*.NG", "perl", false},    {"*.NG", ".ng", true},
      {"*", "anything", true},     {"?.NG", "a.ng", true},     {"?.NG", "ab.ng", false},
      {"A*B*C", "aXXbYYc", true},  {"A*B*C", "aXXbYY", false}, {"", "", true},
      {"**.ng", "x.ng", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.expected) << c.pattern << " " << c.name;
  }
}

TEST(PackDosDateTime, PacksTheWords) {
  const DosDateTime stamp = PackDosDateTime(2026, 12, 22, 13, 45, 58);
  EXPECT_EQ(stamp.date, ((2026 - 1980) << 9) | (12 << 5) | 22);
  // Seconds are kept in units of two: 58 is stored as 29, and an odd second would lose its last
  // one.
  EXPECT_EQ(stamp.time, (13 << 11) | (45 << 5) | 29);
  // Years count from 1980, so an earlier one is held at 0 instead of going negative and spoiling
  // the bits of the word.
  EXPECT_EQ(PackDosDateTime(1970, 1, 1, 0, 0, 0).date, (0 << 9) | (1 << 5) | 1);
}

TEST(ShortNames, LongNamesGetAStableAliasThatFitsTheField) {
  struct Case {
    const char* name;
    bool fits;
  };
  // A name fits with one to eight characters, one dot and an extension of at most three.
  // CLIPPER5.NG is just at the limit; "a.b.ng" has a dot too many and ".ng" has nothing before it.
  const Case cases[] = {
      {"perl.ng", true},
      {"CLIPPER5.NG", true},
      {"a.ng", true},
      {"postgresql.ng", false},
      {"a.b.ng", false},
      {"guide.ngx1", false},
      {"very long name.ng", false},
      {"noextensionatall", false},
      {".ng", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitsShortName(c.name), c.fits) << c.name;
    const std::string alias = ShortNameFor(c.name);
    EXPECT_LE(alias.size(), ShortNameLength) << c.name;
    EXPECT_TRUE(FitsShortName(alias)) << alias;
    if (c.fits) {
      EXPECT_EQ(alias, c.name);
      EXPECT_FALSE(IsShortAlias(alias));
    } else {
      EXPECT_TRUE(IsShortAlias(alias)) << alias;
      EXPECT_EQ(alias, ShortNameFor(c.name)) << "the same alias every time";
    }
  }
  // Cutting at 8 leaves just the extension, so the alias fills all eight places before the dot.
  EXPECT_EQ(ShortNameFor("postgresql.ng").substr(8), ".ng") << "the extension is kept";
  // These names differ only past their eighth character, so an alias made by cutting alone would
  // be the same for both.
  EXPECT_NE(ShortNameFor("postgresql-14.ng"), ShortNameFor("postgresql-15.ng"));
}

}  // namespace
}  // namespace qx
