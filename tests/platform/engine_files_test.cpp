// The engine's own files on a real Linux file system: never written through a link planted
// under their names, never truncated while another copy holds them, and what is not a plain
// file is never read as a help file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/reader.h"
#include "engine.h"
#include "export/mark.h"
#include "library/guide_places.h"
#include "library/help_library.h"
#include "options/settings_file.h"
#include "platform/key_codes.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/posix_platform.h"
#include "platform/sim/sim_platform.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "tests/support/unprivileged.h"
#include "tools/guide_builder.h"
#include "viewer/menu_bar.h"
#include "viewer/swap_file.h"
#include "viewer/viewer.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// The engine on the real file layer, the screen and keyboard simulated.
struct FileMachine {
  SimPlatform sim;
  PosixDos disk;
  Dos dos{disk};
  PosixEnvironment environment;
  Platform platform{dos,         environment, sim.clock,     sim.speaker, sim.console,
                    LinuxTraits, &sim.video,  &sim.keyboard, &sim.mouse,  &sim.host};
  Engine engine{platform};

  explicit FileMachine(const fs::path& settings) {
    engine.directories.qxIniValue = settings.string();
    EXPECT_TRUE(ReadSettingsEnvironment(engine));
    DetectAdapter(engine);
    ApplyColorSets(engine);
  }
};

class EngineFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qx-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::ofstream(Victim(), std::ios::binary) << "the user's own data";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path Victim() const { return root_ / "victim.txt"; }
  std::string VictimBytes() const {
    std::ifstream in(Victim(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path root_;
};

TEST_F(EngineFiles, ALinkPlantedUnderAnyNameIsNeverFollowed) {
  for (const char* name : {"QX.SCR", "QXINI.TMP", "QX.HF", "QXHF.TMP", "QX.PLC", "QXPLC.TMP"}) {
    const fs::path settings = root_ / (std::string(name) + ".d");
    fs::create_directory(settings);
    fs::create_symlink(Victim(), settings / name);
    FileMachine m(settings);
    CreateSwapFile(m.engine);
    SaveScreen(m.engine, 1);
    DeleteSwapFile(m.engine);
    SaveSettings(m.engine);
    ReadSearchDirectories(m.engine);
    OpenOrBuildFileList(m.engine, false);
    CloseFileList(m.engine);
    GuidePlace place;
    place.path = Victim().string();
    EXPECT_EQ(RememberPlace(m.engine, place), DosError::None) << name;
    EXPECT_EQ(VictimBytes(), "the user's own data") << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings / "QX.INI"))) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings / "QX.PLC"))) << name;
  }
}

TEST_F(EngineFiles, TwoCopiesKeepASwapFileEachAndADeadCopysIsUsedAgain) {
  FileMachine first(root_);
  FileMachine second(root_);
  CreateSwapFile(first.engine);
  ASSERT_FALSE(first.engine.swapFile.swapFileMissing);
  EXPECT_EQ(first.engine.swapFile.number, 0);
  first.sim.video.page.assign(first.sim.video.page.size(), Cell{0x1F41});  // 'A' on blue
  SaveScreen(first.engine, 1);
  CreateSwapFile(second.engine);
  ASSERT_FALSE(second.engine.swapFile.swapFileMissing);
  EXPECT_EQ(second.engine.swapFile.number, 1) << "QX.SCR is held: a name of its own";
  second.sim.video.page.assign(second.sim.video.page.size(), Cell{0x4F42});
  SaveScreen(second.engine, 1);
  first.sim.video.page.assign(first.sim.video.page.size(), Cell{0x0720});
  RestoreScreen(first.engine, 1);
  EXPECT_EQ(first.sim.video.page[0], Cell{0x1F41}) << "the first copy's own screen";
  EXPECT_EQ(first.sim.video.page.back(), Cell{0x1F41});
  DeleteSwapFile(second.engine);
  EXPECT_FALSE(fs::exists(root_ / "QX1.SCR")) << "deleted at the end";
  EXPECT_TRUE(fs::exists(root_ / "QX.SCR"));
  // A copy that ended without deleting its file: the lock went with it.
  first.dos.Close(first.engine.swapFile.handle);
  FileMachine third(root_);
  CreateSwapFile(third.engine);
  EXPECT_EQ(third.engine.swapFile.number, 0);
  DeleteSwapFile(third.engine);
}

TEST_F(EngineFiles, AFifoIsNoHelpFileAndOpensWithoutWaiting) {
  const fs::path fifo = root_ / "pipe.ng";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FileMachine m(root_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(m.dos.Open(fifo.string(), open_mode::ReadOnlyDenyWrite), NoHandle);
  EXPECT_EQ(m.dos.lastError(), DosError::AccessDenied);
  // A FIFO nobody reads cannot take text: an error at once, not a wait for a reader.
  EXPECT_EQ(m.dos.Open(fifo.string(), open_mode::ReadWriteExclusive), NoHandle);
  EXPECT_NE(m.dos.lastError(), DosError::None);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "nothing blocked";
  EXPECT_EQ(m.dos.Open("/dev/zero", open_mode::ReadOnlyDenyWrite), NoHandle)
      << "a device is no help file";
}

// A FIFO whose reader takes nothing: the write gives what fitted and says NotReady, for the
// engine to wait on; it never blocks.
TEST_F(EngineFiles, AFullFifoIsNotReadyInsteadOfBlocking) {
  const fs::path fifo = root_ / "slow";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  FileMachine m(root_);
  const FileHandle handle = m.dos.Open(fifo.string(), open_mode::ReadWriteExclusive);
  ASSERT_NE(handle, NoHandle) << static_cast<int>(m.dos.lastError());
  const std::vector<std::uint8_t> text(160'000, 'x');
  const std::size_t put = m.dos.Write(handle, text);
  EXPECT_EQ(m.dos.lastError(), DosError::NotReady);
  EXPECT_LT(put, text.size());
  m.dos.Close(handle);
  ::close(reader);
}

TEST_F(EngineFiles, QxIniMakesItsDirectoryAndRefusesAFile) {
  FileMachine m(root_);
  Engine& engine = m.engine;
  engine.directories.qxIniValue = (root_ / "new" / "settings").string();
  EXPECT_TRUE(ReadSettingsEnvironment(engine));
  struct stat info {};
  ASSERT_EQ(::stat((root_ / "new" / "settings").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700U);
  engine.directories.qxIniValue = Victim().string();
  EXPECT_FALSE(ReadSettingsEnvironment(engine)) << "a file is no settings directory";
}

// Save Options that cannot write QX.INI reports why, and leaves no temporary file behind.
TEST_F(EngineFiles, SaveOptionsThatCannotWriteReportsWhy) {
  {
    const fs::path settings = root_ / "directory";
    fs::create_directories(settings / "QX.INI");
    FileMachine m(settings);
    EXPECT_EQ(SaveSettings(m.engine), DosError::AccessDenied) << "QX.INI is a directory";
    EXPECT_TRUE(fs::is_directory(settings / "QX.INI"));
    EXPECT_FALSE(fs::exists(settings / "QXINI.TMP"));
  }
  {
    const fs::path settings = root_ / "closed";
    fs::create_directory(settings);
    FileMachine m(settings);
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_exec | fs::perms::others_exec);
    EXPECT_TRUE(test::Unprivileged([&] {
      return SaveSettings(m.engine) == DosError::AccessDenied;
    })) << "a directory that may not be written";
    EXPECT_TRUE(fs::is_empty(settings));
  }
  {
    // A full disk: files may not grow beyond 100 bytes, and going beyond is an error, not an
    // end by signal (as in qx).
    const fs::path settings = root_ / "full";
    fs::create_directory(settings);
    FileMachine m(settings);
    EXPECT_TRUE(test::InChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit small{100, 100};
      return ::setrlimit(RLIMIT_FSIZE, &small) == 0 && SaveSettings(m.engine) == DosError::DiskFull;
    }));
    EXPECT_TRUE(fs::is_empty(settings));
  }
}

// The viewer on a guide of two lines kept in the settings directory, for Mark & Save to a
// destination on the real file system.
struct SavingMachine : FileMachine {
  explicit SavingMachine(const fs::path& root) : FileMachine(root) {
    build::GuideBuilder guide;
    guide.Title("Save").Menu("Topics").Item("Text", "text");
    guide.Long("text").Text("first line").Text("second line");
    const std::vector<std::uint8_t> bytes = guide.Build().bytes;
    const fs::path file = root / "save.ng";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::snprintf(engine.helpFile.path.data(), engine.helpFile.path.size(), "%s", file.c_str());
    sim.video.Resize(25, 80);
    ReadGeometry(engine);
    OpenHelpFile(engine, true);
    LoadMenus(engine);
    LayoutMenuBar(engine);
    CreateSwapFile(engine);
    SaveScreen(engine, 1);
    InstallViewerHooks(engine);
    InstallExportHooks(engine);
    StartViewer(engine);
  }
  ~SavingMachine() { DeleteSwapFile(engine); }
  void Keys(KeyCode key) { DispatchKey(engine, key); }

  // Both lines marked from the top, then the dialog: the name typed over the default, Enter, then
  // more.
  void Save(const std::string& name, std::vector<KeyCode> more) {
    std::vector<KeyCode> keys(8, key::Del);
    for (const char c : name)
      keys.push_back(static_cast<KeyCode>(0x1000 | static_cast<std::uint8_t>(c)));
    keys.push_back(key::Enter);
    keys.insert(keys.end(), more.begin(), more.end());
    sim.keyboard.script = std::move(keys);
    sim.keyboard.scriptPosition = 0;
    for (const KeyCode k : {key::Home, key::F8, key::Down, key::Enter})
      DispatchKey(engine, k);
  }
  std::string Status() {
    std::string row;
    for (int c = 4; c < 76; ++c) {
      row.push_back(static_cast<char>(
          sim.video.page[static_cast<std::size_t>((engine.window.windowTop + 6) * 80 + c)] & 0xFF));
    }
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
};

constexpr KeyCode KeyO = 0x184F;
constexpr KeyCode KeyA = 0x1E61;
const std::string SavedText = "first line\nsecond line\n";

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrite writes into what has the name, as the shell's ">" does: a link is followed and its
// file cut in place, a FIFO's reader gets the text, and a device is written to, never removed.
TEST_F(EngineFiles, OverwriteWritesIntoWhatHasTheName) {
  SavingMachine m(root_);
  {
    const fs::path link = root_ / "link.txt";
    fs::create_symlink(Victim(), link);
    fs::create_hard_link(Victim(), root_ / "second-name.txt");
    m.Save(link.string(), {KeyO, key::Enter});
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
    EXPECT_EQ(VictimBytes(), SavedText) << "its file holds the text and nothing of before";
    EXPECT_EQ(Contents(root_ / "second-name.txt"), SavedText) << "the same file, cut in place";
  }
  {
    const fs::path fifo = root_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    m.Keys(ReadKey(m.engine));  // the queued Alt-P ends the mark mode
    m.Save(fifo.string(), {KeyO, key::Enter});
    std::array<char, 256> got{};
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    EXPECT_EQ(std::string(got.data(), n > 0 ? static_cast<std::size_t>(n) : 0), SavedText);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO stays";
  }
  {
    // /dev/full's own node when it cannot be harmed; a node of the test's own where it could.
    fs::path full = "/dev/full";
    if (::geteuid() == 0) {
      full = root_ / "full";
      ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
    }
    m.Keys(ReadKey(m.engine));
    m.Save(full.string(), {KeyO, key::Esc});
    EXPECT_EQ(m.Status(), "Status: Error While Saving Text!") << "the disk is full";
    struct stat info {};
    ASSERT_EQ(::lstat(full.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device stays";
  }
}

TEST_F(EngineFiles, AppendFollowsALinkAndFeedsAFifo) {
  SavingMachine m(root_);
  const fs::path link = root_ / "link.txt";
  fs::create_symlink(Victim(), link);
  m.Save(link.string(), {KeyA, key::Enter});
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(VictimBytes(), "the user's own data" + SavedText);
  const fs::path fifo = root_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  m.Keys(ReadKey(m.engine));
  m.Save(fifo.string(), {KeyA, key::Enter});
  std::array<char, 256> got{};
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  EXPECT_EQ(std::string(got.data(), n > 0 ? static_cast<std::size_t>(n) : 0), SavedText);
}

}  // namespace
}  // namespace qx
