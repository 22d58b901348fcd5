// Splits a file into CR-ended lines over one growing buffer.
//
// The buffer holds the unread bytes in [begin_, end_). Each read appends one
// block after end_, first moving the unread bytes down to the start, so the
// buffer only grows while a single line is longer than what it holds.
// Whenever a line is handed out, the two bytes after its CR have been read
// as well (or the end of the file seen): the LF that may belong to the line
// end is always settled, and atEnd() never has to read past a line already
// handed out, which keeps that line's view valid.
#include "core/platform/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace parlune {

LineReader::LineReader(std::unique_ptr<InputFile> file, std::size_t blockSize)
    : file_(std::move(file)), blockSize_(std::max<std::size_t>(blockSize, 1)) {}

bool LineReader::fill() {
  if (eof_ || error_ != 0) return false;
  if (begin_ > 0) {
    consumedBefore_ += static_cast<std::int64_t>(begin_);
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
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

bool LineReader::nextLine(std::string_view& line) {
  std::size_t scanned = 0;  // bytes after begin_ already known to hold no CR
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const void* cr = std::memchr(start + scanned, '\r', end_ - begin_ - scanned);
    if (cr != nullptr) {
      auto length = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
      // Read on until the two bytes after the CR are here (fill keeps the line).
      while (end_ - begin_ < length + 3 && fill()) {
      }
      std::size_t next = begin_ + length + 1;
      if (next < end_ && buffer_[next] == '\n') ++next;
      line = std::string_view(buffer_.data() + begin_, length);
      begin_ = next;
      return true;
    }
    scanned = end_ - begin_;
    if (!fill()) break;
  }
  // A last line without a CR; after a read failure it is incomplete and dropped.
  if (error_ != 0 || begin_ == end_) return false;
  line = std::string_view(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  return true;
}

bool LineReader::atEnd() {
  // Only before the first line can the buffer be empty with the end unknown.
  while (begin_ == end_ && fill()) {
  }
  // After a failure, only lines whose CR was read before it are still returned.
  if (error_ != 0) return std::memchr(buffer_.data() + begin_, '\r', end_ - begin_) == nullptr;
  return begin_ == end_;
}

}  // namespace parlune
