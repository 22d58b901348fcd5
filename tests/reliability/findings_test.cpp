// Regression tests for the faults that fuzzing and the reliability checks
// found, each as a whole run on real files (docs/reliability.md lists them).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/run.h"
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
  f.options.setOn(Option::keephead, true);
  f.options.set(Option::stattext, "Everything");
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
  f.options.set(Option::trun, "255");
  f.options.setOn(Option::inclsend, false);
  f.options.set(Option::stattext, "Everything");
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

}  // namespace
}  // namespace parlune::test
