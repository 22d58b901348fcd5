// Every fuzz target, built with clang and libFuzzer, runs for a few seconds
// over its seed corpus without a finding. Skipped, saying so, only where
// clang with libFuzzer is missing (./test.sh installs both from
// tools/packages.txt); the longer runs are fuzz/run.sh's, by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;  // fuzz/run.sh --smoke: no clang with libFuzzer here

TEST(FuzzSmoke, EveryTargetRunsBrieflyWithoutAFinding) {
  const fs::path root = fs::weakly_canonical(fs::path(PARLUNE_TEST_DATA_DIR) / ".." / "..");
  // The fuzz build lives beside this test's own build, so it is kept between runs.
  const fs::path build = fs::read_symlink("/proc/self/exe").parent_path() / "fuzz-smoke";
  TempDir temp;
  const std::string log = temp.file("fuzz.log");
  const std::string command = "PARLUNE_FUZZ_BUILD='" + build.string() + "' '" +
                              (root / "fuzz" / "run.sh").string() + "' --smoke 3 >'" + log +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << ReadWholeFile(log);
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << ReadWholeFile(log);
  const std::string output = ReadWholeFile(log);
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  const std::size_t table = output.find("target ");  // the summary, after the build's output
  std::printf("%s", output.substr(table == std::string::npos ? 0 : table).c_str());
}

}  // namespace
}  // namespace parlune::test
