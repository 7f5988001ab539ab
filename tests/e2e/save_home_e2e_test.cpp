// Mark & Save's destination in the real qx: a leading ~ or ~user is the shell's.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/terminal_run.h"

namespace qx {
namespace {

// Marks the first line of the bundled guide's first entry and saves it to the name.
void SaveTo(test::TerminalRun& run, const std::string& name, const std::string& status) {
  run.Keys({"F8", "Enter"});
  ASSERT_TRUE(run.terminal.WaitFor(" Save Text To ")) << run.terminal.Capture();
  run.Keys({"DC", "DC", "DC"});
  run.terminal.SendKeys({name}, true);
  run.Keys({"Enter"});
  ASSERT_TRUE(run.terminal.WaitFor(status)) << run.terminal.Capture();
  run.Keys({"Escape"});
  ASSERT_TRUE(run.terminal.WaitForGone(" Save Text To ")) << run.terminal.Capture();
}

TEST(SaveInATerminal, TildeIsTheHomeDirectoryOfTheUserOrOfTheUserNamed) {
  test::TerminalRun run(80, 25);
  const std::filesystem::path home = run.Directory() / "home";
  std::filesystem::create_directories(home);
  run.Run(std::string(QX_BINARY) + " -N");
  ASSERT_TRUE(run.terminal.WaitFor("F10 Exit")) << run.terminal.Capture();
  SaveTo(run, "~/saved.txt", "Status: Finished!");
  EXPECT_TRUE(std::filesystem::exists(home / "saved.txt")) << "in $HOME";
  EXPECT_FALSE(std::filesystem::exists(run.Directory() / "~")) << "no directory named ~";

  // ~user is that user's home from the password database (here the user running the test,
  // whose entry need not be $HOME).
  const passwd* me = ::getpwuid(::getuid());
  ASSERT_NE(me, nullptr);
  const std::filesystem::path own = me->pw_dir;
  const std::string name = "qx-save-test-" + std::to_string(::getpid()) + ".txt";
  if (::access(own.c_str(), W_OK) == 0) {
    SaveTo(run, "~" + std::string(me->pw_name) + "/" + name, "Status: Finished!");
    EXPECT_TRUE(std::filesystem::exists(own / name)) << own;
    std::filesystem::remove(own / name);
  }
  // A user who does not exist: the name is taken as written and cannot be written.
  SaveTo(run, "~no-such-user-qx/x.txt", "Status: Error While Saving Text!");
  run.Keys({"F10"});
  EXPECT_TRUE(run.Exited(0)) << run.terminal.Capture();
}

}  // namespace
}  // namespace qx
