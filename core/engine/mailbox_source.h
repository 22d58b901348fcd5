// The mailbox file as a message source: split into messages at its
// separator lines, by the strict test or, with unixfrom, the Unix one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/message_source.h"
#include "core/options/option_set.h"
#include "core/platform/line_reader.h"

namespace parlune {

// True for a separator line: it holds "From ", "@" and ":", one of the month
// names and one of the weekday names, anywhere, case-sensitive.
bool IsSeparatorLine(std::string_view line);

class MailboxSource final : public MessageSource {
 public:
  // `mailbox` is not owned and must outlive the source. The separator lines
  // it meets are counted in the counts of the message being read.
  MailboxSource(LineReader& mailbox, const OptionSet& options)
      : reader_(mailbox), options_(options) {}

  void beginMessage(MessageRecord& message) override;
  Read nextLine(MessageRecord& message, std::string_view& line) override;
  std::int64_t lineOffset() const override { return lineOffset_; }
  std::size_t lineBytes() const override { return lineBytes_; }
  std::string_view lineEnd() const override { return lineEnd_; }
  bool quotesFromLines() const override { return true; }
  bool lineGoesOn() const override { return !lastWasCarried_ && reader_.lineGoesOn(); }
  bool nextPiece(std::string_view& piece) override;
  ScanOutcome skipFromLine(std::string_view line) override;
  ScanOutcome skipFromEnd() override;
  bool atEnd() override { return reader_.atEnd(); }
  int error() const override { return reader_.error(); }
  bool opensAnother() const override { return pending_.has_value(); }

  // A line that stopped a skip, waiting to be line 1 of the next message.
  bool carriesLine() const { return carried_.has_value(); }

 private:
  // A separator line that ended a message, waiting to open the next one.
  struct PendingSeparator {
    std::string line;
    DateParts date;
    std::string dateText;
    std::int64_t offset = 0;  // where the line begins in the mailbox
  };

  bool passesSeparatorTest(ScanCounts& counts, std::string_view line);
  bool stopsSkip(std::string_view line) const;
  PendingSeparator readSeparator(std::string_view line) const;
  bool meetSeparator(MessageRecord& message, std::string_view line);
  ScanOutcome skip(std::optional<std::string_view> currentLine, bool passOver);
  // Reads past the pieces that are left of the line read last, counting
  // their bytes in lineBytes_.
  void passRestOfLine();

  LineReader& reader_;
  const OptionSet& options_;
  bool awaitingFirstSeparator_ = true;
  std::optional<PendingSeparator> pending_;
  std::optional<std::string> carried_;
  std::size_t carriedLineEnd_ = 0;  // bytes of the carried line's line end
  std::string_view carriedLineEndText_;
  std::int64_t carriedOffset_ = 0;  // where the carried line begins in the mailbox
  // The carried line, handed out as line 1 of the message being read.
  std::optional<std::string> current_;
  bool currentIsCarried_ = false;  // nextLine hands out current_ next
  // The line handed out last is the carried one. A skip that it starts must
  // not stop at it again: the line would be carried for ever.
  bool lastWasCarried_ = false;
  std::int64_t lineOffset_ = 0;  // where the line handed out last begins
  std::size_t lineBytes_ = 0;
  std::string_view lineEnd_;
};

}  // namespace parlune
