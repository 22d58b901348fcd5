// Splitting a mailbox into messages at its separator lines. A separator
// line that ends a message waits to open the next; the mailbox's first one
// is its message's own first line. A message the date filter rejects is
// passed over to the next line that bears a separator's marks, which then
// becomes line 1 of the next message.
#include "core/engine/mailbox_source.h"

#include <algorithm>
#include <utility>

#include "core/base/text.h"
#include "core/engine/naming.h"
#include "core/engine/sender_date.h"
#include "core/engine/unix_separator.h"

namespace parlune {
namespace {

bool ContainsAny(std::string_view line, const auto& names) {
  return std::any_of(names.begin(), names.end(),
                     [line](std::string_view name) { return Contains(line, name); });
}

// The marks a skip stops at: "From ", "@" and ":", without the name tests.
// The at sign is looked for first: most lines have none, and one memchr
// tells that.
bool HasSeparatorMarks(std::string_view line) {
  return line.find('@') != std::string_view::npos && line.find(':') != std::string_view::npos &&
         Contains(line, "From ");
}

// Where the reader stands after a line: the mailbox end, a failed read taken
// for the end, or more to come.
enum class AfterLine { More, End, Failed };

AfterLine CheckEnd(LineReader& reader) {
  if (!reader.atEnd()) return AfterLine::More;
  return reader.error() != 0 ? AfterLine::Failed : AfterLine::End;
}

ScanOutcome EndOfReading(const LineReader& reader) {
  return reader.error() != 0 ? ScanOutcome::ReadFailed : ScanOutcome::MailboxEnded;
}

}  // namespace

bool IsSeparatorLine(std::string_view line) {
  return HasSeparatorMarks(line) && ContainsAny(line, kMonthNames) &&
         ContainsAny(line, kWeekdayNames);
}

// The separator test the options choose. Under the strict test the lines that
// the Unix test would take are counted as well, for the mailbox's hint line.
bool MailboxSource::passesSeparatorTest(ScanCounts& counts, std::string_view line) {
  if (options_.isOn(Option::unixSeparators)) return IsUnixSeparatorLine(line);
  if (IsUnixSeparatorLine(line)) ++counts.unixSeparatorLines;
  bool strict = IsSeparatorLine(line);
  if (strict) ++counts.separatorLines;
  return strict;
}

// Where a skip stops: under the Unix rule at its separator lines, else at
// the strict test's marks alone.
bool MailboxSource::stopsSkip(std::string_view line) const {
  return options_.isOn(Option::unixSeparators) ? IsUnixSeparatorLine(line)
                                               : HasSeparatorMarks(line);
}

MailboxSource::PendingSeparator MailboxSource::readSeparator(std::string_view line) const {
  PendingSeparator separator;
  separator.date = options_.isOn(Option::unixSeparators) ? UnixSeparatorDate(line)
                                                         : ParseDateText(MidToEnd(line, 6));
  if (separator.date.usable())
    separator.dateText = FormatDateText(separator.date, options_.isOn(Option::monthDayYear));
  return separator;
}

// A separator line either ends the message, becoming the pending separator
// (true), or is the message's own opening separator when none was met yet.
bool MailboxSource::meetSeparator(MessageRecord& message, std::string_view line) {
  if (!passesSeparatorTest(message.counts, line)) return false;
  PendingSeparator separator = readSeparator(line);
  if (!awaitingFirstSeparator_) {
    separator.line = line;
    separator.offset = lineOffset_;
    pending_ = std::move(separator);
    return true;
  }
  message.separatorInLines = true;
  message.separatorLine = line;
  message.mailboxOffset = lineOffset_;
  message.separatorDate = separator.date;
  message.separatorDateText = std::move(separator.dateText);
  awaitingFirstSeparator_ = false;
  return false;
}

void MailboxSource::beginMessage(MessageRecord& message) {
  if (pending_) {
    message.separatorLine = std::move(pending_->line);
    message.mailboxOffset = pending_->offset;
    message.separatorDate = pending_->date;
    message.separatorDateText = std::move(pending_->dateText);
    pending_.reset();
  }
  current_ = std::exchange(carried_, std::nullopt);
  currentIsCarried_ = current_.has_value();
}

MessageSource::Read MailboxSource::nextLine(MessageRecord& message, std::string_view& line) {
  lastWasCarried_ = std::exchange(currentIsCarried_, false);
  if (lastWasCarried_) {
    line = *current_;
    lineBytes_ = current_->size() + carriedLineEnd_;
    lineEnd_ = carriedLineEndText_;
    lineOffset_ = carriedOffset_;
  } else {
    lineOffset_ = reader_.position();
    if (!reader_.nextLine(line)) return reader_.error() != 0 ? Read::Failed : Read::SourceEnded;
    lineBytes_ = line.size() + reader_.lineEndLength();
    lineEnd_ = reader_.lineEnd();
  }
  if (!meetSeparator(message, line)) return Read::Line;
  // A separator line longer than a piece is taken by its first piece.
  if (!lastWasCarried_) passRestOfLine();
  return Read::MessageEnded;
}

bool MailboxSource::nextPiece(std::string_view& piece) {
  if (!reader_.nextLine(piece)) return false;
  lineBytes_ = piece.size() + reader_.lineEndLength();
  lineEnd_ = reader_.lineEnd();
  return true;
}

void MailboxSource::passRestOfLine() {
  std::string_view piece;
  while (reader_.lineGoesOn() && reader_.nextLine(piece))
    lineBytes_ += piece.size() + reader_.lineEndLength();
}

ScanOutcome MailboxSource::skipFromLine(std::string_view line) {
  return skip(line, lastWasCarried_);
}

ScanOutcome MailboxSource::skipFromEnd() {
  std::optional<std::string_view> currentLine;
  if (pending_) currentLine = pending_->line;
  return skip(currentLine, false);
}

// A carried line that stopped a skip before is passed over this time
// (`passOver`), so that a skip always moves on (a "Date: " line holding
// "From ", "@" and ":" would otherwise reject its message again and again).
ScanOutcome MailboxSource::skip(std::optional<std::string_view> currentLine, bool passOver) {
  std::string_view line = currentLine.value_or(std::string_view{});
  bool haveLine = currentLine.has_value();
  bool isPiece = false;
  passOver = passOver && haveLine;
  for (;;) {
    // Copied before the end test: looking for the end may refill the
    // reader's buffer under the view, and the current line may be the
    // pending separator, which is cleared below.
    std::optional<std::string> stop;
    if (haveLine && !passOver && !isPiece && stopsSkip(line)) stop.emplace(line);
    passOver = false;
    // A line that stops the skip is carried by its first piece.
    if (stop) {
      std::string_view rest;
      while (reader_.lineGoesOn() && reader_.nextLine(rest)) {
      }
    }
    switch (CheckEnd(reader_)) {
      case AfterLine::More:
        break;
      case AfterLine::End:
        return ScanOutcome::MailboxEnded;
      case AfterLine::Failed:
        return ScanOutcome::ReadFailed;
    }
    if (stop) {
      // The stopping line is always the one the reader returned last.
      carriedLineEnd_ = reader_.lineEndLength();
      carriedLineEndText_ = reader_.lineEnd();
      carried_ = std::move(*stop);
      carriedOffset_ = lineOffset_;
      pending_.reset();
      awaitingFirstSeparator_ = true;
      return ScanOutcome::Skipped;
    }
    lineOffset_ = reader_.position();
    isPiece = reader_.lineGoesOn();  // the pieces after a line's first are not lines
    if (!reader_.nextLine(line)) return EndOfReading(reader_);
    haveLine = true;
  }
}

}  // namespace parlune
