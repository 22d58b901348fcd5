// Tests of mailbox scanning: the separator test, message splitting, the
// header tests, skipping by date (with SettleMessage) and read failures,
// on small mailboxes built here and on the real mailboxes of the corpus.
#include "core/engine/scanner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/numeric_options.h"
#include "core/engine/sender_date.h"
#include "support/case_names.h"
#include "support/memory_file.h"
#include "support/recording_observer.h"
#include "support/shared_corpus.h"

namespace parlune {
namespace {

using ::parlune::test::PrintTo;

// ---------------------------------------------------------------- IsSeparatorLine

struct SeparatorCase {
  // A readable name used as the test suffix.
  const char* name;
  const char* line;
  bool expected;
};

class IsSeparatorLineTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(IsSeparatorLineTest, Decides) {
  // The line is printed on failure so the failing case is visible.
  EXPECT_EQ(IsSeparatorLine(GetParam().line), GetParam().expected) << GetParam().line;
}

// From these cases, a line passes when it holds "From " with a capital F and a space, an at sign,
// a colon, and capitalised weekday and month names anywhere, even inside longer words such as
// "January" and "Monday". "From:", lowercase names, a missing at sign, colon, weekday or month,
// and the empty line all fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsSeparatorLineTest,
    ::testing::Values(
        SeparatorCase{"Classic", "From joe@example.com Wed Sep  4 10:20:30 1996", true},
        SeparatorCase{"AnywhereInTheLine", ">From joe@example.com Wed Sep  4 10:20:30 1996", true},
        SeparatorCase{"NamesInsideWords", "Quoted From joe@example.com, January: Monday", true},
        SeparatorCase{"FromWithColon", "From: joe@example.com Wed Sep  4 10:20:30 1996", false},
        SeparatorCase{"NoAtSign", "From my friend, on Mon: see you in Sep", false},
        SeparatorCase{"NoColon", "From joe@example.com Wed Sep  4 10.20.30 1996", false},
        SeparatorCase{"NoMonth", "From joe@example.com Wed 4 10:20:30 1996", false},
        SeparatorCase{"NoWeekday", "From joe@example.com Sep  4 10:20:30 1996", false},
        SeparatorCase{"LowerCaseNames", "From joe@example.com wed sep  4 10:20:30 1996", false},
        SeparatorCase{"LowerCaseFrom", "from joe@example.com Wed Sep  4 10:20:30 1996", false},
        SeparatorCase{"UnixFromWithoutAddress", "From nobody Mon Sep 17 00:00:00 2001", false},
        SeparatorCase{"Empty", "", false}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- Mailboxes

constexpr const char* kSep1 = "From joe@example.com Wed Sep  4 10:20:30 1996";
// kSep1 to kSep3 carry consecutive September 1996 dates, so each message's separator date text can
// be told apart.
constexpr const char* kSep2 = "From ann@example.org Thu Sep  5 11:00:00 1996";
constexpr const char* kSep3 = "From bob@example.net Fri Sep  6 12:00:00 1996";
// These two pairs sit either side of the January 1996 range set by OnlyJanuary1996: Jan 31 is
// kept, Feb 1 is skipped.
constexpr const char* kSepJan31 = "From joe@example.com Wed Jan 31 10:00:00 1996";
constexpr const char* kSepFeb1 = "From joe@example.com Thu Feb  1 10:00:00 1996";
constexpr const char* kDateJan31 = "Date: Wed, 31 Jan 1996 10:00:00 -0500";
constexpr const char* kDateFeb1 = "Date: Thu, 01 Feb 1996 10:00:00 -0500";

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Every line followed by CR LF.
std::string Mailbox(const Lines& lines) {
  // The last line gets its CR LF too; tests that want a missing final line end cut it off
  // afterwards.
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Counts 2 bytes of CR LF per line, as Mailbox writes them; for example {"ab"} counts 4. It
// matches bytesRead only for CR LF mailboxes.
std::int64_t CountedBytes(const Lines& lines) {
  std::int64_t n = 0;
  for (const auto& line : lines) n += static_cast<std::int64_t>(line.size()) + 2;
  return n;
}

class ScanTest : public ::testing::Test {
 protected:
  // Numeric options are read again on each Open, so options set before Open (such as
  // subjectLength) take effect. The 1 MiB chunk and block read a test mailbox in one go unless a
  // test asks for smaller sizes. The mailbox figures are cleared after StartMailbox, so bytesRead
  // starts at zero.
  void Open(const std::string& content, std::size_t chunk = 1 << 20, std::size_t block = 1 << 20) {
    ctx.run.numbers = ReadNumericOptions(options);  // as the run does when it starts
    reader = test::ReaderOver(content, chunk, block);
    StartMailbox(ctx, *reader);
    ctx.box = MailboxValues{};
  }

  // A mailbox whose reads fail with EIO once `failAfter` bytes were served.
  void OpenFailing(const std::string& content, std::size_t failAfter) {
    // The reader's block of 16 bytes makes it read in small pieces, so failAfter can fall inside
    // or between lines.
    reader = std::make_unique<LineReader>(
        std::make_unique<test::MemoryInputFile>(content, 1 << 20, failAfter, EIO), 16);
    StartMailbox(ctx, *reader);
  }

  // Scans the next message and, when it is complete, settles it, as the run does.
  ScanOutcome Next() {
    ScanOutcome outcome = ScanMessage(ctx);
    // Only a Complete message is settled; Skipped, MailboxEnded and ReadFailed are returned as
    // they are.
    return outcome == ScanOutcome::Complete ? SettleMessage(ctx) : outcome;
  }

  void OnlyJanuary1996() {
    // The range is inclusive of both days, as the Jan 31 and Feb 1 tests show.
    options.setOn(Option::allDates, false);
    ctx.run.rangeStartDay = DayNumber(1996, 1, 1);
    ctx.run.rangeEndDay = DayNumber(1996, 1, 31);
  }

  const MessageRecord& message() const { return ctx.message; }

  RunInputs inputs;
  OptionSet options;
  test::RecordingObserver observer;
  // ctx holds references to inputs, options and observer, which are declared above it and so are
  // constructed first.
  RunContext ctx{inputs, options, observer, SystemPlatform()};
  std::unique_ptr<LineReader> reader;
};

// ---------------------------------------------------------------- Splitting

TEST_F(ScanTest, ThreeMessagesSeparatorFirst) {
  Lines m1 = {kSep1, "From: joe@example.com", "Subject: One", "Status: RO", "", "body 1"};
  Lines m2 = {kSep2, "Subject: Two", "body 2"};
  Lines m3 = {kSep3, "Subject: Three", "body 3"};
  Lines all = m1;
  all.insert(all.end(), m2.begin(), m2.end());
  all.insert(all.end(), m3.begin(), m3.end());
  // One Open may be followed by several scans; each Open starts a fresh reader over the text.
  Open(Mailbox(all));

  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, m1);
  // The first message's separator is the file's first line, so it is in its lines; later messages
  // get theirs carried over and keep it only in separatorLine.
  EXPECT_TRUE(message().separatorInLines);
  EXPECT_EQ(message().separatorLine, kSep1);
  // The date text is written as two-digit year, month and day, here from "Wed Sep  4 ... 1996".
  EXPECT_EQ(message().separatorDateText, "96- 9- 4");
  EXPECT_EQ(message().subjectText, "One");
  EXPECT_EQ(message().headerEndLine, 4u);
  // The separator that ended the message was taken up too.
  EXPECT_EQ(ctx.box.bytesRead, CountedBytes(m1) + CountedBytes({kSep2}));
  EXPECT_FALSE(reader->atEnd());

  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, Lines(m2.begin() + 1, m2.end()));
  EXPECT_FALSE(message().separatorInLines);
  EXPECT_EQ(message().separatorLine, kSep2);
  EXPECT_EQ(message().separatorDateText, "96- 9- 5");
  EXPECT_EQ(message().subjectText, "Two");
  // With no From: line the sender falls back to "Unidentified Sender", and with no Date: line the
  // separator supplies the date.
  EXPECT_EQ(message().senderName, "Unidentified Sender");
  EXPECT_EQ(message().dateText, "96- 9- 5");
  EXPECT_TRUE(message().dateFromSeparator);

  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, Lines(m3.begin() + 1, m3.end()));
  EXPECT_EQ(message().separatorLine, kSep3);
  EXPECT_TRUE(reader->atEnd());
  EXPECT_EQ(ctx.box.bytesRead, CountedBytes(all));
  // With CR LF line ends the count and the text size agree, so no byte is lost or counted twice.
  EXPECT_EQ(ctx.box.bytesRead, static_cast<std::int64_t>(Mailbox(all).size()));

  // Only a caller that ignores the end gets here.
  EXPECT_EQ(ScanMessage(ctx), ScanOutcome::MailboxEnded);
}

TEST_F(ScanTest, LinesBeforeTheFirstSeparatorBelongToTheFirstMessage) {
  // Lines before the first separator are kept in the first message, and a Subject: line among them
  // is still used.
  Lines m1 = {"junk before", "Subject: early", kSep1, "body 1"};
  Open(Mailbox({m1[0], m1[1], m1[2], m1[3], kSep2, "body 2"}));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, m1);
  EXPECT_TRUE(message().separatorInLines);
  EXPECT_EQ(message().separatorLine, kSep1);
  EXPECT_EQ(message().subjectText, "early");
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, Lines{"body 2"});
  EXPECT_EQ(message().separatorLine, kSep2);
}

TEST_F(ScanTest, AMailboxWithoutSeparatorIsOneMessage) {
  Lines all = {"From: ann@example.org",      "Subject: alone",       "", "text",
               "From my friend, on Mon: hi", "last line without end"};
  // The final CR LF is cut off, so the last line has no line end and must still be kept.
  Open(Mailbox(all).substr(0, Mailbox(all).size() - 2));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, all);
  // "From my friend, on Mon: hi" fails the separator test (no at sign), so nothing splits and
  // there is no separator date.
  EXPECT_EQ(message().separatorLine, "");
  EXPECT_FALSE(message().separatorInLines);
  EXPECT_FALSE(message().separatorDate.usable());
  EXPECT_FALSE(message().headerEnded);
  EXPECT_EQ(message().dateText, "No Date");
  EXPECT_EQ(message().senderName, "ann@example.org");
  EXPECT_TRUE(reader->atEnd());
}

TEST_F(ScanTest, ABodyLineThatPassesTheSeparatorTestSplitsTheMessage) {
  // The leading ">" does not stop the match, so a quoted line in a body starts a new message.
  const char* quoted = ">From ann@example.org on Mon, 3 Jan: she wrote";
  Open(Mailbox({kSep1, "Subject: one", "", "body", quoted, "more body"}));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, (Lines{kSep1, "Subject: one", "", "body"}));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().separatorLine, quoted);
  EXPECT_EQ(message().lines, Lines{"more body"});
  // No year before or after the time: the two-digit rule reads «3 » before the colon.
  EXPECT_EQ(message().separatorDateText, "03- 1- 3");
}

TEST_F(ScanTest, TwoSeparatorsInARowGiveAnEmptyMessage) {
  // kSep2 followed at once by kSep3 gives a message with no lines whose separator is kSep2.
  Open(Mailbox({kSep1, "body", kSep2, kSep3, "last"}));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lineCount(), 0u);
  EXPECT_EQ(message().separatorLine, kSep2);
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, Lines{"last"});
}

// ---------------------------------------------------------------- Header tests

struct HeaderEndCase {
  const char* name;
  // Chooses whether the blank-line rule or the Status: rule ends the header.
  bool blankline;
  Lines lines;
  // 0 means the header never ended, so every line was read as header.
  std::size_t headerEndLine;
  const char* fromValue;
  const char* subjectText;  // before the defaults
};

class HeaderEndTest : public ScanTest, public ::testing::WithParamInterface<HeaderEndCase> {};

TEST_P(HeaderEndTest, StopsTheHeaderTests) {
  const HeaderEndCase& c = GetParam();
  options.setOn(c.blankline ? Option::blankLineEndsHeader : Option::statusLineEndsHeader, true);
  Open(Mailbox(c.lines));
  // ScanMessage alone is used, without SettleMessage, so subjectText is compared before defaults
  // such as "No Subject" are filled in.
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(message().headerEnded, c.headerEndLine != 0);
  EXPECT_EQ(message().headerEndLine, c.headerEndLine);
  EXPECT_EQ(message().fromValue, c.fromValue);
  EXPECT_EQ(message().subjectText, c.subjectText);
  EXPECT_EQ(message().lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderEndTest,
    ::testing::Values(
        HeaderEndCase{"StatusLine",
                      false,
                      {kSep1, "Status: RO", "From: late@example.com", "", "Subject: body"},
                      2,
                      "",
                      ""},
        HeaderEndCase{"BlankLineIgnoresStatus",
                      true,
                      {kSep1, "Status: RO", "From: late@example.com", "", "Subject: body"},
                      4,
                      "late@example.com",
                      ""},
        HeaderEndCase{"XAttachmentsLine",
                      false,
                      {kSep1, "X-Attachments: C:\\A.TXT", "Subject: late"},
                      2,
                      "",
                      ""},
        HeaderEndCase{"StatusNeedsItsBlank",
                      false,
                      {kSep1, "Status:RO", "Subject: still header"},
                      0,
                      "",
                      "still header"},
        HeaderEndCase{"NoStatusLineMakesAllLinesHeader",
                      false,
                      {kSep1, "From: a@example.com", "", "Subject: from the body"},
                      0,
                      "a@example.com",
                      "from the body"},
        HeaderEndCase{"NoBlankLineMakesAllLinesHeader",
                      true,
                      {kSep1, "Status: RO", "Subject: s"},
                      0,
                      "",
                      "s"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScanTest, TheLineThatEndsTheHeaderIsExaminedToo) {
  options.set(Option::userField0, "X-Attachments:");
  Open(Mailbox({kSep1, "Subject: s", "X-Attachments: C:\\A.TXT", "X-Attachments: C:\\B.TXT"}));
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(message().headerEndLine, 3u);
  EXPECT_EQ(message().userFieldLines[0], "X-Attachments: C:\\A.TXT");
}

TEST_F(ScanTest, KeepsTheFirstToAndCcBlocks) {
  // The block is the first To: line and the space-started lines after it. The tab-started line is
  // not kept and closes the block, so a later To: is ignored too. Only the first "Cc:" line is
  // kept. The second message shows that "CC:" is not matched and that the blocks start empty for
  // each message.
  Lines m1 = {kSep1,
              "To: a@example.com,",
              " b@example.com,",
              " c@example.com",
              "\td@example.com",
              " not kept: the block is closed",
              "To: second@example.com",
              "Cc: f@example.com",
              "CC: g@example.com",
              "Cc: h@example.com"};
  Open(Mailbox(m1) + Mailbox({kSep2, "CC: only@example.com", " x@example.com"}));
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(message().toLines, (Lines{m1[1], m1[2], m1[3]}));
  EXPECT_EQ(message().ccLines, Lines{"Cc: f@example.com"});
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_TRUE(message().toLines.empty());
  EXPECT_TRUE(message().ccLines.empty());
}

TEST_F(ScanTest, KeepsNoBlockWhenTheOptionsAreOff) {
  options.setOn(Option::keepTo, false);
  options.setOn(Option::keepCc, false);
  Open(Mailbox({kSep1, "To: a@example.com", " b@example.com", "Cc: c@example.com"}));
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_TRUE(message().toLines.empty());
  EXPECT_TRUE(message().ccLines.empty());
}

TEST_F(ScanTest, SubjectIsCutToTrunCharactersAndTrimmed) {
  // The cut is taken after "Subject: ": the five characters are "   He", three spaces and "He",
  // which trimming leaves as "He". subjectLine keeps the whole line.
  options.set(Option::subjectLength, "5");
  Open(Mailbox({kSep1, "Subject:    Hello world", "Subject: second"}));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().subjectText, "He");
  EXPECT_EQ(message().subjectLine, "Subject:    Hello world");
}

TEST_F(ScanTest, EmptySubjectBecomesNoSubject) {
  // The first Subject: line is used even when empty; settling turns both fields into "No Subject"
  // rather than taking the later line.
  Open(Mailbox({kSep1, "Subject: ", "Subject: later"}));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().subjectText, "No Subject");
  EXPECT_EQ(message().subjectLine, "No Subject");
}

TEST_F(ScanTest, UserFieldsMatchAsTyped) {
  // Matching is a case-sensitive prefix test: "organization:" matches nothing, "X-" matches
  // "X-Face:", and each field keeps its first matching line.
  options.set(Option::userField0, "Organization:");
  options.set(Option::userField1, "organization:");
  options.set(Option::userField2, "X-");
  Open(Mailbox({kSep1, "Organization: Acme", "Organization: Second", "X-Face: abc"}));
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(message().userFieldLines[0], "Organization: Acme");
  EXPECT_EQ(message().userFieldLines[1], "");
  EXPECT_EQ(message().userFieldLines[2], "X-Face: abc");
}

TEST_F(ScanTest, XSenderAndXMailerAreTrimmedWhenKept) {
  // Both values stay empty while the options are off; when kept, they are trimmed on both sides
  // and only the first X-Mailer: line is used.
  Lines m = {kSep1, "X-Sender:   joe@example.com  ", "X-Mailer: Eudora Pro ", "X-Mailer: other"};
  Open(Mailbox(m));
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(message().xSenderValue, "");
  EXPECT_EQ(message().xMailerValue, "");

  options.setOn(Option::keepXSender, true);
  options.setOn(Option::keepXMailer, true);
  Open(Mailbox(m));
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(message().xSenderValue, "joe@example.com");
  EXPECT_EQ(message().xMailerValue, "Eudora Pro");
}

TEST_F(ScanTest, ADateLineOf31CharactersOrFewerIsIgnored) {
  // The two lines differ only in the zone's second digit; 31 characters is ignored, 32 is read,
  // and the later Jan 31 line is not used.
  std::string shortDate = "Date: Wed, 4 Sep 96 10:20:30 -4";
  std::string longDate = "Date: Thu, 5 Sep 96 11:00:00 -04";
  ASSERT_EQ(shortDate.size(), 31u);
  ASSERT_EQ(longDate.size(), 32u);
  Open(Mailbox({"Subject: no separator", shortDate, longDate, kDateJan31}));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().dateText, "96- 9- 5");
  EXPECT_EQ(message().messageDate.day, 5);
  EXPECT_FALSE(message().dateFromSeparator);
}

TEST_F(ScanTest, EachMessageStartsFromAnEmptyRecord) {
  options.set(Option::userField0, "Organization:");
  Open(Mailbox({kSep1, "To: a@example.com", "Cc: b@example.com", "Organization: Acme",
                "From: joe@example.com (by way of list@example.org)", kDateJan31, "Subject: one",
                kSep2, "body"}));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  ASSERT_TRUE(message().viaRelay);
  // Copies are added by hand to prove the next scan clears them too.
  ctx.message.transmittedCopies.push_back({"a", "b"});
  ctx.message.receivedCopies.push_back({"c", "d"});
  // ScanMessage is called without settling the first message, so only the scan itself can be
  // emptying the record.
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  const MessageRecord& m = message();
  EXPECT_EQ(m.lines, Lines{"body"});
  EXPECT_TRUE(m.toLines.empty() && m.ccLines.empty());
  EXPECT_EQ(m.userFieldLines[0], "");
  EXPECT_FALSE(m.userFieldFound[0] || m.subjectFound || m.senderFound || m.dateFound);
  EXPECT_FALSE(m.viaRelay || m.dateFromSeparator || m.headerEnded || m.separatorInLines);
  EXPECT_EQ(m.subjectText + m.subjectLine + m.fromValue + m.senderName + m.dateText, "");
  EXPECT_FALSE(m.messageDate.usable());
  EXPECT_TRUE(m.transmittedCopies.empty() && m.receivedCopies.empty());
}

// ---------------------------------------------------------------- Date filter and skips

TEST_F(ScanTest, RangeKeepsItsLastDayAndSkipsTheDayAfter) {
  OnlyJanuary1996();
  Lines skipped = {kSep1, kDateFeb1, "Subject: February", "body"};
  // The second message's Date: comes after its Subject:, unlike the skipped one, whose Date: line
  // is read before anything else.
  Lines kept = {kSep2, "Subject: January", kDateJan31, "", "body"};
  Lines all = skipped;
  all.insert(all.end(), kept.begin(), kept.end());
  Open(Mailbox(all));

  ASSERT_EQ(Next(), ScanOutcome::Skipped);
  // The skip is shown as a progress note, not a status line.
  EXPECT_EQ(observer.calls, (Lines{"setProgressNote(Skipping message dated: 96- 2- 1)",
                                   "setProgressStatus()", "refreshProgress()"}));
  // Only the separator and the Date: line were taken up before the skip.
  EXPECT_EQ(ctx.box.bytesRead, CountedBytes({skipped[0], skipped[1]}));
  EXPECT_TRUE(observer.status.empty());

  observer.calls.clear();
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  // After a skip the separator that ended it is carried, so separatorInLines is true for a message
  // that is not the file's first.
  EXPECT_EQ(message().lines, kept);  // the carried separator is line 1, the next file line line 2
  EXPECT_TRUE(message().separatorInLines);
  EXPECT_EQ(message().separatorLine, kSep2);
  EXPECT_EQ(message().dateText, "96- 1- 31");
  // The empty note clears the skip note once a message is kept.
  EXPECT_EQ(observer.calls, Lines{"setProgressNote()"});
  // The skipped message's Subject: and body lines are not counted in bytesRead; only the lines
  // read before the skip and the kept message's lines are.
  EXPECT_EQ(ctx.box.bytesRead, CountedBytes(all) - CountedBytes({skipped[2], skipped[3]}));
}

TEST_F(ScanTest, ASkipStopsAtALineThatOnlyLooksLikeASeparator) {
  OnlyJanuary1996();
  // This line fails IsSeparatorLine (no weekday, month or time), yet it ends the skip and starts
  // the next message.
  const char* lookalike = "From bob@example.com re: lunch";
  Open(Mailbox(
      {kSep1, kDateFeb1, "body", lookalike, "more", kSepJan31, "Subject: real", kSep3, "third"}));
  ASSERT_EQ(Next(), ScanOutcome::Skipped);
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  // Under the strict rule the real separator inside this message does not split it; it becomes the
  // message's separator and date.
  EXPECT_EQ(message().lines, (Lines{lookalike, "more", kSepJan31, "Subject: real"}));
  EXPECT_TRUE(message().separatorInLines);
  EXPECT_EQ(message().separatorLine, kSepJan31);
  EXPECT_EQ(message().dateText, "96- 1- 31");
  EXPECT_EQ(message().subjectText, "real");
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(message().separatorLine, kSep3);
  EXPECT_EQ(message().lines, Lines{"third"});
}

struct SkipToEndCase {
  const char* name;
  Lines lines;
};

class SkipToEndTest : public ScanTest, public ::testing::WithParamInterface<SkipToEndCase> {};

TEST_P(SkipToEndTest, EndsTheMailbox) {
  OnlyJanuary1996();
  Open(Mailbox(GetParam().lines));
  EXPECT_EQ(Next(), ScanOutcome::MailboxEnded);
  // The skip took up the last line, so no separator is left carried for a further message.
  EXPECT_FALSE(static_cast<MailboxSource&>(*ctx.scanner.source).carriesLine());
}

// In each case the single call of Next ends the mailbox, whether the skip happens at the Date:
// line while scanning or at settle on the separator date, and even when the separator after the
// skipped body is the last line.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkipToEndTest,
    ::testing::Values(SkipToEndCase{"BodyRunsToTheEnd", {kSep1, kDateFeb1, "body", "more"}},
                      SkipToEndCase{"DateLineIsTheLastLine", {kSep1, kDateFeb1}},
                      SkipToEndCase{"NextSeparatorIsTheLastLine", {kSep1, kDateFeb1, kSep2}},
                      SkipToEndCase{"SeparatorDateSkippedAtTheEnd", {kSepFeb1, "body"}},
                      SkipToEndCase{"LastSeparatorDroppedAtSettle", {kSepFeb1, "body", kSep2}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScanTest, SettleFiltersOnTheSeparatorDate) {
  OnlyJanuary1996();
  // The first message has no Date: line, so only SettleMessage can filter it, on its separator
  // date.
  Open(Mailbox({kSepFeb1, "Subject: no Date line", kSepJan31, "Subject: kept"}));
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_TRUE(message().dateText.empty());
  ASSERT_EQ(SettleMessage(ctx), ScanOutcome::Skipped);
  EXPECT_EQ(observer.argsOf("setProgressNote"), Lines{"Skipping message dated: 96- 2- 1"});
  // A skip at settle time does not start another file.
  EXPECT_FALSE(ctx.scanner.source->opensAnother());
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, (Lines{kSepJan31, "Subject: kept"}));
  EXPECT_EQ(message().dateText, "96- 1- 31");
}

// A "by way of" From: line makes the message relayed, and then both dates must lie in the range.
TEST_F(ScanTest, ARelayedMessageIsFilteredOnBothDates) {
  OnlyJanuary1996();
  const char* relayed = "From: joe@example.com (by way of list@example.org)";
  // The Date: line passes, the separator date does not: skipped at settle time.
  Open(Mailbox({kSepFeb1, relayed, kDateJan31, "body", kSep2}));
  EXPECT_EQ(Next(), ScanOutcome::MailboxEnded);
  // The first note is the empty one from reading; the skip note comes at settle.
  EXPECT_EQ(observer.argsOf("setProgressNote"), (Lines{"", "Skipping message dated: 96- 2- 1"}));

  // The Date: line fails although the separator date would pass: skipped while scanning.
  observer.calls.clear();
  Open(Mailbox({kSepJan31, relayed, kDateFeb1, "body", kSep2, "next"}));
  EXPECT_EQ(ScanMessage(ctx), ScanOutcome::Skipped);
  EXPECT_EQ(observer.argsOf("setProgressNote"), Lines{"Skipping message dated: 96- 2- 1"});

  // Both pass: the separator date stands.
  observer.calls.clear();
  Open(Mailbox({kSepJan31, relayed, "Date: Mon, 15 Jan 1996 10:00:00 -0500", "body"}));
  EXPECT_EQ(Next(), ScanOutcome::Complete);
  // When both dates pass, the separator date is the one recorded.
  EXPECT_EQ(message().dateText, "96- 1- 31");
  EXPECT_TRUE(message().dateFromSeparator);
}

TEST_F(ScanTest, AllDatesSkipsNothing) {
  // allDates is left on, so the range is set but no message is skipped.
  ctx.run.rangeStartDay = DayNumber(1996, 1, 1);
  ctx.run.rangeEndDay = DayNumber(1996, 1, 31);
  Open(Mailbox({kSepFeb1, kDateFeb1, "body", kSep2, "body"}));
  EXPECT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(Next(), ScanOutcome::Complete);
}

TEST_F(ScanTest, MessagesWithoutDateAreNeverFilteredOut) {
  OnlyJanuary1996();
  // "Date: too short" is under 32 characters and is ignored; an undated message is kept and shows
  // no progress note.
  Open(Mailbox({"Subject: nothing dated", "Date: too short", "body"}));
  EXPECT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().dateText, "No Date");
  EXPECT_TRUE(observer.calls.empty());
}

// ---------------------------------------------------------------- Read failures

TEST_F(ScanTest, AReadFailureInTheMiddleIsNotTheEnd) {
  std::string first = Mailbox({kSep1, "Subject: one", "body"});
  std::string content = first + Mailbox({kSep2, "Subject: two", "body two", "more"});
  // "Subject: two" is 12 characters, so +5 falls inside it and +14 falls just after its CR LF;
  // content.size() - 3 falls inside "more".
  for (std::size_t failAfter :
       {first.size() + std::string(kSep2).size() + 2 + 5,   // inside a line
        first.size() + std::string(kSep2).size() + 2 + 14,  // right after a line
        content.size() - 3}) {                              // inside the last line
    SCOPED_TRACE(failAfter);
    OpenFailing(content, failAfter);
    // The first message ends at kSep2, which was fully read before the failure, so it completes.
    ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
    EXPECT_EQ(ScanMessage(ctx), ScanOutcome::ReadFailed);
    EXPECT_EQ(reader->error(), EIO);
  }
}

TEST_F(ScanTest, AReadFailureAfterAMessagesLastLineIsNotTheEnd) {
  std::string content = Mailbox({kSep1, "Subject: one", "body"});
  // Without the next line the end of the first message is not known, so the failure is reported,
  // not a Complete message.
  OpenFailing(content + "more", content.size());
  EXPECT_EQ(ScanMessage(ctx), ScanOutcome::ReadFailed);
}

TEST_F(ScanTest, AReadFailureWhileSkippingEndsTheScan) {
  OnlyJanuary1996();
  std::string head = Mailbox({kSep1, kDateFeb1, "passed over"});
  // The failure falls inside "still passed over", while the skip is reading toward the next
  // separator.
  OpenFailing(head + Mailbox({"still passed over", kSep2}), head.size() + 4);
  EXPECT_EQ(ScanMessage(ctx), ScanOutcome::ReadFailed);
  EXPECT_EQ(reader->error(), EIO);
}

// ---------------------------------------------------------------- Sizes and chunks

TEST_F(ScanTest, KeepsEveryLineOfAVeryLongMessageAndToBlock) {
  // 150 continuation lines and 6000 body lines check that neither the message nor its To: block is
  // capped.
  Lines m = {kSep1, "To: first@example.com"};
  for (int i = 0; i < 150; ++i) m.push_back(" to" + std::to_string(i) + "@example.com");
  m.push_back("Subject: long");
  for (int i = 0; i < 6000; ++i) m.push_back("body line " + std::to_string(i));
  Open(Mailbox(m) + Mailbox({kSep2, "next"}));
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, m);
  ASSERT_EQ(message().toLines.size(), 151u);
  EXPECT_EQ(message().toLines.back(), " to149@example.com");
  ASSERT_EQ(ScanMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, Lines{"next"});
}

// Everything a scan produced, as one text to compare.
std::string Digest(const MessageRecord& m, ScanOutcome outcome, std::int64_t bytesRead) {
  // The outcome is written as its integer value, and bytesRead is the second '|'-separated field,
  // which the line-end test removes.
  std::ostringstream out;
  out << static_cast<int>(outcome) << '|' << bytesRead << '|' << m.separatorLine << '|'
      << m.separatorInLines << '|' << m.headerEndLine << '|' << m.subjectText << '|' << m.senderName
      << '|' << m.dateText << '|' << m.xMailerValue << '|';
  for (std::size_t i = 0; i < m.lines.size(); ++i) out << m.lines[i] << '\n';
  for (const auto& l : m.toLines) out << l << '\n';
  for (const auto& l : m.ccLines) out << l << '\n';
  return out.str();
}

// Scans and settles every message of the open mailbox, as the run does.
std::vector<std::string> ScanAll(RunContext& ctx, LineReader& reader) {
  std::vector<std::string> digests;
  for (;;) {
    // Skipped does not stop the loop; the digest of every outcome, including the last, is kept.
    ScanOutcome outcome = ScanMessage(ctx);
    if (outcome == ScanOutcome::Complete) outcome = SettleMessage(ctx);
    digests.push_back(Digest(ctx.message, outcome, ctx.box.bytesRead));
    if (outcome == ScanOutcome::MailboxEnded || outcome == ScanOutcome::ReadFailed) break;
    // A complete message that leaves the reader at its end is the mailbox's last.
    if (outcome == ScanOutcome::Complete && reader.atEnd()) break;
  }
  return digests;
}

TEST_F(ScanTest, ChunkAndBlockSizesDoNotChangeTheResult) {
  OnlyJanuary1996();
  options.setOn(Option::keepXMailer, true);
  std::string longLine(300, 'x');
  // The mailbox mixes a stray line before the first separator, a 300-character line, lone CR and
  // lone LF line ends, a message skipped by date and a last line with no line end. The scans give
  // three digests: the January message, the skip and the last message.
  std::string content =
      "stray line\r\n" +
      Mailbox({kSepJan31, "To: a@example.com", " b@example.com", "Cc: c@example.com",
               "X-Mailer: test", kDateJan31, "Subject: one", "", longLine}) +
      "lone CR\rlone\nLF\r\n" +
      Mailbox({kSepFeb1, kDateFeb1, "skipped", longLine, kSep2, "Subject: two",
               "From: \"Ann\" <ann@example.org>", kDateJan31, "", "body"}) +
      "no line end";
  Open(content);
  const std::vector<std::string> expected = ScanAll(ctx, *reader);
  ASSERT_EQ(expected.size(), 3u);
  for (auto [chunk, block] :
       {std::pair<std::size_t, std::size_t>{1, 1}, {1, 4}, {3, 7}, {64, 5}, {1 << 20, 2}}) {
    SCOPED_TRACE(std::to_string(chunk) + "/" + std::to_string(block));
    Open(content, chunk, block);
    EXPECT_EQ(ScanAll(ctx, *reader), expected);
  }
}

// ---------------------------------------------------------------- Line ends and Unix separators

// Joins lines with LF after each, as Unix mail programs write them.
std::string LfMailbox(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST_F(ScanTest, LfAndMixedLineEndsSplitAsCrLfDoes) {
  // The two messages are compared as CR LF, as LF only, and as a mix of CR, LF and CR LF.
  Lines all = {kSep1, "Subject: One", "", "body 1", kSep2, "Subject: Two", "", "body 2"};
  Open(Mailbox(all));
  const std::vector<std::string> crLf = ScanAll(ctx, *reader);
  ASSERT_EQ(crLf.size(), 2u);
  Open(LfMailbox(all));
  std::vector<std::string> lf = ScanAll(ctx, *reader);
  EXPECT_EQ(ctx.box.bytesRead, static_cast<std::int64_t>(LfMailbox(all).size()));
  std::string mixed =
      kSep1 + "\nSubject: One\r\n\rbody 1\n"s + kSep2 + "\rSubject: Two\n\r\nbody 2";
  Open(mixed);
  std::vector<std::string> mixedDigests = ScanAll(ctx, *reader);
  EXPECT_EQ(ctx.box.bytesRead, static_cast<std::int64_t>(mixed.size()));
  // The digests hold bytesRead, which counts each line end's own bytes.
  auto withoutBytes = [](std::vector<std::string> digests) {
    for (auto& d : digests) {
      std::size_t first = d.find('|');
      // Removes "|" and the byte count up to the second '|', so "0|123|..." becomes "0|...".
      d.erase(first, d.find('|', first + 1) - first);
    }
    return digests;
  };
  EXPECT_EQ(withoutBytes(lf), withoutBytes(crLf));
  EXPECT_EQ(withoutBytes(mixedDigests), withoutBytes(crLf));
}

// Separators of the Unix form that the strict rule rejects: a dash instead of an address, and an
// address written with " at ".
constexpr const char* kThunderbird1 = "From - Sat Jan 03 16:46:09 2004";
constexpr const char* kThunderbird2 = "From - Sun Jan 04 08:00:00 2004";
constexpr const char* kMailman = "From jane at example.org  Mon Nov  2 10:00:00 2015";

TEST_F(ScanTest, UnixRuleSplitsAtSeparatorsWithoutAddress) {
  // The body line starting "From here on", the ">From" line and the quoted dash line must not
  // split under the Unix rule.
  Lines m1 = {kThunderbird1,
              "Subject: One",
              "",
              "From here on, we meet at noon.",
              ">From joe@example.com Wed Sep  4 10:20:30 1996",
              "quoted From - Sat Jan 03 16:46:09 2004"};
  Lines m2 = {kThunderbird2, "Subject: Two", "", "body"};
  Lines m3 = {kMailman, "Subject: Three"};
  Lines all = m1;
  for (const Lines* m : {&m2, &m3}) all.insert(all.end(), m->begin(), m->end());

  options.setOn(Option::unixSeparators, true);
  Open(LfMailbox(all));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, m1);
  // The four-digit year 2004 from the separator gives "04"; "15- 11- 2" below comes from 2015.
  EXPECT_EQ(message().dateText, "04- 1- 3");
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().separatorLine, kThunderbird2);
  EXPECT_EQ(message().lines, Lines(m2.begin() + 1, m2.end()));
  EXPECT_EQ(message().dateText, "04- 1- 4");
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().dateText, "15- 11- 2");
  EXPECT_TRUE(reader->atEnd());

  // The strict rule sees one message, whose own separator is the ">From "
  // line; the Unix rule's lines are counted for the hint.
  options.setOn(Option::unixSeparators, false);
  Open(LfMailbox(all));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().lines, all);
  EXPECT_EQ(message().separatorLine, all[4]);
  EXPECT_TRUE(reader->atEnd());
  // Only the ">From" line passes the strict test, while three lines are counted as Unix
  // separators.
  EXPECT_EQ(ctx.box.separatorLines, 1);
  EXPECT_EQ(ctx.box.unixSeparatorLines, 3);
}

// A message read ahead keeps what its reading counted in its record; the
// mailbox's figures change only when it is counted, by the counts of that
// message alone.
TEST_F(ScanTest, ReadingCountsInTheRecordUntilCounted) {
  Lines m1 = {kSep1, "Subject: One", "", "body 1"};
  Lines m2 = {kSep2, "Subject: Two", "body 2"};
  Lines all = m1;
  all.insert(all.end(), m2.begin(), m2.end());
  Open(Mailbox(all));

  // ReadMessage only reads, so the mailbox figures stay at zero until AddScanCounts adds the
  // record's counts.
  ASSERT_EQ(ReadMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(ctx.box.bytesRead, 0);
  EXPECT_EQ(ctx.box.separatorLines, 0);
  // The first message counts kSep2, which ended it, both in bytes and as its second separator
  // line.
  EXPECT_EQ(message().counts.bytesRead, CountedBytes(m1) + CountedBytes({kSep2}));
  EXPECT_EQ(message().counts.separatorLines, 2);  // its own and the one that ended it
  AddScanCounts(ctx.box, message().counts);
  const MailboxValues afterFirst = ctx.box;

  ASSERT_EQ(ReadMessage(ctx), ScanOutcome::Complete);
  // kSep2 was already counted with the first message, so the second counts only the rest of its
  // lines and no separator.
  EXPECT_EQ(message().counts.bytesRead, CountedBytes(m2) - CountedBytes({kSep2}));
  EXPECT_EQ(message().counts.separatorLines, 0);
  EXPECT_EQ(ctx.box.bytesRead, afterFirst.bytesRead);
  AddScanCounts(ctx.box, message().counts);
  EXPECT_EQ(ctx.box.bytesRead, CountedBytes(all));
  EXPECT_EQ(ctx.box.separatorLines, 2);
}

TEST_F(ScanTest, TakeoutSeparatorDateHasItsYearAfterTheZone) {
  // Under the Unix rule the year is read after the zone: 2022 gives "22- 2- 4".
  Lines box = {"From 1711@xxx Fri Feb 04 17:10:22 +0000 2022", "Subject: no Date line", "", "body"};
  options.setOn(Option::unixSeparators, true);
  Open(Mailbox(box));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().dateText, "22- 2- 4");
  EXPECT_EQ(message().messageDate.year, 2022);
  // The strict rule keeps its own reading: two digits before the time.
  options.setOn(Option::unixSeparators, false);
  Open(Mailbox(box));
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(message().dateText, "04- 2- 4");
}

TEST_F(ScanTest, UnderTheUnixRuleASkipStopsAtTheNextUnixSeparator) {
  // Unlike the strict rule, where the lookalike line ended the skip, the Unix rule passes over it
  // and stops only at the next Unix separator.
  OnlyJanuary1996();
  options.setOn(Option::unixSeparators, true);
  const char* lookalike = "From bob@example.com re: lunch";
  const char* january = "From - Wed Jan 31 10:00:00 1996";
  Open(LfMailbox({"From - Thu Feb  1 10:00:00 1996", kDateFeb1, "body", lookalike, "more", january,
                  "Subject: real", "", "text"}));
  ASSERT_EQ(Next(), ScanOutcome::Skipped);
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  // The dash separator that stopped the skip starts the kept message and is part of its lines.
  EXPECT_EQ(message().lines, (Lines{january, "Subject: real", "", "text"}));
  EXPECT_EQ(message().separatorLine, january);
  EXPECT_EQ(message().dateText, "96- 1- 31");
  EXPECT_TRUE(reader->atEnd());
}

// ---------------------------------------------------------------- Real mailboxes

std::string ReadCorpusFile(const std::filesystem::path& path) {
  // Read in binary so CR bytes reach the scanner unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct CorpusCase {
  const char* file;
  std::size_t messages;
  // Both counts are numbers of digests from ScanAll, one for each scan outcome.
  std::size_t unixMessages;  // under the Unix separator rule
};
// Prints only the file name, so failing cases are named by their mailbox.
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

class CorpusTest : public ScanTest, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(CorpusTest, SplitsIntoTheKnownNumberOfMessages) {
  const std::filesystem::path path = test::SharedCorpusFile(GetParam().file);
  PARLUNE_SKIP_WITHOUT_CORPUS_FILE(path);
  std::string content = ReadCorpusFile(path);
  ASSERT_FALSE(content.empty());
  Open(content);
  std::vector<std::string> large = ScanAll(ctx, *reader);
  EXPECT_EQ(large.size(), GetParam().messages);
  // Reading one byte per chunk and three per block must give the same digests as one large read.
  Open(content, 1, 3);
  EXPECT_EQ(ScanAll(ctx, *reader), large);
  options.setOn(Option::unixSeparators, true);
  Open(content);
  EXPECT_EQ(ScanAll(ctx, *reader).size(), GetParam().unixMessages);
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, CorpusTest,
                         ::testing::Values(CorpusCase{"git-t5100-sample.mbx", 1, 18},
                                           CorpusCase{"git-t5100-rfc2047-samples.mbx", 1, 11},
                                           CorpusCase{"git-t5100-quoted-cr.mbx", 1, 2},
                                           CorpusCase{"git-t5100-sample.mboxrd.mbx", 1, 2},
                                           CorpusCase{"gmime-substring.mbx", 1, 1},
                                           CorpusCase{"gmime-enriched.mbx", 1, 1},
                                           CorpusCase{"notmuch-default.mbx", 53, 53},
                                           CorpusCase{"notmuch-lkml.mbx", 210, 210}),
                         [](const auto& test) {
                           std::string name;
                           for (char ch : std::string(test.param.file))
                             name += (ch == '-' || ch == '.') ? '_' : ch;
                           return name;
                         });

}  // namespace
}  // namespace parlune
