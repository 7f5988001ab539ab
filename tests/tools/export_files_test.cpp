// The real qx --export on real files: what it refuses, what it leaves alone, and the Markdown
// tree of each real guide.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/site_links.h"
#include "tests/support/unprivileged.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so comparing the result with expected text fails
// without a separate check.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// The status stays -1 unless the command ended by exiting, so it cannot be mistaken for an exit
// code.
struct ExportRun {
  int status = -1;
  std::string error;
};

// The run's standard error goes to a file in logs.
ExportRun Export(const fs::path& logs, const std::string& format, const std::string& guide,
                 const std::string& directory) {
  // Each run overwrites the same file, so the text must be read before the next one starts.
  // Whoever runs the command needs the right to write in logs.
  const fs::path errors = logs / "stderr.txt";
  const std::string command = std::string(QX_BINARY) + " --export " + format + " " + Quoted(guide) +
                              " " + Quoted(directory) + " > /dev/null 2> " +
                              Quoted(errors.string());
  const int status = std::system(command.c_str());
  // std::system returns a wait status and not the exit code: on Linux an exit with 2 arrives as
  // 0x200, and WEXITSTATUS gets the 2 back.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errors)};
}

class ExportFiles : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qx-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    // Open to others, for the run without root's rights.
    fs::permissions(scratch_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code ignored;
    // Entries of a directory without write permission cannot be removed, so the permission is
    // restored first. Tests that never made this directory only raise the ignored error.
    fs::permissions(scratch_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(scratch_, ignored);
  }
  fs::path scratch_;
  const std::string guide_ = std::string(QX_REAL_GUIDES) + "/sbguide.ng";
};

TEST_F(ExportFiles, ErrorsAreNamedWithStatusTwo) {
  // At 500 bytes this is longer than the 378-byte help file header, so it is the content that is
  // refused and not the length.
  std::ofstream(scratch_ / "text.ng") << std::string(500, 'x');
  std::ofstream(scratch_ / "a-file") << "x";
  struct Case {
    const char* name;
    std::string format;
    std::string guide;
    std::string directory;
    std::string message;
  };
  const std::string site = (scratch_ / "site").string();
  // Each message is only the start of what is expected, so an entry may stop before a path or the
  // system's reason. In the case with two levels the parent directory is missing as well, and the
  // export makes no more than the last level.
  const Case cases[] = {
      {"no guide", "html", (scratch_ / "none.ng").string(), site,
       "qx: " + (scratch_ / "none.ng").string() + " cannot be opened"},
      {"not a guide", "html", (scratch_ / "text.ng").string(), site,
       "qx: " + (scratch_ / "text.ng").string() + " is not a help file"},
      {"two levels", "md", guide_, (scratch_ / "no" / "site").string(),
       "qx: cannot make the directory "},
      {"a file", "html", guide_, (scratch_ / "a-file").string(), "qx: not a directory: "},
      {"format", "pdf", guide_, site, "qx: --export takes html or md, not pdf"},
  };
  for (const Case& c : cases) {
    const ExportRun run = Export(scratch_, c.format, c.guide, c.directory);
    EXPECT_EQ(run.status, 2) << c.name;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.error.rfind(c.message, 0), 0U) << c.name << ": " << run.error;
    // No refused run may leave the directory behind, even when its path was valid and only the
    // guide or the format was wrong.
    EXPECT_FALSE(fs::exists(scratch_ / "site")) << c.name;
  }
}

TEST_F(ExportFiles, ADirectoryItCannotWriteIsAnError) {
  const fs::path locked = scratch_ / "locked";
  // The run without root's rights has to write its stderr.txt somewhere, and the scratch directory
  // gives others no write permission. A separate directory open to everyone takes it.
  const fs::path logs = scratch_ / "logs";
  fs::create_directory(locked);
  fs::create_directory(logs);
  fs::permissions(logs, fs::perms::all);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  // Root is not held back by permission bits and would write into the directory anyway, so the
  // export has to run without those rights. The callback returns its findings as one bool.
  EXPECT_TRUE(test::Unprivileged([&] {
    const ExportRun run = Export(logs, "html", guide_, locked.string());
    return run.status == 2 && run.error.rfind("qx: cannot write ", 0) == 0;
  }));
  // Neither a page nor a temporary file was left behind.
  EXPECT_TRUE(fs::is_empty(locked));
}

// A name of ours that is a link is replaced by the page; where it led is left alone.
TEST_F(ExportFiles, ALinkUnderAPageNameIsReplacedNotFollowed) {
  const fs::path site = scratch_ / "site";
  fs::create_directory(site);
  std::ofstream(scratch_ / "victim") << "keep";
  // One link sits under a finished page's name and the other under a temporary name. Writing
  // through either would change the victim file, whose text is compared after the run.
  fs::create_symlink(scratch_ / "victim", site / "index.html");
  fs::create_symlink(scratch_ / "victim", site / "style.css.part");
  std::ofstream(site / "notes.txt") << "mine";
  const ExportRun run = Export(scratch_, "html", guide_, site.string());
  ASSERT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(ReadText(scratch_ / "victim"), "keep");
  // symlink_status looks at the name itself. Following the link would report the victim, a regular
  // file, and pass even if nothing had been replaced.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(site / "index.html")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(site / "style.css.part")));
  EXPECT_EQ(ReadText(site / "notes.txt"), "mine");
}

// The lines of a Markdown page that no fence of backticks encloses.
std::vector<std::string> OutsideCodeBlocks(const std::string& page) {
  std::vector<std::string> lines;
  std::size_t fence = 0;  // the open fence's length; 0: none
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) {
    // Only a line made of three or more backticks and nothing else opens or closes a block.
    const bool fenceLine = line.size() >= 3 && line.find_first_not_of('`') == std::string::npos;
    if (fenceLine && fence == 0) {
      fence = line.size();
    } else if (fenceLine && line.size() >= fence) {
      // A fence closes only on a run at least as long as the one that opened it. Inside a fence of
      // five, a line of four backticks is still entry text and is dropped with the rest.
      fence = 0;
    } else if (fence == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

// Needs no shared state; the parameter is the guide's file name.
class MarkdownTree : public testing::TestWithParam<const char*> {};

// Every link of every page of the Markdown tree names a page that was written.
TEST_P(MarkdownTree, EveryLinkNamesAPageOfTheTree) {
  char pattern[] = "/tmp/qx-export-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path scratch = pattern;
  const fs::path tree = scratch / "tree";
  const ExportRun run =
      Export(scratch, "md", std::string(QX_REAL_GUIDES) + "/" + GetParam(), tree.string());
  ASSERT_EQ(run.status, 0) << run.error;
  std::size_t links = 0;
  for (const auto& file : fs::directory_iterator(tree)) {
    // Outside the code blocks guide text has "]" and "(" escaped, so only a link of the
    // export's own holds "](".
    for (const std::string& line : OutsideCodeBlocks(ReadText(file.path()))) {
      // Pages are searched line by line, so a link counts only if it stands whole on one line.
      for (const std::string& target : test::Between(line, "](", ")")) {
        ++links;
        EXPECT_TRUE(test::IsPageName(target, ".md") || target == "index.md") << target;
        EXPECT_TRUE(fs::is_regular_file(tree / target)) << file.path() << " links to " << target;
      }
    }
  }
  // Without a minimum, a tree with no links at all would pass the loops above.
  EXPECT_GT(links, 2U);
  fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(RealGuides, MarkdownTree,
                         testing::Values("areacode.ng", "cl5ie101.ng", "dos-dk.ng", "perl.ng",
                                         "sbguide.ng"),
                         [](const testing::TestParamInfo<const char*>& guide) {
                           // Cuts the file name at its first dot or hyphen, because a test name
                           // may not contain either; sbguide.ng becomes sbguide.
                           std::string name = guide.param;
                           return name.substr(0, name.find_first_of(".-"));
                         });

}  // namespace
}  // namespace qx
