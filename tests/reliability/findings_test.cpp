// Regression tests for the faults that fuzzing and the reliability checks
// found, each as a whole run on real files (docs/reliability.md lists them).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <new>

#include "core/engine/run.h"
#include "support/output_checks.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string kNow = kFixedNow;

// A separator line that is the mailbox's last line used to be dropped: it
// became the pending separator of a message that never came.
TEST(Finding, SeparatorAsTheLastLineOpensAMessageOfItsOwn) {
  RunFixture f;
  f.options.setOn(Option::keepEntireHeader, true);
  f.options.set(Option::statusDetail, "Everything");
  f.addMailbox("a.mbx", CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: One", "", "body",
                              "From z@y.x Wed Mar  6 11:00:00 1996"}));
  ASSERT_EQ(f.run(), RunResult::Completed);
  const Lines saved = SavedPaths(f.observer.status);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(ReadWholeFile(saved[1]), CrLf({"From z@y.x Wed Mar  6 11:00:00 1996"}));
  EXPECT_NE(saved[1].find("No Subject(Unidentified Sender)"), std::string::npos) << saved[1];
  EXPECT_EQ(f.observer.status[f.observer.status.size() - 2],
            " 2 messages extracted from a.mbx at " + kNow);
}

// That last message still belongs to its mailbox's end: a Cancel during the
// message before it lets the mailbox finish, as it does for any last message.
TEST(Finding, CancelBeforeTheLastSeparatorStillFinishesTheMailbox) {
  RunFixture f;
  f.addMailbox("a.mbx", CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: One", "", "body",
                              "From z@y.x Wed Mar  6 11:00:00 1996"}));
  f.observer.onPump = [&] { f.observer.cancel = true; };
  ASSERT_EQ(f.run(), RunResult::EndedEarly);
  EXPECT_EQ(f.observer.status,
            (Lines{"Extracting messages from '" + f.sourceDir + "/a.mbx' on " + kNow,
                   " 2 messages extracted from a.mbx at " + kNow,
                   "Quit before finishing extraction on " + kNow}));
}

// Numbered names used to grow past the 253-character cap; from the 100th on
// they passed the file system's limit of 255, and the file could not be
// created however often the user answered OK.
TEST(Finding, NumberedNamesStayWithin253Characters) {
  RunFixture f;
  f.options.set(Option::subjectLength, "255");
  f.options.setOn(Option::includeSender, false);
  f.options.set(Option::statusDetail, "Everything");
  // 249 characters and ".txt": exactly the cap, so every number must take
  // the place of characters of the subject.
  const std::string message = CrLf({"From a@b.c Tue Mar  5 10:20:30 1996",
                                    "Subject: " + std::string(249, 'S'), "Status: RO", "", "x"});
  std::string mailbox;
  for (int i = 0; i < 102; ++i) mailbox += message;
  f.addMailbox("a.mbx", mailbox);
  f.observer.answers = {false};  // a name the file system refuses ends the run
  ASSERT_EQ(f.run(), RunResult::Completed);
  EXPECT_TRUE(f.observer.boxes.empty()) << f.observer.boxes.front();
  const Lines saved = SavedPaths(f.observer.status);
  ASSERT_EQ(saved.size(), 102u);
  for (const std::string& path : saved) {
    const std::string name = fs::path(path).filename();
    EXPECT_EQ(BadFileName(name), "") << name;
    EXPECT_TRUE(fs::exists(path)) << name;
  }
  EXPECT_EQ(fs::path(saved[1]).filename(), std::string(248, 'S') + "1.txt");
  EXPECT_EQ(fs::path(saved.back()).filename(), std::string(246, 'S') + "101.txt");
}

// A "Date: " line outside the date range that holds "From ", "@" and ":"
// (but no weekday, so it is no separator) stops the skip of its own message
// and is carried into the next message as line 1, where it rejected that
// message and was carried again: the run never ended. Run in a child with a
// deadline, so that the fault shows as a failure rather than a hang.
TEST(Finding, DateLineWithSeparatorMarksDoesNotHangTheSkip) {
  RunFixture f;
  f.options.setOn(Option::allDates, false);  // 1 January 1980 to 1 January 2001
  f.addMailbox("a.mbx", CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Old",
                              "Date: 01 Jan 1979 10:00:00 From x@y.z", "Status: RO", "", "old body",
                              "From a@b.c Wed Mar  6 10:20:30 1996", "Subject: New", "Status: RO",
                              "", "new body"}));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(30);
    _exit(f.run() == RunResult::Completed ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the run did not end";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The old message and its date line are skipped; the new one is written.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(f.destDir))
    names.push_back(entry.path().filename());
  ASSERT_EQ(names, Lines{"New(Unidentified Sender).txt"});
  EXPECT_NE(ReadWholeFile(f.destDir + "/" + names[0]).find("new body"), std::string::npos);
}

// Memory running out while a mailbox is read (a line of gigabytes grows the
// reader's buffer past what there is) threw std::bad_alloc out of the run:
// the program ended at once. Here the second read of each mailbox finds no
// memory left.
class NoMemoryForSecondRead : public FixedClockPlatform {
 public:
  std::unique_ptr<InputFile> openForReading(const std::string& path, int& error) override {
    auto file = FixedClockPlatform::openForReading(path, error);
    return file ? std::make_unique<Input>(std::move(file)) : nullptr;
  }

 private:
  class Input : public InputFile {
   public:
    explicit Input(std::unique_ptr<InputFile> inner) : inner_(std::move(inner)) {}
    std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override {
      if (reads_++ > 0) throw std::bad_alloc();
      return inner_->read(buffer, std::min<std::size_t>(size, 64), error);
    }

   private:
    std::unique_ptr<InputFile> inner_;
    int reads_ = 0;
  };
};

TEST(Finding, RunningOutOfMemoryEndsTheRunAsAReadFailure) {
  RunFixture f;
  f.addMailbox("huge.mbx", CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Huge", "",
                                 std::string(1000, 'x')}));
  f.addMailbox("later.mbx", CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Later"}));
  NoMemoryForSecondRead platform;
  EXPECT_EQ(RunExtraction(f.inputs, f.options, f.observer, platform), RunResult::EndedEarly);
  ASSERT_EQ(f.observer.boxes.size(), 1u);
  EXPECT_TRUE(f.observer.boxes[0].starts_with("failure:  ") &&
              f.observer.boxes[0].ends_with(": Error reading mailbox file."))
      << f.observer.boxes[0];
  EXPECT_EQ(f.observer.status,
            (Lines{"Extracting messages from '" + f.sourceDir + "/huge.mbx' on " + kNow,
                   "Read error encountered before finishing extraction on " + kNow,
                   "Finished Extraction, processed 2 mailbox(es) on " + kNow}));
  EXPECT_EQ(platform.calls(FaultPlatform::Op::OpenRead), 1);
  EXPECT_TRUE(fs::is_empty(f.destDir));
  EXPECT_EQ(f.observer.argsOf("clearMailboxSelection").size(), 1u);
}

}  // namespace
}  // namespace parlune::test
