// Header reading works on whatever a message source gives: a source made
// here from lists of lines (as a folder of message files would give them)
// is read as the mailbox is, skipped by the date filter through the
// source, and its read failures end the scan as the mailbox's do.
#include "core/engine/message_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/engine/scanner.h"
#include "core/engine/sender_date.h"
#include "support/recording_observer.h"

namespace parlune {
namespace {

using Lines = std::vector<std::string>;

// Messages from a list, each line 100 bytes after the last; no separator
// lines. Failing after `failAfter` lines handed out, when set.
class ListSource : public MessageSource {
 public:
  explicit ListSource(std::vector<Lines> messages) : messages_(std::move(messages)) {}

  void beginMessage(MessageRecord&) override {
    if (started_) ++message_;
    started_ = true;
    line_ = 0;
  }
  Read nextLine(MessageRecord&, std::string_view& line) override {
    if (handedOut_ == failAfter) return Read::Failed;
    if (message_ >= messages_.size()) return Read::SourceEnded;
    bytes_ = 0;  // a message ends without a line of its own
    if (line_ >= messages_[message_].size())
      return message_ + 1 < messages_.size() ? Read::MessageEnded : Read::SourceEnded;
    line = messages_[message_][line_++];
    bytes_ = line.size() + 1;
    offset_ = static_cast<std::int64_t>(100 * ++handedOut_);
    return Read::Line;
  }
  std::int64_t lineOffset() const override { return offset_; }
  std::size_t lineBytes() const override { return bytes_; }
  ScanOutcome skipFromLine(std::string_view) override { return skipFromEnd(); }
  ScanOutcome skipFromEnd() override {
    ++skips;
    return message_ + 1 < messages_.size() ? ScanOutcome::Skipped : ScanOutcome::MailboxEnded;
  }
  bool atEnd() override { return message_ + 1 >= messages_.size(); }
  int error() const override { return handedOut_ == failAfter ? EIO : 0; }
  bool opensAnother() const override { return false; }

  int skips = 0;
  std::size_t failAfter = static_cast<std::size_t>(-1);

 private:
  std::vector<Lines> messages_;
  std::size_t message_ = 0;
  std::size_t line_ = 0;
  bool started_ = false;
  std::size_t handedOut_ = 0;
  std::int64_t offset_ = 0;
  std::size_t bytes_ = 0;
};

class MessageSourceTest : public ::testing::Test {
 protected:
  ListSource& Use(std::vector<Lines> messages) {
    auto source = std::make_unique<ListSource>(std::move(messages));
    ListSource& kept = *source;
    ctx.scanner.source = std::move(source);
    return kept;
  }
  ScanOutcome Next() {
    ScanOutcome outcome = ScanMessage(ctx);
    return outcome == ScanOutcome::Complete ? SettleMessage(ctx) : outcome;
  }

  RunInputs inputs;
  OptionSet options;
  test::RecordingObserver observer;
  RunContext ctx{inputs, options, observer, SystemPlatform()};
};

const Lines kFirst = {"From: Ann <ann@example.com>", "Subject: Lunch",
                      "Date: Tue, 5 Mar 1996 14:05:09 +0000", "", "body"};
const Lines kSecond = {"Subject: Supper", "From: bob@example.com", "", "more"};

TEST_F(MessageSourceTest, ReadsTheHeaderOfWhatTheSourceGives) {
  Use({kFirst, kSecond});
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(ctx.message.lines, kFirst);
  EXPECT_EQ(ctx.message.subjectText, "Lunch");
  EXPECT_EQ(ctx.message.senderName, "Ann");
  EXPECT_EQ(ctx.message.dateText, "96- 3- 5");
  EXPECT_EQ(ctx.message.messageDate.hour, 14);
  EXPECT_TRUE(ctx.message.separatorLine.empty());
  EXPECT_EQ(ctx.message.mailboxOffset, 100);  // where its first line begins
  EXPECT_EQ(ctx.box.bytesRead, 28 + 15 + 37 + 1 + 5);  // as the source counts them

  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(ctx.message.lines, kSecond);
  EXPECT_EQ(ctx.message.subjectText, "Supper");
  EXPECT_EQ(ctx.message.mailboxOffset, 600);
  EXPECT_EQ(ctx.message.dateText, "No Date");
}

TEST_F(MessageSourceTest, TheDateFilterSkipsThroughTheSource) {
  ListSource& source = Use({kFirst, kSecond});
  options.setOn(Option::allDates, false);
  ctx.run.rangeStartDay = DayNumber(1996, 4, 1);
  ctx.run.rangeEndDay = DayNumber(1996, 4, 30);
  EXPECT_EQ(Next(), ScanOutcome::Skipped);
  EXPECT_EQ(source.skips, 1);
  ASSERT_EQ(Next(), ScanOutcome::Complete);
  EXPECT_EQ(ctx.message.subjectText, "Supper");
}

TEST_F(MessageSourceTest, AFailedReadEndsTheScan) {
  ListSource& source = Use({kFirst, kSecond});
  source.failAfter = 2;
  EXPECT_EQ(Next(), ScanOutcome::ReadFailed);
  EXPECT_EQ(ctx.scanner.source->error(), EIO);
}

TEST_F(MessageSourceTest, AnEmptySourceHasNoMessage) {
  Use({});
  EXPECT_EQ(Next(), ScanOutcome::MailboxEnded);
}

}  // namespace
}  // namespace parlune
