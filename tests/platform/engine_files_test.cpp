// The engine's own files on a real Linux file system: never written through a link planted
// under their names, never truncated while another copy holds them, and what is not a plain
// file is never read as a help file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine.h"
#include "library/help_library.h"
#include "options/settings_file.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/posix_platform.h"
#include "platform/sim/sim_platform.h"
#include "screen/text_screen.h"
#include "viewer/swap_file.h"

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
  for (const char* name : {"QX.SCR", "QXINI.TMP", "QX.HF"}) {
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
    EXPECT_EQ(VictimBytes(), "the user's own data") << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings / "QX.INI"))) << name;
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

}  // namespace
}  // namespace qx
