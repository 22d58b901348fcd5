// The extraction run as a whole: preconditions, questions, framing and
// summary lines, progress texts, read failures, Cancel and the end state.
#include "core/engine/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include "core/base/numbers.h"
#include "support/case_names.h"
#include "support/run_fixture.h"
#include "support/shared_corpus.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

using ::parlune::test::PrintTo;

using Op = FaultPlatform::Op;
using Lines = std::vector<std::string>;

// Fixed time from the fixture's clock, so every status line that carries a time can be compared as
// an exact string.
const std::string kNow = kFixedNow;

// Builds one CR LF message: a "From " separator line, the From, Subject, Date and Status headers,
// the blank line that ends the header, then the body. Concatenated results make a mailbox of
// several messages.
std::string Message(const std::string& from, const std::string& subject, const std::string& body) {
  return CrLf({"From " + from + " Tue Mar  5 10:20:30 1996", "From: " + from, "Subject: " + subject,
               "Date: Tue, 5 Mar 1996 10:20:30 -0500 (EST)", "Status: RO", "", body});
}

// True when the observer's call log holds exactly this call text anywhere in the run, found by a
// linear search.
bool Called(const RecordingObserver& o, const std::string& call) {
  return std::find(o.calls.begin(), o.calls.end(), call) != o.calls.end();
}

// The calls every run makes last, whatever happened before.
void ExpectEndState(const RecordingObserver& o, bool selectionCleared) {
  // Refused runs make these calls too, so they hold for every outcome. The minimum of two calls
  // keeps the indexing below in range.
  ASSERT_GE(o.calls.size(), 2u);
  EXPECT_EQ(o.calls[o.calls.size() - 2], "setBusyPointer(false)");
  EXPECT_EQ(o.calls.back(), "setCommandsEnabled(true)");
  EXPECT_EQ(o.calls.front(), "setCommandsEnabled(false)");
  // Only runs that get past the preconditions clear the mailbox selection and the Cancel flag.
  // Refused runs leave both alone, which is what selectionCleared chooses between.
  EXPECT_EQ(Called(o, "clearMailboxSelection()"), selectionCleared);
  EXPECT_EQ(Called(o, "clearCancel()"), selectionCleared);
}

TEST(RunPreconditions, NoMailboxIsRefusedBeforeTheDestinationIsChecked) {
  RunFixture f;
  // Neither a mailbox nor a destination is set here, yet only the mailbox message appears, so the
  // mailbox check comes first.
  f.inputs.destinationDirectory.reset();
  EXPECT_EQ(f.run(), RunResult::Refused);
  EXPECT_EQ(f.observer.boxes, Lines{"error: No source mailbox(es) selected."});
  EXPECT_EQ(f.observer.beeps, 1);
  // No status line: the refusal happens before any extraction line is written.
  EXPECT_TRUE(f.observer.status.empty());
  ExpectEndState(f.observer, false);
}

TEST(RunPreconditions, NoDestinationIsRefused) {
  RunFixture f;
  f.addMailbox("a.mbx", Message("a@b.c", "Hi", "x"));
  f.inputs.destinationDirectory.reset();
  EXPECT_EQ(f.run(), RunResult::Refused);
  EXPECT_EQ(f.observer.boxes, Lines{"error: No destination directory selected."});
  EXPECT_EQ(f.observer.beeps, 1);
  EXPECT_TRUE(f.observer.status.empty());
  ExpectEndState(f.observer, false);
}

// One size case: its test name, the exact mailbox size in bytes, and whether the size question
// must be asked.
struct SizeCase {
  const char* name;
  std::int64_t bytes;
  bool asked;
};

class RunSizeQuestion : public testing::TestWithParam<SizeCase> {};

TEST_P(RunSizeQuestion, AskedOnlyAboveTheLimitAndCancelLeavesEverything) {
  RunFixture f;
  // The mailbox is just this many 'x' characters with no separator, so only its size matters.
  f.addMailbox("big.mbx", std::string(static_cast<std::size_t>(GetParam().bytes), 'x'));
  // Answers No to the single question; when the question is asked, that answer must stop the run.
  f.observer.answers = {false};
  RunResult result = f.run();
  if (GetParam().asked) {
    EXPECT_EQ(result, RunResult::Refused);
    EXPECT_EQ(f.observer.boxes,
              Lines{"ask: You are about to convert  2001K bytes worth of mailbox files.\r\n\r\n"
                    "OK to continue?"});
    EXPECT_EQ(f.observer.beeps, 1);
    EXPECT_TRUE(f.observer.status.empty());
    ExpectEndState(f.observer, false);
  } else {
    EXPECT_EQ(result, RunResult::Completed);
    EXPECT_TRUE(f.observer.boxes.empty());
  }
}

// The two sizes sit on either side of the limit for a 2000 K setting. The asked case shows its
// size as 2001K in the question, and the other case runs with no box at all.
INSTANTIATE_TEST_SUITE_P(Limit2000, RunSizeQuestion,
                         testing::Values(SizeCase{"AtTheLimit", 2048512, false},
                                         SizeCase{"OneByteOver", 2049023, true}),
                         test::CaseName<SizeCase>);

TEST(RunPreconditions, RootDestinationAsksWithoutBeepAndCancelRefuses) {
  RunFixture f;
  f.addMailbox("a.mbx", "");
  // "/" is a root directory. Its question, unlike the size question, comes without a beep.
  f.inputs.destinationDirectory = "/";
  f.observer.answers = {false};
  EXPECT_EQ(f.run(), RunResult::Refused);
  EXPECT_EQ(f.observer.boxes,
            Lines{"ask: You are selecting a root directory as the destination.\r\n\r\n"
                  "Root directories are limited in the number of files they can hold.  OK to "
                  "continue?"});
  EXPECT_EQ(f.observer.beeps, 0);
  ExpectEndState(f.observer, false);
}

TEST(RunMailboxes, EmptyMailboxGetsItsLinesAndCaption) {
  RunFixture f;
  // addMailbox returns the full path, which the framing line shows; the summaries use only the
  // bare name.
  std::string path = f.addMailbox("EMPTY.MBX", "");
  f.inputs.copyAttachments = true;
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(
      f.observer.status,
      (Lines{"Extracting messages from '" + path + "' on " + kNow, "Mailbox 'EMPTY.MBX' was empty.",
             " 0 messages extracted from EMPTY.MBX at " + kNow,
             " 0 of  0 specified received attachments copied for EMPTY.MBX ( 0 repeated "
             "reference(s) not copied)",
             "Finished Extraction, processed 1 mailbox(es) on " + kNow}));
  // Captions give the name, the size in K ("[. K]" for an empty file) and the position, then the
  // empty notice, then an empty string that clears the caption at the end.
  EXPECT_EQ(f.observer.argsOf("setProgressCaption"),
            (Lines{"Converting: EMPTY.MBX [. K] - Mailbox 1 of 1", "Mailbox 'EMPTY.MBX' was empty.",
                   ""}));
  ExpectEndState(f.observer, true);
}

TEST(RunMailboxes, BothAttachmentSummaryLinesWhenBothKindsAreCopied) {
  RunFixture f;
  f.addMailbox("a.mbx", "");
  f.inputs.copyAttachments = true;
  f.options.setOn(Option::copyTransmittedAttachments, true);
  f.run();
  // Six lines: framing, empty notice, message summary, transmitted attachments, received
  // attachments and the finishing line. The transmitted line comes first.
  ASSERT_EQ(f.observer.status.size(), 6u);
  EXPECT_EQ(f.observer.status[3],
            " 0 of  0 specified transmitted attachments copied for a.mbx ( 0 repeated reference(s) "
            "not copied)");
  // Only the prefix is checked; the previous test checks the whole received line.
  EXPECT_EQ(f.observer.status[4].substr(0, 45), " 0 of  0 specified received attachments copie");
}

TEST(RunMailboxes, DateRangeLineFollowsTheFramingLineWhenNotAllDates) {
  RunFixture f;
  f.addMailbox("a.mbx", "");
  f.addMailbox("b.mbx", "");
  // With allDates off, a range line follows each mailbox's framing line.
  f.options.setOn(Option::allDates, false);
  f.run();
  const std::string range = "that fall on or between Jan  1, 1980 and Jan  1, 2001";
  // Each mailbox gives framing, range, empty notice and summary, four lines. Two mailboxes plus
  // the finishing line make 9, with the range line at 1 and 5.
  ASSERT_EQ(f.observer.status.size(), 9u);
  EXPECT_EQ(f.observer.status[1], range);
  EXPECT_EQ(f.observer.status[5], range);
}

TEST(RunMailboxes, DateRangeLineLeftOutForAMonthOutsideTheYear) {
  RunFixture f;
  f.addMailbox("a.mbx", "");
  f.options.setOn(Option::allDates, false);
  // Month 13 is outside the year, so no range line is written: framing, empty notice, summary and
  // finishing line remain.
  f.options.set(Option::endMonth, "13");
  f.run();
  EXPECT_EQ(f.observer.status.size(), 4u);
}

TEST(RunMailboxes, StatusLinesAndProgressOfAWholeRun) {
  RunFixture f;
  std::string box = Message("john@example.com", "Hello", "first") +
                    Message("ann@example.com", "Re: Lunch?", "second");
  std::string path = f.addMailbox("IN.MBX", box);
  f.addMailbox("two.mbx", Message("x@y.z", "Third", "third"));
  // "Everything" adds a Saving line for each written message.
  f.options.set(Option::statusDetail, "Everything");
  EXPECT_EQ(f.run(), RunResult::Completed);
  const std::string dest = f.destDir + "/";
  // File names come from the subject and the sender. "Re: Lunch?" turns ':' and '?' into spaces,
  // and the sender's '.' becomes a space, giving "Re  Lunch (ann@example com).txt".
  EXPECT_EQ(f.observer.status,
            (Lines{"Extracting messages from '" + path + "' on " + kNow,
                   "Saving '" + dest + "Hello(john@example com).txt'",
                   "Saving '" + dest + "Re  Lunch (ann@example com).txt'",
                   " 2 messages extracted from IN.MBX at " + kNow,
                   "Extracting messages from '" + f.sourceDir + "/two.mbx' on " + kNow,
                   "Saving '" + dest + "Third(x@y z).txt'",
                   " 1 messages extracted from two.mbx at " + kNow,
                   "Finished Extraction, processed 2 mailbox(es) on " + kNow}));
  auto captions = f.observer.argsOf("setProgressCaption");
  // One caption per mailbox, plus the empty one that clears it.
  ASSERT_EQ(captions.size(), 3u);
  EXPECT_EQ(captions[1], "Converting: two.mbx [.12 K] - Mailbox 2 of 2");
  EXPECT_EQ(captions[2], "");
  // The first message's share counts the separator that ended it, which the
  // scan took up too.
  std::size_t firstShare = Message("john@example.com", "Hello", "first").size() +
                           std::string("From ann@example.com Tue Mar  5 10:20:30 1996\r\n").size();
  auto percents = f.observer.argsOf("setProgressPercentText");
  // Four texts: one per message of IN.MBX, one for two.mbx, and the empty text at the end. The
  // first is the integer share of IN.MBX read when its first message was done.
  ASSERT_EQ(percents.size(), 4u);
  EXPECT_EQ(percents[0], std::to_string(100 * firstShare / box.size()) + "%");
  EXPECT_EQ(percents[1], "100%");
  EXPECT_EQ(percents[3], "");
  ExpectEndState(f.observer, true);
}

TEST(RunMailboxes, CaptionShowsSizeInKWithTheMailboxPosition) {
  RunFixture f;
  // 2046 characters plus CR LF make 2048 bytes, shown as "[2. K]". Three selected mailboxes give
  // "of 3".
  f.addMailbox("IN.MBX", std::string(2046, 'a') + "\r\n");
  f.addMailbox("b.mbx", "");
  f.addMailbox("c.mbx", "");
  f.run();
  EXPECT_EQ(f.observer.argsOf("setProgressCaption")[0],
            "Converting: IN.MBX [2. K] - Mailbox 1 of 3");
}

TEST(RunFailures, MissingMailboxEndsTheRunAndLaterOnesAreNotOpened) {
  RunFixture f;
  f.addMailbox("a.mbx", "");
  // Added only to the selection, with no file behind it, between a.mbx and c.mbx in selection
  // order.
  f.inputs.selectedMailboxes.push_back("missing.mbx");
  f.addMailbox("c.mbx", "");
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  // A mailbox that cannot be found gets code 76, printed after two spaces.
  EXPECT_EQ(f.observer.boxes, Lines{"failure:  76: Error reading mailbox file."});
  Lines expectedTail{"Read error encountered before finishing extraction on " + kNow,
                     "Finished Extraction, processed 3 mailbox(es) on " + kNow};
  // a.mbx gives framing, empty notice and summary, then come the read-error line and the finishing
  // line. The finishing line still counts all 3 selected mailboxes.
  ASSERT_EQ(f.observer.status.size(), 5u);
  EXPECT_EQ(Lines(f.observer.status.end() - 2, f.observer.status.end()), expectedTail);
  // Only a.mbx and the missing one are opened; the run stops before c.mbx.
  EXPECT_EQ(f.platform.calls(Op::OpenRead), 2);
  ExpectEndState(f.observer, true);
}

// The errno the fake platform injects, and the code the failure box must show for it.
struct ReadFault {
  const char* name;
  int error;
  int code;
};

class RunReadFault : public testing::TestWithParam<ReadFault> {};

// A mailbox larger than one read block, whose second block cannot be read:
// the message in reading is not taken as complete, and the mailbox gets no summary.
TEST_P(RunReadFault, ReadErrorInTheMiddleIsAReadFailure) {
  RunFixture f;
  // A 3 MiB body, more than one read block according to the comment above.
  std::string bigBody(3u << 20, 'b');
  f.addMailbox("a.mbx", Message("a@b.c", "Big", bigBody) + Message("d@e.f", "After", "x"));
  f.options.set(Option::statusDetail, "Everything");
  // Raises the size limit far above this mailbox so that no question interrupts the run.
  f.options.set(Option::sizeWarningK, "999999");
  // The second Read call fails with the case's errno.
  f.platform.failOn(Op::Read, GetParam().error, 2);
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  EXPECT_EQ(f.observer.boxes, Lines{"failure:  " + std::to_string(GetParam().code) +
                                    ": Error reading mailbox file."});
  // Only framing, read error and finishing lines. Even with "Everything", the big first message
  // gets no Saving line, and the mailbox gets no summary.
  ASSERT_EQ(f.observer.status.size(), 3u);
  EXPECT_EQ(f.observer.status[1], "Read error encountered before finishing extraction on " + kNow);
  EXPECT_EQ(f.observer.status[2], "Finished Extraction, processed 1 mailbox(es) on " + kNow);
  ExpectEndState(f.observer, true);
}

// EIO shows 71 and EACCES shows 70; any other errno shows 1000 plus its value, as EOVERFLOW
// checks.
INSTANTIATE_TEST_SUITE_P(Kinds, RunReadFault,
                         testing::Values(ReadFault{"EIO", EIO, 71}, ReadFault{"EACCES", EACCES, 70},
                                         ReadFault{"Other", EOVERFLOW, 1000 + EOVERFLOW}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(RunFailures, UnopenableMailboxShowsTheCodeOfItsFailure) {
  RunFixture f;
  f.addMailbox("a.mbx", "x\r\n");
  // The fault hits the open itself. The status has no framing line, so that line is written only
  // after an open succeeds.
  f.platform.failOn(Op::OpenRead, EACCES);
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  EXPECT_EQ(f.observer.boxes, Lines{"failure:  70: Error reading mailbox file."});
  EXPECT_EQ(f.observer.status,
            (Lines{"Read error encountered before finishing extraction on " + kNow,
                   "Finished Extraction, processed 1 mailbox(es) on " + kNow}));
}

TEST(RunCancel, TakesEffectAfterTheNextWrittenMessage) {
  RunFixture f;
  f.addMailbox("a.mbx", Message("a@b.c", "One", "1") + Message("a@b.c", "Two", "2"));
  f.addMailbox("b.mbx", Message("a@b.c", "Three", "3"));
  // onPump runs each time the run pumps events; here the first pump already requests Cancel.
  f.observer.onPump = [&] { f.observer.cancel = true; };
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  // One pump, after the first written message; the run then stops before writing the second one.
  EXPECT_EQ(f.observer.argsOf("pumpEvents").size(), 1u);
  ASSERT_EQ(f.observer.status.size(), 2u);
  EXPECT_EQ(f.observer.status[1], "Quit before finishing extraction on " + kNow);
  // b.mbx is never opened.
  EXPECT_EQ(f.platform.calls(Op::OpenRead), 1);
  // The run clears the Cancel flag on its way out.
  EXPECT_FALSE(f.observer.cancel);
  ExpectEndState(f.observer, true);
}

TEST(RunCancel, DuringTheLastMessageOfAMailboxLetsThatMailboxFinish) {
  RunFixture f;
  f.addMailbox("a.mbx", Message("a@b.c", "One", "1") + Message("a@b.c", "Two", "2"));
  f.addMailbox("b.mbx", Message("a@b.c", "Three", "3") + Message("a@b.c", "Four", "4"));
  int pumps = 0;
  // Cancel is requested at the second pump, which follows the last message of a.mbx.
  f.observer.onPump = [&] {
    if (++pumps == 2) f.observer.cancel = true;
  };
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  // A third pump means b.mbx's first message is still written. The Quit line then takes the place
  // of b.mbx's summary.
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(f.observer.status,
            (Lines{"Extracting messages from '" + f.sourceDir + "/a.mbx' on " + kNow,
                   " 2 messages extracted from a.mbx at " + kNow,
                   "Extracting messages from '" + f.sourceDir + "/b.mbx' on " + kNow,
                   "Quit before finishing extraction on " + kNow}));
}

TEST(RunCancel, DuringTheLastMessageOfTheRunClosesWithTheQuitLine) {
  RunFixture f;
  f.addMailbox("a.mbx", Message("a@b.c", "One", "1"));
  f.observer.onPump = [&] { f.observer.cancel = true; };
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  ASSERT_EQ(f.observer.status.size(), 3u);
  // The only mailbox still gets its summary, and the Quit line takes the place of the finishing
  // line.
  EXPECT_EQ(f.observer.status[1], " 1 messages extracted from a.mbx at " + kNow);
  EXPECT_EQ(f.observer.status[2], "Quit before finishing extraction on " + kNow);
}

TEST(RunDateFilter, SkippedMessagesGetNoNameAndNoPump) {
  RunFixture f;
  f.options.setOn(Option::allDates, false);
  // The range becomes all of January 1996, so the first message, dated March 5, falls outside it.
  f.options.set(Option::startYear, "1996");
  f.options.set(Option::endYear, "1996");
  f.options.set(Option::endMonth, "1");
  f.options.set(Option::endDay, "31");
  // The second message has no From: or Date header, so its only date is in its separator line. It
  // is named "Unidentified Sender".
  f.addMailbox("a.mbx", Message("a@b.c", "March", "skipped") +
                            CrLf({"From a@b.c Wed Jan 31 10:20:30 1996", "Subject: January",
                                  "Status: RO", "", "kept"}));
  f.options.set(Option::statusDetail, "Everything");
  EXPECT_EQ(f.run(), RunResult::Completed);
  // Only the kept message is followed by a pump; a skipped message gets none.
  EXPECT_EQ(f.observer.argsOf("pumpEvents").size(), 1u);
  // Index 0 is framing and 1 is the range line, so 2 is the only Saving line.
  EXPECT_EQ(f.observer.status[2], "Saving '" + f.destDir + "/January(Unidentified Sender).txt'");
  // The skipped message appears only as a progress note, with its date padded as "96- 3- 5".
  EXPECT_TRUE(Called(f.observer, "setProgressNote(Skipping message dated: 96- 3- 5)"));
}

// The number of messages named from each mailbox of the shared corpus,
// whether its summary is followed by the hint at Unix separator lines, and
// the number of MIME messages the MIME hint names (0: no such hint).
struct CorpusCase {
  const char* file;
  std::size_t messages;
  bool hint;
  int mimeMessages = 0;
};
// Makes gtest print a case by its file name.
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

class RunCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(RunCorpus, EveryMessageIsWrittenToAFileOfItsOwn) {
  RunFixture f;
  const std::filesystem::path source = SharedCorpusFile(GetParam().file);
  // Skips the case when the corpus file is not present.
  PARLUNE_SKIP_WITHOUT_CORPUS_FILE(source);
  f.inputs.sourceDirectory = source.parent_path().string();
  f.inputs.selectedMailboxes = {GetParam().file};
  EXPECT_EQ(f.run(), RunResult::Completed);
  // Saving lines are counted from the recorded progress-status calls.
  auto saving = f.observer.argsOf("setProgressStatus");
  auto named = std::count_if(saving.begin(), saving.end(),
                             [](const std::string& s) { return s.rfind("Saving '", 0) == 0; });
  EXPECT_EQ(static_cast<std::size_t>(named), GetParam().messages);
  std::size_t files = 0;
  // The file count must equal the message count, so no two messages were given the same name.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(f.destDir)) ++files;
  EXPECT_EQ(files, GetParam().messages);
  const auto& status = f.observer.status;
  const bool mimeHint = GetParam().mimeMessages > 0;
  // Counting from the end: finishing line, then the MIME hint if any, then the Unix hint if any,
  // then the summary line.
  std::size_t summary = status.size() - 2 - (GetParam().hint ? 1 : 0) - (mimeHint ? 1 : 0);
  ASSERT_GE(status.size(), 3u);
  // SignColumn pads the count the way the other summary lines show it, as in " 2 messages".
  EXPECT_EQ(status[summary], SignColumn(static_cast<std::int64_t>(GetParam().messages)) +
                                 " messages extracted from " + GetParam().file + " at " + kNow);
  if (GetParam().hint) {
    EXPECT_EQ(status[summary + 1].rfind("Mailbox " + std::string(GetParam().file) + " has ", 0), 0u)
        << status[summary + 1];
  }
  if (mimeHint) {
    EXPECT_EQ(status[status.size() - 2],
              "Mailbox " + std::string(GetParam().file) + " has " +
                  std::to_string(GetParam().mimeMessages) +
                  " MIME messages: the option \"Decode MIME\" may decode their text, names and "
                  "attachments.");
  }
  EXPECT_EQ(status.back(), "Finished Extraction, processed 1 mailbox(es) on " + kNow);
}

// Each case gives the file, the expected message count, whether the Unix hint follows, and the
// count the MIME hint names.
INSTANTIATE_TEST_SUITE_P(Shared, RunCorpus,
                         testing::Values(CorpusCase{"git-t5100-quoted-cr.mbx", 1, true},
                                         CorpusCase{"git-t5100-rfc2047-samples.mbx", 1, true},
                                         CorpusCase{"git-t5100-sample.mbx", 1, true, 7},
                                         CorpusCase{"git-t5100-sample.mboxrd.mbx", 1, true},
                                         CorpusCase{"gmime-substring.mbx", 1, false, 3},
                                         CorpusCase{"gmime-enriched.mbx", 1, false},
                                         CorpusCase{"notmuch-default.mbx", 53, false, 20},
                                         CorpusCase{"notmuch-lkml.mbx", 210, false, 110}),
                         [](const auto& p) {
                           // gtest case names must be identifiers: ".mbx" (4 characters) is
                           // dropped and '-' and '.' become '_', so "git-t5100-sample.mboxrd.mbx"
                           // gives "git_t5100_sample_mboxrd".
                           std::string name = p.param.file;
                           name.erase(name.size() - 4);
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return c == '-' || c == '.'; }, '_');
                           return name;
                         });

// ---------------------------------------------------------------- LF mailboxes

// What a run leaves: its status lines and every file, with the run's own
// directories written as {SRC} and {DEST}.
struct RunOutput {
  Lines status;
  std::map<std::string, std::string> files;
  // The defaulted equality compares the status lines in order and the whole name-to-content map,
  // so any difference fails.
  bool operator==(const RunOutput&) const = default;
};

// Each fixture has its own temporary directories. Replacing every occurrence of both lets the
// outputs of two separate runs compare equal.
std::string Placeholders(std::string text, const RunFixture& f) {
  for (auto [from, to] : {std::pair{f.sourceDir, "{SRC}"}, std::pair{f.destDir, "{DEST}"}}) {
    for (std::size_t at; (at = text.find(from)) != std::string::npos;)
      text.replace(at, from.size(), to);
  }
  return text;
}

// Runs a single "box.mbx" with options written "key=value", where the value is everything after
// the first '='.
RunOutput RunOn(const std::string& content, const Lines& options) {
  RunFixture f;
  f.addMailbox("box.mbx", content);
  f.options.set(Option::sizeWarningK, "999999");
  for (const auto& option : options) {
    auto eq = option.find('=');
    // OptionByKey's result is dereferenced, so every key used here must name a known option.
    f.options.set(*OptionByKey(option.substr(0, eq)), option.substr(eq + 1));
  }
  EXPECT_EQ(f.run(), RunResult::Completed);
  RunOutput out;
  for (const auto& line : f.observer.status) out.status.push_back(Placeholders(line, f));
  // std::map keeps the files sorted by name, so directory iteration order does not matter.
  for (const auto& entry : std::filesystem::directory_iterator(f.destDir))
    out.files[entry.path().filename().string()] =
        Placeholders(ReadWholeFile(entry.path().string()), f);
  return out;
}

std::string CorpusFile(const std::string& name) {
  return ReadWholeFile(SharedCorpusFile(name).string());
}

struct TwinCase {
  const char* name;
  const char* lf;    // as published, LF line ends
  const char* crLf;  // its CR LF twin
};

class LfTwin : public testing::TestWithParam<TwinCase> {};

// Every corpus mailbox gives the same files and status lines from its LF
// original as from its CR LF twin, under either separator rule, as text and
// as HTML with reply links.
TEST_P(LfTwin, GivesTheSameFilesAndStatusLinesAsItsCrLfTwin) {
  const TwinCase& c = GetParam();
  PARLUNE_SKIP_WITHOUT_CORPUS_FILE(SharedCorpusFile(c.lf));
  std::string lf = CorpusFile(c.lf);
  std::string crLf = CorpusFile(c.crLf);
  // The two files must really differ, or equal outputs would prove nothing about line ends.
  ASSERT_NE(lf, crLf);
  // Three option sets. The third one gives HTML with reply links, according to the comment above.
  for (const Lines& options :
       {Lines{"stattext=Everything"}, Lines{"stattext=Everything", "unixfrom=1"},
        Lines{"unixfrom=1", "addhtml=1", "thread=1", "keepto=1", "keepcc=1"}}) {
    // Labels failures with the last option of the set, which differs among the three sets.
    SCOPED_TRACE(options.back());
    RunOutput fromCrLf = RunOn(crLf, options);
    // A non-empty result keeps an empty-against-empty match from passing.
    EXPECT_FALSE(fromCrLf.files.empty());
    EXPECT_EQ(RunOn(lf, options), fromCrLf);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, LfTwin,
    testing::Values(TwinCase{"git_t5100_quoted_cr", "git-t5100-quoted-cr.mbox",
                             "git-t5100-quoted-cr.mbx"},
                    TwinCase{"git_t5100_rfc2047_samples", "git-t5100-rfc2047-samples.mbox",
                             "git-t5100-rfc2047-samples.mbx"},
                    TwinCase{"git_t5100_sample", "git-t5100-sample.mbox", "git-t5100-sample.mbx"},
                    TwinCase{"git_t5100_sample_mboxrd", "git-t5100-sample.mboxrd",
                             "git-t5100-sample.mboxrd.mbx"},
                    TwinCase{"gmime_substring", "gmime-substring.mbox", "gmime-substring.mbx"},
                    TwinCase{"gmime_enriched", "gmime-enriched.txt", "gmime-enriched.mbx"},
                    TwinCase{"notmuch_default", "notmuch-default.mbox", "notmuch-default.mbx"},
                    TwinCase{"notmuch_lkml", "notmuch-lkml.mbox", "notmuch-lkml.mbx"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- Hint line

std::string UnixMessage(const std::string& separator, const std::string& subject) {
  // LF-only message with no From: header.
  return separator + "\nSubject: " + subject + "\nStatus: RO\n\nbody\n";
}

// Has an address; a "From -" line like the next one counts only as a Unix separator line in the
// cases below.
const std::string kStrictSeparator = "From a@b.c Tue Mar  5 10:20:30 1996";
const std::string kUnixSeparator = "From - Tue Mar  5 10:20:30 1996";

struct HintCase {
  const char* name;
  std::string mailbox;
  Lines options;
  std::string hint;  // empty: none
};

class RunHint : public testing::TestWithParam<HintCase> {};

TEST_P(RunHint, FollowsTheLastSummaryLineWhenUnixSeparatorsOutnumber) {
  const HintCase& c = GetParam();
  RunFixture f;
  f.addMailbox("a.mbx", c.mailbox);
  for (const auto& option : c.options) {
    auto eq = option.find('=');
    f.options.set(*OptionByKey(option.substr(0, eq)), option.substr(eq + 1));
  }
  // With attachments copied, the received-attachment summary sits right before the hint, which the
  // third-from-last check relies on.
  f.inputs.copyAttachments = true;
  EXPECT_EQ(f.run(), RunResult::Completed);
  const auto& status = f.observer.status;
  ASSERT_GE(status.size(), 3u);
  EXPECT_EQ(status.back(), "Finished Extraction, processed 1 mailbox(es) on " + kNow);
  if (c.hint.empty()) {
    EXPECT_TRUE(std::none_of(status.begin(), status.end(),
                             [](const std::string& l) { return l.rfind("Mailbox ", 0) == 0; }));
  } else {
    EXPECT_EQ(status[status.size() - 2], c.hint);
    // after the attachment summary lines, the mailbox's last summary lines
    EXPECT_NE(status[status.size() - 3].find("received attachments copied for a.mbx"),
              std::string::npos);
  }
}

const std::string kHint3 =
    "Mailbox a.mbx has 3 Unix separator lines but 0 separator lines: the option \"Unix mailbox "
    "separators\" may split it as intended.";

// A hint needs Unix lines to outnumber strict ones by two or more: 3 to 0 and 3 to 1 give one, 2
// to 1 and 3 to 3 do not. The Unix count includes the strict lines, the status level does not
// matter, and unixfrom=1 suppresses the hint.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunHint,
    testing::Values(
        HintCase{"ThreeUnixNoStrict",
                 UnixMessage(kUnixSeparator, "1") + UnixMessage(kUnixSeparator, "2") +
                     UnixMessage(kUnixSeparator, "3"),
                 {},
                 kHint3},
        HintCase{"WhateverTheStatusLevel",
                 UnixMessage(kUnixSeparator, "1") + UnixMessage(kUnixSeparator, "2") +
                     UnixMessage(kUnixSeparator, "3"),
                 {"stattext=Everything"},
                 kHint3},
        HintCase{"TwoMoreThanStrict",
                 UnixMessage(kStrictSeparator, "1") + UnixMessage(kUnixSeparator, "2") +
                     UnixMessage(kUnixSeparator, "3"),
                 {},
                 "Mailbox a.mbx has 3 Unix separator lines but 1 separator lines: the option "
                 "\"Unix mailbox separators\" may split it as intended."},
        HintCase{"OnlyOneMore",
                 UnixMessage(kStrictSeparator, "1") + UnixMessage(kUnixSeparator, "2"),
                 {},
                 ""},
        HintCase{"EveryUnixLineIsAStrictOne",
                 UnixMessage(kStrictSeparator, "1") + UnixMessage(kStrictSeparator, "2") +
                     UnixMessage(kStrictSeparator, "3"),
                 {},
                 ""},
        HintCase{"NotUnderTheUnixRule",
                 UnixMessage(kUnixSeparator, "1") + UnixMessage(kUnixSeparator, "2") +
                     UnixMessage(kUnixSeparator, "3"),
                 {"unixfrom=1"},
                 ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RunHintAfterReadFailure, AMailboxThatEndsEarlyGetsNoHint) {
  RunFixture f;
  std::string box;
  // Four "From -" messages would earn the hint (4 to 0) if the mailbox finished. The 3 MiB tail
  // and the failing second read end it early.
  for (int i = 0; i < 4; ++i) box += UnixMessage(kUnixSeparator, std::to_string(i));
  box += std::string(3u << 20, 'b');
  f.addMailbox("a.mbx", box);
  f.options.set(Option::sizeWarningK, "999999");
  f.platform.failOn(Op::Read, EIO, 2);
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  // No status line may start with "Mailbox ".
  for (const auto& line : f.observer.status) EXPECT_NE(line.rfind("Mailbox ", 0), 0u) << line;
}

// ------------------------------------------------------------ MIME hint line

std::string MimeMessage(const std::string& versionLine, const std::string& subject) {
  // Inserts the version line right after the separator and its '\n', making it the first header
  // line.
  return UnixMessage(kStrictSeparator, subject)
      .insert(kStrictSeparator.size() + 1, versionLine + "\n");
}

const std::string kMimeHint2 =
    "Mailbox a.mbx has 2 MIME messages: the option \"Decode MIME\" may decode their text, names "
    "and attachments.";

struct MimeHintCase {
  const char* name;
  std::string mailbox;
  Lines options;
  Lines hints;  // the hint lines after the summary
};

// Every case runs with two threads and with one and must give the same hint lines.
class RunMimeHint : public testing::TestWithParam<std::tuple<MimeHintCase, RunThreads>> {};

TEST_P(RunMimeHint, FollowsTheSummaryWhenTwoOrMoreLinesOpenAMimeHeader) {
  const auto& [c, threads] = GetParam();
  RunFixture f;
  f.addMailbox("a.mbx", c.mailbox);
  for (const auto& option : c.options) {
    auto eq = option.find('=');
    f.options.set(*OptionByKey(option.substr(0, eq)), option.substr(eq + 1));
  }
  EXPECT_EQ(f.run(threads), RunResult::Completed);
  const auto& status = f.observer.status;
  auto summary = std::find_if(status.begin(), status.end(), [](const std::string& l) {
    return l.find(" messages extracted from a.mbx at ") != std::string::npos;
  });
  ASSERT_NE(summary, status.end());
  Lines hints;
  // Collects every "Mailbox " line after the summary in order, so both absence and order are
  // checked.
  std::copy_if(summary + 1, status.end(), std::back_inserter(hints),
               [](const std::string& l) { return l.rfind("Mailbox ", 0) == 0; });
  EXPECT_EQ(hints, c.hints);
  EXPECT_EQ(status.back(), "Finished Extraction, processed 1 mailbox(es) on " + kNow);
}

// Lines that start with "MIME-Version:" count in any case, with or without a space after the
// colon, body lines included, and two are needed. A leading space, a prefix or a missing colon
// keeps a line from counting. decodemime=1 suppresses the hint, and it follows the Unix hint.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunMimeHint,
    testing::Combine(
        testing::Values(
            MimeHintCase{
                "TwoMessages",
                MimeMessage("MIME-Version: 1.0", "1") + MimeMessage("MIME-Version: 1.0", "2"),
                {},
                {kMimeHint2}},
            MimeHintCase{
                "AnyCaseCounts",
                MimeMessage("mime-version: 1.0", "1") + MimeMessage("Mime-Version:1.0", "2"),
                {},
                {kMimeHint2}},
            MimeHintCase{"ThreeInPlainForm",
                         MimeMessage("MIME-Version: 1.0", "1") +
                             MimeMessage("MIME-Version: 1.0", "2") +
                             MimeMessage("MIME-Version: 1.0", "3"),
                         {"stattext=Everything"},
                         {"Mailbox a.mbx has 3 MIME messages: the option \"Decode MIME\" may "
                          "decode their text, names and attachments."}},
            MimeHintCase{"OnlyOne",
                         MimeMessage("MIME-Version: 1.0", "1") + Message("a@b.c", "2", "x"),
                         {},
                         {}},
            MimeHintCase{"OnlyAtTheStartOfALine",
                         MimeMessage(" MIME-Version: 1.0", "1") +
                             MimeMessage("X-MIME-Version: 1.0", "2") +
                             MimeMessage("MIME-Version 1.0", "3") + Message("a@b.c", "4", "x"),
                         {},
                         {}},
            MimeHintCase{"BodyLinesCount",
                         Message("a@b.c", "1", "MIME-Version: 1.0\r\nMIME-VERSION: 1.0"),
                         {},
                         {kMimeHint2}},
            MimeHintCase{
                "NotWhenDecoding",
                MimeMessage("MIME-Version: 1.0", "1") + MimeMessage("MIME-Version: 1.0", "2"),
                {"decodemime=1"},
                {}},
            MimeHintCase{"AfterTheUnixSeparatorHint",
                         MimeMessage("MIME-Version: 1.0", "") +
                             UnixMessage(kUnixSeparator, "2\nMIME-Version: 1.0") +
                             UnixMessage(kUnixSeparator, "3"),
                         {},
                         {"Mailbox a.mbx has 3 Unix separator lines but 1 separator lines: the "
                          "option \"Unix mailbox separators\" may split it as intended.",
                          kMimeHint2}}),
        testing::Values(RunThreads::Two, RunThreads::One)),
    [](const auto& p) {
      // Case name plus a suffix naming the thread count.
      return std::string(std::get<0>(p.param).name) +
             (std::get<1>(p.param) == RunThreads::Two ? "TwoThreads" : "OneThread");
    });

TEST(RunMimeHintAfterReadFailure, AMailboxThatEndsEarlyGetsNoHint) {
  RunFixture f;
  std::string box;
  // Four MIME messages would earn the hint if the mailbox finished; the failing second read ends
  // it early.
  for (int i = 0; i < 4; ++i) box += MimeMessage("MIME-Version: 1.0", std::to_string(i));
  box += std::string(3u << 20, 'b');
  f.addMailbox("a.mbx", box);
  f.options.set(Option::sizeWarningK, "999999");
  f.platform.failOn(Op::Read, EIO, 2);
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  for (const auto& line : f.observer.status) EXPECT_NE(line.rfind("Mailbox ", 0), 0u) << line;
}

}  // namespace
}  // namespace parlune::test
