// Write failures seen from the whole run: the box, the status line every
// time, OK going on with the file written whole, Cancel ending the run with
// no incomplete file left behind; and once on a real full disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/engine/run.h"
#include "support/case_names.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

using ::parlune::test::PrintTo;

using Op = FaultPlatform::Op;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string kNow = kFixedNow;
const std::string kOutputError = "Output error encountered before finishing extraction on " + kNow;
const std::string kDiskFullBox =
    "retry:  61: Error writing file(s) to their destination.\r\n\r\nDisk full.\r\n\r\n"
    "Correct the problem and click OK to continue, or Cancel to quit";

std::string Message(const std::string& subject, const std::string& body) {
  return CrLf(
      {"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: " + subject, "Status: RO", "", body});
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct FailurePoint {
  const char* name;
  Op op;
};

class RunWriteFailure : public testing::TestWithParam<FailurePoint> {};

TEST_P(RunWriteFailure, OkWritesTheFileWholeAndTheRunGoesOn) {
  RunFixture f;
  f.options.set(Option::chanfiledate, "0");
  f.options.set(Option::readonly, "0");
  f.addMailbox("a.mbx", Message("One", "first body") + Message("Two", "second body"));
  f.platform.failOn(GetParam().op, ENOSPC, 2);
  f.observer.answers = {true};
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(f.observer.boxes, Lines{kDiskFullBox});
  ASSERT_EQ(f.observer.status.size(), 4u);
  EXPECT_EQ(f.observer.status[1], kOutputError);
  EXPECT_EQ(f.observer.status[2], " 2 messages extracted from a.mbx at " + kNow);
  std::string two = ReadWholeFile(f.destDir + "/Two(Unidentified Sender).txt");
  EXPECT_EQ(two, CrLf({"Date: Mar  5, 1996 (Tue, 10:20:30)", "Subject: Two",
                       "______________________________________", "", "", "second body"}));
}

TEST_P(RunWriteFailure, CancelEndsTheRunAndRemovesTheIncompleteFile) {
  RunFixture f;
  f.addMailbox("a.mbx", Message("One", "first body") + Message("Two", "second body"));
  f.addMailbox("b.mbx", Message("Three", "third body"));
  f.platform.failOn(GetParam().op, EIO, 2);
  f.observer.answers = {false};
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  EXPECT_EQ(f.observer.status,
            (Lines{"Extracting messages from '" + f.sourceDir + "/a.mbx' on " + kNow, kOutputError,
                   "Finished Extraction, processed 2 mailbox(es) on " + kNow}));
  EXPECT_EQ(FilesIn(f.destDir), Lines{"One(Unidentified Sender).txt"});
  EXPECT_EQ(f.platform.calls(Op::OpenRead), 1);
  EXPECT_EQ(f.observer.argsOf("clearMailboxSelection").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, RunWriteFailure,
                         testing::Values(FailurePoint{"Create", Op::Create},
                                         FailurePoint{"Write", Op::Write},
                                         FailurePoint{"Close", Op::Close}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(RunWriteFailure, EveryFailedRetryAddsItsBoxAndLine) {
  RunFixture f;
  f.addMailbox("a.mbx", Message("One", "body"));
  f.platform.failOn(Op::Write, ENOSPC, 1, 3);
  f.observer.answers = {true, true, false};
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  EXPECT_EQ(f.observer.boxes, (Lines{kDiskFullBox, kDiskFullBox, kDiskFullBox}));
  EXPECT_EQ(std::count(f.observer.status.begin(), f.observer.status.end(), kOutputError), 3);
  EXPECT_EQ(f.observer.status.back(), "Finished Extraction, processed 1 mailbox(es) on " + kNow);
  EXPECT_TRUE(FilesIn(f.destDir).empty());
}

// A real file system that fills up: a small tmpfs mounted over the destination.
class TmpfsDestination {
 public:
  explicit TmpfsDestination(const std::string& dir) : dir_(dir) {
    mounted_ = mount("parlune-test", dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=64") == 0;
  }
  ~TmpfsDestination() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

TEST(RunFullDisk, RealFullDiskAsksAndCancelLeavesOnlyWholeFiles) {
  RunFixture f;
  TmpfsDestination tmpfs(f.destDir);
  if (!tmpfs.mounted())
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << strerror(errno);
  f.options.set(Option::chanfiledate, "0");
  f.options.set(Option::readonly, "0");
  std::string body(20000, 'x');
  std::string box;
  for (int i = 0; i < 6; ++i) box += Message("M" + std::to_string(i), body);
  f.addMailbox("a.mbx", box);
  f.observer.answers = {true, false};  // retry once while still full, then give up
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  ASSERT_EQ(f.observer.boxes.size(), 2u);
  EXPECT_EQ(f.observer.boxes[0], kDiskFullBox);
  EXPECT_EQ(std::count(f.observer.status.begin(), f.observer.status.end(), kOutputError), 2);
  // Every file left is a whole message file; the one that did not fit is gone.
  std::string expected = CrLf({"Date: Mar  5, 1996 (Tue, 10:20:30)", "Subject: M0",
                               "______________________________________", "", "", body});
  auto files = FilesIn(f.destDir);
  ASSERT_FALSE(files.empty());
  EXPECT_LT(files.size(), 6u);
  for (const auto& name : files) {
    std::string content = ReadWholeFile(f.destDir + "/" + name);
    EXPECT_EQ(content.size(), expected.size()) << name;
    EXPECT_EQ(content.substr(0, 6), "Date: ") << name;
  }
}

}  // namespace
}  // namespace parlune::test
