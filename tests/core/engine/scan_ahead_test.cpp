// A run that names and finishes each message file on a second thread while
// it scans the next message must be the run made in turn on one thread: the
// same calls to the shell in the same order (status lines, progress notes of
// skipped messages, boxes), the same files with the same bytes, times and
// modes, and after a write failure answered Cancel or after Cancel no file
// of a later message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "core/engine/run.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

using Op = FaultPlatform::Op;
namespace fs = std::filesystem;

std::string Message(const std::string& subject, const std::string& date) {
  return CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "From: Ann Example <ann@example.org>",
               "Subject: " + subject, "Date: " + date, "", "Body of " + subject, ""});
}

// Five messages: one outside the date range (its scan shows a note), and
// two of one name (the second gets an "already exists" line).
std::string Mailbox() {
  const std::string date = "Tue, 5 Mar 1996 10:20:30 +0000";
  return Message("One", date) + Message("Late", "Mon, 5 Mar 2007 10:20:30 +0000") +
         Message("Same", date) + Message("Same", date) +
         Message("Five", "Wed, 6 Mar 1996 08:00:00 +0000");
}

struct Scenario {
  const char* name;
  std::function<void(RunFixture&)> arrange;
};

// What a run left: every call to the shell, with the run's directories
// written as names, and every file with its bytes, time and mode.
struct Outcome {
  RunResult result;
  std::vector<std::string> calls;
  std::set<std::string> files;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), to), at += to.size();
  return text;
}

Outcome RunWith(const Scenario& scenario, RunThreads threads) {
  RunFixture f;
  f.options.set(Option::statusDetail, "Everything");
  f.options.set(Option::allDates, "0");
  f.addMailbox("a.mbx", Mailbox());
  f.addMailbox("b.mbx", Message("Other", "Tue, 5 Mar 1996 10:20:30 +0000"));
  scenario.arrange(f);
  Outcome outcome{f.run(threads), {}, {}};
  for (const std::string& call : f.observer.calls)
    outcome.calls.push_back(Replaced(Replaced(call, f.sourceDir, "<in>"), f.destDir, "<out>"));
  for (const auto& entry : fs::directory_iterator(f.destDir)) {
    struct stat st {};
    stat(entry.path().c_str(), &st);
    outcome.files.insert(entry.path().filename().string() + " " + std::to_string(st.st_mode) + " " +
                         std::to_string(st.st_mtime) + " " + ReadWholeFile(entry.path().string()));
  }
  return outcome;
}

class ScanAheadRun : public testing::TestWithParam<Scenario> {};

TEST_P(ScanAheadRun, IsTheRunMadeInTurn) {
  const Outcome inTurn = RunWith(GetParam(), RunThreads::One);
  const Outcome overlapped = RunWith(GetParam(), RunThreads::Two);
  EXPECT_EQ(overlapped.result, inTurn.result);
  EXPECT_EQ(overlapped.calls, inTurn.calls);
  EXPECT_EQ(overlapped.files, inTurn.files);
}

// Cancel arrives while the `nth` message file is written.
std::function<void(RunFixture&)> CancelAtPump(int nth) {
  return [nth](RunFixture& f) {
    f.observer.onPump = [&f, nth, pumps = 0]() mutable {
      if (++pumps == nth) f.observer.cancel = true;
    };
  };
}

std::function<void(RunFixture&)> Fail(Op op, int error, int nth, std::deque<bool> answers) {
  return [=](RunFixture& f) {
    f.platform.failOn(op, error, nth);
    f.observer.answers = answers;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ScanAheadRun,
    testing::Values(Scenario{"Plain", [](RunFixture&) {}},
                    Scenario{"HtmlThreadedReadOnly",
                             [](RunFixture& f) {
                               f.options.set(Option::htmlOutput, "1");
                               f.options.set(Option::threadReplies, "1");
                               f.options.set(Option::readOnlyFiles, "1");
                             }},
                    Scenario{"WriteFailsThenOk", Fail(Op::Write, ENOSPC, 2, {true})},
                    Scenario{"WriteFailsThenCancel", Fail(Op::Write, EIO, 3, {false})},
                    Scenario{"CloseFailsThenOk", Fail(Op::Close, ENOSPC, 2, {true})},
                    Scenario{"CloseFailsThenCancel", Fail(Op::Close, EIO, 3, {false})},
                    Scenario{"CreateFailsThenOk", Fail(Op::Create, EACCES, 2, {true})},
                    Scenario{"CreateFailsThenCancel", Fail(Op::Create, EACCES, 4, {false})},
                    Scenario{"DatingFails", Fail(Op::SetTimes, EPERM, 1, {})},
                    Scenario{"ReadFails", Fail(Op::Read, EIO, 2, {})},
                    Scenario{"CancelAtFirstFile", CancelAtPump(1)},
                    Scenario{"CancelAtThirdFile", CancelAtPump(3)}),
    [](const auto& p) { return std::string(p.param.name); });

// The comparison above would hold trivially if the second thread never ran.
class ThreadNotingPlatform : public FixedClockPlatform {
 public:
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override {
    std::lock_guard lock(mutex_);
    auto file = FixedClockPlatform::createNewFile(path, taken, error);
    if (file) creators.push_back(std::this_thread::get_id());
    return file;
  }
  std::vector<std::thread::id> creators;  // by file created, in order

 private:
  std::mutex mutex_;
};

// The last message of a mailbox has no next one to scan meanwhile.
TEST(ScanAhead, MessageFilesButTheLastOfAMailboxAreCreatedOnTheSecondThread) {
  RunFixture f;
  f.addMailbox("a.mbx", Mailbox());
  ThreadNotingPlatform platform;
  EXPECT_EQ(RunExtraction(f.inputs, f.options, f.observer, platform), RunResult::Completed);
  const std::thread::id caller = std::this_thread::get_id();
  ASSERT_EQ(platform.creators.size(), 5u);
  for (std::size_t i = 0; i + 1 < platform.creators.size(); ++i) {
    EXPECT_NE(platform.creators[i], caller) << i;
    EXPECT_EQ(platform.creators[i], platform.creators[0]) << i;
  }
  EXPECT_EQ(platform.creators.back(), caller);
}

TEST(ScanAhead, RunsThatCopyAttachmentsKeepToOneThread) {
  RunFixture f;
  f.addMailbox("a.mbx", Mailbox());
  f.inputs.copyAttachments = true;
  ThreadNotingPlatform platform;
  EXPECT_EQ(RunExtraction(f.inputs, f.options, f.observer, platform), RunResult::Completed);
  EXPECT_EQ(platform.creators, std::vector<std::thread::id>(5, std::this_thread::get_id()));
}

}  // namespace
}  // namespace parlune::test
