// Files written unnamed and named when complete, by both ways the real
// platform has: an unnamed temporary file linked under its name, and a
// hidden temporary name renamed. Until a file is closed nothing stands at
// its path; dropped, it leaves nothing; a name taken meanwhile is found at
// the close, and the file can take another.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

struct Way {
  const char* name;
  UnnamedFiles unnamed;
};

class UnnamedFilesTest : public testing::TestWithParam<Way> {
 protected:
  std::unique_ptr<OutputFile> createNew(const std::string& name) {
    bool taken = false;
    int error = 0;
    auto file = platform->createNewFile(dir.file(name), taken, error);
    EXPECT_TRUE(file) << name << ": " << error;
    EXPECT_FALSE(taken);
    return file;
  }

  // What stands in the directory while a file is written: nothing for an
  // unnamed file, one hidden name for the other way.
  void expectOnlyTheTemporaryName(const std::vector<std::string>& others = {}) {
    std::vector<std::string> entries = Entries(dir.path());
    std::vector<std::string> hidden;
    for (const std::string& name : entries)
      if (std::find(others.begin(), others.end(), name) == others.end()) hidden.push_back(name);
    if (GetParam().unnamed == UnnamedFiles::HiddenName) {
      ASSERT_EQ(hidden.size(), 1u);
      EXPECT_EQ(hidden[0].front(), '.');
    } else {
      EXPECT_TRUE(hidden.empty()) << hidden.front();
    }
  }

  std::unique_ptr<Platform> platform = MakeSystemPlatform(GetParam().unnamed);
  TempDir dir;
};

TEST_P(UnnamedFilesTest, ANewFileStandsAtItsPathOnlyOnceClosed) {
  auto file = createNew("a.txt");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->write("whole content"), 0);
  EXPECT_FALSE(file->named());
  expectOnlyTheTemporaryName();
  ASSERT_EQ(file->close(), 0);
  EXPECT_TRUE(file->named());
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(ReadWholeFile(dir.file("a.txt")), "whole content");
  EXPECT_EQ(file->retarget(dir.file("b.txt")), EINVAL);
}

TEST_P(UnnamedFilesTest, AFileDroppedUnclosedLeavesNothing) {
  auto file = createNew("a.txt");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->write("half"), 0);
  file.reset();
  int error = 0;
  auto replacing = platform->createFile(dir.file("b.txt"), error);
  ASSERT_TRUE(replacing);
  ASSERT_EQ(replacing->write("half"), 0);
  replacing.reset();
  EXPECT_TRUE(Entries(dir.path()).empty());
}

// Times and the attribute set through the descriptor go with the file
// when it gets its name.
TEST_P(UnnamedFilesTest, TimesAndAttributeAreTheNamedFiles) {
  auto file = createNew("dated.txt");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->write("x"), 0);
  const FileTime when{826021230, 0};
  ASSERT_EQ(file->setTimes(when, when), 0);
  ASSERT_EQ(file->setReadOnly(true), 0);
  ASSERT_EQ(file->close(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("dated.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, when.seconds);
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

// Another program takes the name between the test that found it free and
// the close: the close says so, nothing of the other file changes, and the
// file, still unnamed, takes another name.
TEST_P(UnnamedFilesTest, ANameTakenMeanwhileIsFoundAtTheClose) {
  auto file = createNew("a.txt");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->write("mine"), 0);
  dir.write("a.txt", "theirs");
  EXPECT_EQ(file->close(), EEXIST);
  EXPECT_FALSE(file->named());
  EXPECT_EQ(ReadWholeFile(dir.file("a.txt")), "theirs");
  ASSERT_EQ(file->retarget(dir.file("a1.txt")), 0);
  ASSERT_EQ(file->close(), 0);
  EXPECT_EQ(ReadWholeFile(dir.file("a1.txt")), "mine");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.txt", "a1.txt"}));
}

// A replacing file leaves the old one readable until it is complete.
TEST_P(UnnamedFilesTest, AReplacedFileStaysWholeUntilTheNewOneIs) {
  dir.write("page.htm", "old page");
  int error = 0;
  auto file = platform->createFile(dir.file("page.htm"), error);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->write("new page"), 0);
  EXPECT_EQ(ReadWholeFile(dir.file("page.htm")), "old page");
  expectOnlyTheTemporaryName({"page.htm"});
  ASSERT_EQ(file->close(), 0);
  EXPECT_EQ(ReadWholeFile(dir.file("page.htm")), "new page");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"page.htm"});
}

// What may not be replaced is refused when the file is made, and again when
// it was planted while the file was written.
TEST_P(UnnamedFilesTest, OnlyARegularFileIsReplaced) {
  const std::string target = dir.write("target.txt", "keep me");
  ASSERT_EQ(::symlink(target.c_str(), dir.file("link").c_str()), 0);
  int error = 0;
  EXPECT_FALSE(platform->createFile(dir.file("link"), error));
  EXPECT_EQ(error, ELOOP);
  auto file = platform->createFile(dir.file("late"), error);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->write("x"), 0);
  ASSERT_EQ(::symlink(target.c_str(), dir.file("late").c_str()), 0);
  EXPECT_EQ(file->close(), ELOOP);
  EXPECT_EQ(ReadWholeFile(target), "keep me");
}

// A copy replaces its target only once it is whole.
TEST_P(UnnamedFilesTest, ACopyIsNamedWhenComplete) {
  const std::string source = dir.write("source.bin", std::string(3 << 20, 's'));
  dir.write("copy.bin", "old");
  ASSERT_EQ(platform->copyFile(source, dir.file("copy.bin")), 0);
  EXPECT_EQ(ReadWholeFile(dir.file("copy.bin")), std::string(3 << 20, 's'));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"copy.bin", "source.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, UnnamedFilesTest,
                         testing::Values(Way{"UnnamedTemporaryFile", UnnamedFiles::Best},
                                         Way{"HiddenTemporaryName", UnnamedFiles::HiddenName}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace parlune::test
