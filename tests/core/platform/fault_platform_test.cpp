// The fault-injecting test platform fails exactly the calls it is told to,
// including the reads, writes and closes of the files it hands out.
#include "support/fault_platform.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/platform/line_reader.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

using Op = FaultPlatform::Op;

struct CountCase {
  const char* name;
  int nth;
  int times;
  const char* pattern;  // one mark per call: 'x' injected failure, '.' passed on
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class FaultCountingTest : public testing::TestWithParam<CountCase> {};

TEST_P(FaultCountingTest, FailsTheChosenCalls) {
  const CountCase& c = GetParam();
  TempDir dir;
  FaultPlatform platform;
  platform.failOn(Op::Remove, EBUSY, c.nth, c.times);
  std::string pattern;
  for (int i = 0; i < 6; ++i)  // the file is missing, so a passed-on call gives ENOENT
    pattern += platform.removeFile(dir.file("missing")) == EBUSY ? 'x' : '.';
  EXPECT_EQ(pattern, c.pattern);
  EXPECT_EQ(platform.calls(Op::Remove), 6);
  EXPECT_EQ(platform.calls(Op::Copy), 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, FaultCountingTest,
                         testing::Values(CountCase{"FirstOnce", 1, 1, "x....."},
                                         CountCase{"ThirdOnce", 3, 1, "..x..."},
                                         CountCase{"SecondTwice", 2, 2, ".xx..."},
                                         CountCase{"FromFourthOn", 4, -1, "...xxx"}),
                         [](const testing::TestParamInfo<CountCase>& testCase) {
                           return testCase.param.name;
                         });

TEST(FaultPlatform, FailsWritesAndClosesOfTheFilesItCreates) {
  TempDir dir;
  FaultPlatform platform;
  platform.failOn(Op::Write, ENOSPC, 2);
  platform.failOn(Op::Close, EIO);
  int error = 0;
  auto file = platform.createFile(dir.file("out"), error);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->write("a"), 0);
  EXPECT_EQ(file->write("b"), ENOSPC);
  EXPECT_EQ(file->write("c"), 0);
  EXPECT_EQ(file->close(), EIO);
  EXPECT_EQ(ReadWholeFile(dir.file("out")), "ac");
  EXPECT_EQ(platform.calls(Op::Write), 3);
}

TEST(FaultPlatform, FailsAReadInTheMiddleOfAFile) {
  TempDir dir;
  FaultPlatform platform;
  platform.failOn(Op::Read, EIO, 3);
  int error = 0;
  auto file = platform.openForReading(dir.write("box", "one\r\ntwo\r\nthree\r\n"), error);
  ASSERT_TRUE(file);
  LineReader reader(std::move(file), 4);  // two good reads: "one\r", "\ntwo"
  std::string_view line;
  ASSERT_TRUE(reader.nextLine(line));
  EXPECT_EQ(line, "one");
  EXPECT_FALSE(reader.nextLine(line));
  EXPECT_EQ(reader.error(), EIO);
}

}  // namespace
}  // namespace parlune::test
