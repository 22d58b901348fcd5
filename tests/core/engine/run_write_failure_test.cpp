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

// Every expected status line and summary ends with this time text, so whole lines can be compared
// exactly.
const std::string kNow = kFixedNow;
// One such status line is expected for each failed write that shows a box; the three failed
// retries below leave three of them.
const std::string kOutputError = "Output error encountered before finishing extraction on " + kNow;
// The box text recorded for ENOSPC, the same whether Create, Write or Close failed, and also on a
// real full tmpfs.
const std::string kDiskFullBox =
    "retry:  61: Error writing file(s) to their destination.\r\n\r\nDisk full.\r\n\r\n"
    "Correct the problem and click OK to continue, or Cancel to quit";

// With no From: header the sender becomes "Unidentified Sender", so each file is named
// "<Subject>(Unidentified Sender).txt". The separator's "Tue Mar  5 10:20:30 1996" becomes the
// written line "Date: Mar  5, 1996 (Tue, 10:20:30)".
std::string Message(const std::string& subject, const std::string& body) {
  return CrLf(
      {"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: " + subject, "Status: RO", "", body});
}

// Names are sorted so the comparisons do not depend on the order in which the directory is listed;
// only file names are kept, not paths.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// name becomes the test-name suffix; op is the platform operation made to fail.
struct FailurePoint {
  const char* name;
  Op op;
};

class RunWriteFailure : public testing::TestWithParam<FailurePoint> {};

TEST_P(RunWriteFailure, OkWritesTheFileWholeAndTheRunGoesOn) {
  RunFixture f;
  f.options.set(Option::setFileDates, "0");
  f.options.set(Option::readOnlyFiles, "0");
  f.addMailbox("a.mbx", Message("One", "first body") + Message("Two", "second body"));
  // The second call of the chosen operation fails with ENOSPC, so the first message's file is
  // written before the failure.
  f.platform.failOn(GetParam().op, ENOSPC, 2);
  f.observer.answers = {true};
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(f.observer.boxes, Lines{kDiskFullBox});
  // Four lines: the extracting line, the one output error line, the mailbox summary and the
  // finished line; the summary still counts both messages.
  ASSERT_EQ(f.observer.status.size(), 4u);
  EXPECT_EQ(f.observer.status[1], kOutputError);
  EXPECT_EQ(f.observer.status[2], " 2 messages extracted from a.mbx at " + kNow);
  // After OK the failing message's file must hold its whole text, not a partial one.
  std::string two = ReadWholeFile(f.destDir + "/Two(Unidentified Sender).txt");
  EXPECT_EQ(two, CrLf({"Date: Mar  5, 1996 (Tue, 10:20:30)", "Subject: Two",
                       "______________________________________", "", "", "second body"}));
}

TEST_P(RunWriteFailure, CancelEndsTheRunAndRemovesTheIncompleteFile) {
  RunFixture f;
  f.addMailbox("a.mbx", Message("One", "first body") + Message("Two", "second body"));
  f.addMailbox("b.mbx", Message("Three", "third body"));
  // EIO on the second call, answered Cancel: the run must stop before b.mbx.
  f.platform.failOn(GetParam().op, EIO, 2);
  f.observer.answers = {false};
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  EXPECT_EQ(f.observer.status,
            (Lines{"Extracting messages from '" + f.sourceDir + "/a.mbx' on " + kNow, kOutputError,
                   "Finished Extraction, processed 2 mailbox(es) on " + kNow}));
  // Only the first message's file stays; the second message's incomplete file is removed.
  EXPECT_EQ(FilesIn(f.destDir), Lines{"One(Unidentified Sender).txt"});
  // b.mbx was never opened for reading, although the finished line above still counts 2 mailboxes.
  EXPECT_EQ(f.platform.calls(Op::OpenRead), 1);
  EXPECT_EQ(f.observer.argsOf("clearMailboxSelection").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, RunWriteFailure,
                         testing::Values(FailurePoint{"Create", Op::Create},
                                         FailurePoint{"Write", Op::Write},
                                         FailurePoint{"Close", Op::Close}),
                         [](const auto& p) { return std::string(p.param.name); });

// The write fails three times from the first call on, as the three boxes show; OK, OK, then
// Cancel. Each failure adds its own box and status line, and the single message's file is not left
// behind.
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

// Another program creates a file under the name chosen for a message after
// the name was found free, while the message's file is still unnamed.
class RacingPlatform : public FixedClockPlatform {
 public:
  // raced_ is the exact path whose creation triggers the competing file.
  explicit RacingPlatform(std::string raced) : raced_(std::move(raced)) {}
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override {
    // The competing file is written only after the base platform created the new file, so the name
    // was free when checked and is taken before the new file gets it.
    auto file = FixedClockPlatform::createNewFile(path, taken, error);
    if (file && path == raced_) WriteWholeFile(path, "theirs");
    return file;
  }

 private:
  std::string raced_;
};

class NameTakenMeanwhile : public testing::TestWithParam<RunThreads> {};

// The file takes the next free number when it is given its name, with the
// status line of a taken name; the other file stays as it is, and the
// next message of that name goes on from there.
TEST_P(NameTakenMeanwhile, TheFileTakesTheNextFreeName) {
  // Two messages share the subject "One", so the raced name is wanted twice.
  RunFixture f;
  f.options.set(Option::setFileDates, "0");
  f.options.set(Option::readOnlyFiles, "0");
  f.addMailbox("a.mbx", Message("One", "first") + Message("One", "second") + Message("Two", "x"));
  const std::string one = f.destDir + "/One(Unidentified Sender)";
  // This platform replaces the fixture's, so RunExtraction is called directly with it and the
  // thread count under test.
  RacingPlatform platform(one + ".txt");
  EXPECT_EQ(RunExtraction(f.inputs, f.options, f.observer, platform, GetParam()),
            RunResult::Completed);
  // The other program's file is left untouched; the first message moves to "1", and the second
  // message, finding the name taken too, continues with "2".
  EXPECT_EQ(ReadWholeFile(one + ".txt"), "theirs");
  EXPECT_NE(ReadWholeFile(one + "1.txt").find("first"), std::string::npos);
  EXPECT_NE(ReadWholeFile(one + "2.txt").find("second"), std::string::npos);
  // Expected twice: once for the raced name at naming time, once for the second "One" message.
  const std::string exists = "File '" + one + ".txt' already exists, creating a unique name ...";
  EXPECT_EQ(f.observer.status,
            (Lines{"Extracting messages from '" + f.sourceDir + "/a.mbx' on " + kNow, exists,
                   exists, " 3 messages extracted from a.mbx at " + kNow,
                   "Finished Extraction, processed 1 mailbox(es) on " + kNow}));
}

INSTANTIATE_TEST_SUITE_P(RunWriteFailure, NameTakenMeanwhile,
                         testing::Values(RunThreads::One, RunThreads::Two),
                         [](const auto& p) {
                           // Gives the two instances readable names.
                           return p.param == RunThreads::One ? "OneThread" : "TwoThreads";
                         });

// A real file system that fills up: a small tmpfs mounted over the destination.
class TmpfsDestination {
 public:
  // mount needs privileges; on failure mounted_ stays false and errno is left for the skip
  // message. The tmpfs holds 64 KiB and 64 inodes.
  explicit TmpfsDestination(const std::string& dir) : dir_(dir) {
    mounted_ = mount("parlune-test", dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=64") == 0;
  }
  ~TmpfsDestination() {
    // MNT_DETACH unmounts lazily, so the tmpfs is removed even if a file on it is still open.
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
  f.options.set(Option::setFileDates, "0");
  f.options.set(Option::readOnlyFiles, "0");
  // Six bodies of 20000 bytes are about 120000 bytes, well over the 64 KiB tmpfs, so the disk
  // fills after a few files.
  std::string body(20000, 'x');
  std::string box;
  for (int i = 0; i < 6; ++i) box += Message("M" + std::to_string(i), body);
  f.addMailbox("a.mbx", box);
  // The retry meets the same full disk and fails again, hence two boxes and two output error
  // lines.
  f.observer.answers = {true, false};  // retry once while still full, then give up
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  ASSERT_EQ(f.observer.boxes.size(), 2u);
  EXPECT_EQ(f.observer.boxes[0], kDiskFullBox);
  EXPECT_EQ(std::count(f.observer.status.begin(), f.observer.status.end(), kOutputError), 2);
  // Every file left is a whole message file; the one that did not fit is gone.
  std::string expected = CrLf({"Date: Mar  5, 1996 (Tue, 10:20:30)", "Subject: M0",
                               "______________________________________", "", "", body});
  // At least one file must fit and fewer than six may remain; any file left must be whole, since
  // the incomplete one is removed.
  auto files = FilesIn(f.destDir);
  ASSERT_FALSE(files.empty());
  EXPECT_LT(files.size(), 6u);
  for (const auto& name : files) {
    std::string content = ReadWholeFile(f.destDir + "/" + name);
    EXPECT_EQ(content.size(), expected.size()) << name;
    EXPECT_EQ(content.substr(0, 6), "Date: ") << name;
  }
}

// Decoded parts that fill the disk: ended there, the run leaves the message
// file saying which parts are missing, and the mailbox's summary lines.
TEST(RunFullDisk, PartsThatDoNotFitAreListedAsMissing) {
  RunFixture f;
  TmpfsDestination tmpfs(f.destDir);
  if (!tmpfs.mounted())
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << strerror(errno);
  // With MIME decoding on, each attachment is saved as its own file in a ".files" folder beside
  // the message file.
  f.options.set(Option::decodeMime, "1");
  std::vector<std::string> lines = {"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Big",
                                    "MIME-Version: 1.0",
                                    "Content-Type: multipart/mixed; boundary=\"b\"",
                                    "",
                                    "--b",
                                    "Content-Type: text/plain",
                                    "",
                                    "Body."};
  for (const char* name : {"small.bin", "large.bin"}) {
    lines.insert(lines.end(), {"--b", "Content-Type: application/octet-stream",
                               std::string("Content-Disposition: attachment; filename=") + name,
                               "Content-Transfer-Encoding: base64", ""});
    // Each base64 row of 76 characters decodes to 57 bytes: 20 rows give 1140 bytes, which fit;
    // 2000 rows give 114000 bytes, more than the 64 KiB tmpfs, matching the "114000 bytes"
    // expected below.
    const int rows = std::string(name) == "small.bin" ? 20 : 2000;  // 1 KB, 100 KB
    for (int i = 0; i < rows; ++i) lines.push_back(std::string(76, 'A'));
  }
  lines.insert(lines.end(), {"--b--", ""});
  f.addMailbox("a.mbx", CrLf(lines));
  // One Cancel answer: the run stops at the first part that does not fit.
  f.observer.answers = {false};
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  ASSERT_EQ(f.observer.boxes.size(), 1u);
  const std::string folder = f.destDir + "/Big(Unidentified Sender).files";
  // The box names the full path of the part that failed.
  EXPECT_NE(f.observer.boxes[0].find(folder + "/large.bin"), std::string::npos);
  EXPECT_EQ(FilesIn(folder), Lines{"small.bin"});
  const std::string text = ReadWholeFile(f.destDir + "/Big(Unidentified Sender).txt");
  // The message text records the part that was not saved, with its type, decoded size and the
  // error.
  EXPECT_NE(text.find("/large.bin (application/octet-stream, 114000 bytes) not saved: 61: Disk "
                      "full.\r\n"),
            std::string::npos)
      << text;
  // Counting from the end: the message summary, then the parts summary with its one failure, then
  // the last status line.
  EXPECT_EQ(f.observer.status.end()[-3], " 1 messages extracted from a.mbx at " + kNow);
  EXPECT_EQ(f.observer.status.end()[-2], " 1 message parts saved for a.mbx ( 1 failed)");
}

}  // namespace
}  // namespace parlune::test
