// Where a run's messages come from. A source hands out one message at a
// time, line by line, with where each line begins and the separator line
// that opened the message when it had one; the scanner reads the header
// from what it is given and never reads the input itself. The mailbox file
// split at its separator lines (mailbox_source.h) is one such source; a
// folder of message files or a single message file would be others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/engine/message_record.h"

namespace parlune {

enum class ScanOutcome {
  Complete,      // the record holds a whole message
  Skipped,       // the date filter rejected the message; its record is to be ignored
  MailboxEnded,  // a skip ran into the end of the input; no further message
  ReadFailed,    // the input could not be read on; MessageSource::error() tells why
};

class MessageSource {
 public:
  enum class Read {
    Line,          // the message's next line
    MessageEnded,  // a line that ends the message (it opens the next one)
    SourceEnded,   // nothing more to read
    Failed,        // the input could not be read on; error() tells why
  };

  virtual ~MessageSource() = default;

  // Begins the next message in `message` (emptied by the caller): when a
  // separator line met at the end of the last message opens it, its line,
  // date and offset are set there (separatorLine, separatorDate,
  // separatorDateText, mailboxOffset).
  virtual void beginMessage(MessageRecord& message) = 0;

  // The message's next line, valid until the next call. A separator line
  // that the message holds as its own first line is a Line, and is recorded
  // in `message` as well (separatorInLines). What the source counts of its
  // input (separator lines) goes to message.counts.
  virtual Read nextLine(MessageRecord& message, std::string_view& line) = 0;

  // Of the line handed out last: where it begins in the input, and its bytes
  // with its line end. After MessageEnded: those of the line that ended the
  // message, 0 when the message ended without one (a file's end).
  virtual std::int64_t lineOffset() const = 0;
  virtual std::size_t lineBytes() const = 0;
  // The line end of the line handed out last, as the input had it. A source
  // whose lines have no line ends of their own hands out LF.
  virtual std::string_view lineEnd() const { return "\n"; }
  // Whether the input quoted a message's lines that begin "From " (">From "),
  // as a mailbox file does; a file of one message holds them as they are.
  virtual bool quotesFromLines() const { return false; }

  // True when the line handed out last (or its piece handed out last) is
  // only a piece of a longer line, without a line end: nextPiece() hands out
  // the next piece. Only the first piece is examined as a line.
  virtual bool lineGoesOn() const { return false; }
  // The next piece of that line, valid until the next call; lineBytes() and
  // lineEnd() are then the piece's. False when the input could not be read
  // on (error() tells why).
  virtual bool nextPiece(std::string_view& piece) {
    static_cast<void>(piece);
    return false;
  }

  // Passes over the rest of a rejected message, from the line handed out
  // last (`line`, the one being examined). Returns Skipped, MailboxEnded or
  // ReadFailed.
  virtual ScanOutcome skipFromLine(std::string_view line) = 0;
  // The same once nextLine has ended the message.
  virtual ScanOutcome skipFromEnd() = 0;

  // Between messages: no more to read (a failed read counts as the end), the
  // errno of that failure or 0, and whether a line that ended the last
  // message waits to open one more.
  virtual bool atEnd() = 0;
  virtual int error() const = 0;
  virtual bool opensAnother() const = 0;
};

}  // namespace parlune
