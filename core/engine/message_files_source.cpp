// One message per file. The file's time stands where a separator line's
// date would: it dates a message that has no Date: field.
#include "core/engine/message_files_source.h"

#include <ctime>

#include "core/engine/compressed_input.h"
#include "core/engine/naming.h"

namespace parlune {
namespace {

// Each file's LineReader reads in blocks of 1 << 16 = 65536 bytes.
constexpr std::size_t kBlock = 1 << 16;

// The file time as local date parts, in the time zone the platform gives.
DateParts LocalDateOf(Platform& platform, FileTime time) {
  DateParts date;
  // A file time at or before zero seconds leaves the date parts as default-constructed.
  if (time.seconds <= 0) return date;
  // The bias in minutes is subtracted and the result read as UTC: a bias of -60 turns 3600 seconds
  // into 7200, read as 02:00.
  std::time_t local =
      static_cast<std::time_t>(time.seconds - std::int64_t{platform.timeZone().biasMinutes} * 60);
  std::tm parts{};
  if (::gmtime_r(&local, &parts) == nullptr) return date;
  date.year = static_cast<std::int16_t>(parts.tm_year + 1900);
  date.month = static_cast<std::int16_t>(parts.tm_mon + 1);
  date.day = static_cast<std::int16_t>(parts.tm_mday);
  // tm_wday counts from 0 for Sunday, so weekday runs 1 to 7.
  date.weekday = static_cast<std::int16_t>(parts.tm_wday + 1);
  date.hour = static_cast<std::int16_t>(parts.tm_hour);
  date.minute = static_cast<std::int16_t>(parts.tm_min);
  date.second = static_cast<std::int16_t>(parts.tm_sec);
  return date;
}

}  // namespace

void MessageFilesSource::closeFile() {
  // base_ grows by how far the reader got, so offsets run on into the next file.
  if (reader_) base_ += reader_->position();
  reader_.reset();
}

void MessageFilesSource::beginMessage(MessageRecord& message) {
  closeFile();
  // Past the last file no reader is opened, and nextLine reports SourceEnded.
  if (next_ >= files_.size()) return;
  const MessageFileEntry& file = files_[next_++];
  message.mailboxOffset = base_;
  message.separatorDate = LocalDateOf(platform_, file.time);
  if (message.separatorDate.usable())
    message.separatorDateText =
        FormatDateText(message.separatorDate, options_.isOn(Option::monthDayYear));
  int error = 0;
  auto input = OpenMailboxInput(platform_, file.path, error);
  if (!input) {
    // A failure that reports no error code becomes EIO, so error_ is never left 0 on failure.
    error_ = error != 0 ? error : EIO;
    return;
  }
  reader_ = std::make_unique<LineReader>(std::move(input), kBlock, pieceLimit_);
}

MessageSource::Read MessageFilesSource::nextLine(MessageRecord&, std::string_view& line) {
  if (error_ != 0) return Read::Failed;
  if (!reader_) return Read::SourceEnded;
  // Taken before the read, so it is where the line begins.
  lineOffset_ = base_ + reader_->position();
  if (reader_->nextLine(line)) {
    lineBytes_ = line.size() + reader_->lineEndLength();
    lineEnd_ = reader_->lineEnd();
    return Read::Line;
  }
  lineBytes_ = 0;
  if (reader_->error() != 0) {
    error_ = reader_->error();
    return Read::Failed;
  }
  // The end of one file ends its message; only the last file's end ends the source.
  return next_ < files_.size() ? Read::MessageEnded : Read::SourceEnded;
}

bool MessageFilesSource::nextPiece(std::string_view& piece) {
  // Needs an open reader. A piece expected but not read is a failure.
  if (!reader_->nextLine(piece)) {
    error_ = reader_->error() != 0 ? reader_->error() : EIO;
    return false;
  }
  lineBytes_ = piece.size() + reader_->lineEndLength();
  lineEnd_ = reader_->lineEnd();
  return true;
}

// The rest of a file is simply not read.
ScanOutcome MessageFilesSource::skipFromLine(std::string_view) {
  closeFile();
  return next_ < files_.size() ? ScanOutcome::Skipped : ScanOutcome::MailboxEnded;
}

ScanOutcome MessageFilesSource::skipFromEnd() { return skipFromLine({}); }

bool MessageFilesSource::atEnd() {
  if (error_ != 0) return true;
  // Ended on an error, or once no file is left and the open one, if any, is exhausted.
  return next_ >= files_.size() && (!reader_ || reader_->atEnd());
}

}  // namespace parlune
