// Splits a file into lines over one growing buffer.
//
// The buffer holds the unread bytes in [begin_, end_). Each read appends one
// block after end_, first moving the unread bytes down to the start, so the
// buffer only grows while a single line (or piece) is longer than what it
// holds. Whenever a line is handed out, the bytes after its line end have
// been read as well (two after a CR, one after an LF; a byte after a piece)
// or the end of the file seen: the
// LF that may belong to a CR is always settled, and atEnd() never has to read
// past a line already handed out, which keeps that line's view valid.
//
// The next CR and the next LF are each remembered once found, so a file that
// uses only one of them is not searched to its block's end for the other on
// every line: each byte is looked at a bounded number of times.
#include "core/platform/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace parlune {

LineReader::LineReader(std::unique_ptr<InputFile> file, std::size_t blockSize,
                       std::size_t pieceLimit)
    : file_(std::move(file)),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      pieceLimit_(std::max<std::size_t>(pieceLimit, 1)) {}

bool LineReader::fill() {
  if (eof_ || error_ != 0) return false;
  if (begin_ > 0) {
    consumedBefore_ += static_cast<std::int64_t>(begin_);
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    crAt_ = crAt_ > begin_ ? crAt_ - begin_ : 0;
    lfAt_ = lfAt_ > begin_ ? lfAt_ - begin_ : 0;
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() - end_ < blockSize_)
    buffer_.resize(std::max(buffer_.size() * 2, end_ + blockSize_));
  int error = 0;
  std::ptrdiff_t count = file_->read(buffer_.data() + end_, blockSize_, error);
  if (count < 0) {
    error_ = error != 0 ? error : EIO;
    return false;
  }
  if (count == 0) {
    eof_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(count);
  return true;
}

bool LineReader::hold(std::size_t count) {
  while (end_ - begin_ < count) {
    if (!fill()) return false;
  }
  return true;
}

// [begin_, at) never holds `c`: `at` is where the last search found it, or
// end_ when the search reached the end of what was read.
std::size_t LineReader::nextOf(char c, std::size_t& at) {
  if (at < begin_) at = begin_;
  if (at < end_ && buffer_[at] == c) return at;
  const void* found = std::memchr(buffer_.data() + at, c, end_ - at);
  at = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data())
                        : end_;
  return at;
}

bool LineReader::nextLine(std::string_view& line) {
  goesOn_ = false;
  for (;;) {
    std::size_t stop = std::min(nextOf('\r', crAt_), nextOf('\n', lfAt_));
    // A line longer than a piece goes out in pieces, however much of it was
    // read: a line is cut the same way whatever the block size. A byte
    // after the piece is held, so that atEnd() needs no read under its view.
    if (std::min(stop, end_) - begin_ > pieceLimit_) {
      line = std::string_view(buffer_.data() + begin_, pieceLimit_);
      lineEndLength_ = 0;
      lineEnd_ = "";
      begin_ += pieceLimit_;
      goesOn_ = true;
      return true;
    }
    if (stop < end_) {
      std::size_t length = stop - begin_;
      bool cr = buffer_[stop] == '\r';
      // Read on until the bytes after the line end are here (fill keeps the line).
      hold(length + (cr ? 3 : 2));
      std::size_t next = begin_ + length + 1;
      if (cr && next < end_ && buffer_[next] == '\n') ++next;
      line = std::string_view(buffer_.data() + begin_, length);
      lineEndLength_ = next - begin_ - length;
      lineEnd_ = !cr ? "\n" : lineEndLength_ == 2 ? "\r\n" : "\r";
      begin_ = next;
      return true;
    }
    if (!fill()) break;
  }
  // A last line without a line end; after a read failure it is incomplete and dropped.
  if (error_ != 0 || begin_ == end_) return false;
  line = std::string_view(buffer_.data() + begin_, end_ - begin_);
  lineEndLength_ = 0;
  lineEnd_ = "";
  begin_ = end_;
  return true;
}

bool LineReader::atEnd() {
  // Only before the first line can the buffer be empty with the end unknown.
  while (begin_ == end_ && fill()) {
  }
  // After a failure, only lines whose line end was read before it are still returned.
  if (error_ != 0) return std::min(nextOf('\r', crAt_), nextOf('\n', lfAt_)) == end_;
  return begin_ == end_;
}

}  // namespace parlune
