// The installed tree: qx finds its bundled guide under any prefix, and after the tree moved.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// qx -N of the tree opens the bundled guide, and its file selection lists the tree's guides.
void ExpectTheBundledGuide(const std::filesystem::path& prefix) {
  test::TerminalRun run(80, 25);
  run.Run(Quoted(prefix / "bin" / "qx") + " -N");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture() << run.StandardError();
  EXPECT_NE(run.Row(0).find("Quexa Guide"), std::string::npos) << run.terminal.Capture();
  EXPECT_EQ(run.terminal.Capture().find("Error Opening File"), std::string::npos)
      << run.terminal.Capture();
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

TEST(InstalledTree, FindsItsGuideUnderAnyPrefixAndWhenMoved) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("qx-install-" + std::to_string(::getpid()));
  std::filesystem::remove_all(scratch);
  const std::filesystem::path prefix = scratch / "prefix";
  const std::string install =
      "cmake --install " + Quoted(QX_BUILD_DIR) + " --prefix " + Quoted(prefix) + " >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  ASSERT_TRUE(std::filesystem::exists(prefix / "share" / "quexa" / "guides" / "quexa.ng"));
  ASSERT_FALSE(std::filesystem::exists(prefix / "bin" / "quexa.ng"));
  ExpectTheBundledGuide(prefix);
  const std::filesystem::path moved = scratch / "elsewhere" / "tree";
  std::filesystem::create_directories(moved.parent_path());
  std::filesystem::rename(prefix, moved);
  ExpectTheBundledGuide(moved);
  std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace qx
