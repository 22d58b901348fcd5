// Reads a mailbox as lines.
//
// A line ends at CR LF, at a lone CR or at a lone LF, so mailboxes written by
// Unix mail programs (LF) read the same as their CR LF copies. The last line
// may lack its line end. Bytes are read in large blocks and line ends are
// found with memchr, so the cost is one pass over the file. Lines of any
// length are returned whole, or, given a piece limit, a line longer than it
// in pieces of that many bytes, so that no line is ever held whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform/platform.h"

namespace parlune {

class LineReader {
 public:
  static constexpr std::size_t kWholeLines = static_cast<std::size_t>(-1);

  // Takes ownership of `file`. `blockSize` is the size of one read;
  // `pieceLimit` the longest piece of a line returned at once.
  explicit LineReader(std::unique_ptr<InputFile> file, std::size_t blockSize = 1 << 20,
                      std::size_t pieceLimit = kWholeLines);

  // Reads the next line into `line` (without its line end). Returns false at
  // the end of the file or after a read failure (see error()). The view stays
  // valid until the next call to nextLine().
  bool nextLine(std::string_view& line);

  // True when no byte is left to read: the line last returned was the last.
  // A read failure also counts as the end; error() tells them apart.
  bool atEnd();

  // errno of the read failure that stopped the reader, or 0.
  int error() const { return error_; }

  // True when what nextLine() returned last is a piece of a longer line
  // that the next call goes on with: it has no line end.
  bool lineGoesOn() const { return goesOn_; }

  // Bytes of the line end that followed the line last returned: 2 for CR LF,
  // 1 for a lone CR or LF, 0 for a last line without one.
  std::size_t lineEndLength() const { return lineEndLength_; }
  // The line end itself: "\r\n", "\r", "\n" or "".
  std::string_view lineEnd() const { return lineEnd_; }
  // Bytes of the file consumed so far: where the next line begins.
  std::int64_t position() const { return consumedBefore_ + static_cast<std::int64_t>(begin_); }

 private:
  bool fill();  // reads one more block; false at the end or on failure
  // Reads on until `count` unread bytes are held; false when fewer remain.
  bool hold(std::size_t count);
  // Position in buffer_ of the next byte `c` at or after begin_, or end_;
  // `at` remembers it between calls.
  std::size_t nextOf(char c, std::size_t& at);

  std::unique_ptr<InputFile> file_;
  std::size_t blockSize_;
  std::size_t pieceLimit_;
  bool goesOn_ = false;
  std::string buffer_;  // unread bytes start at begin_
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::int64_t consumedBefore_ = 0;  // bytes dropped from the front of buffer_
  bool eof_ = false;
  int error_ = 0;
  std::size_t lineEndLength_ = 0;
  std::string_view lineEnd_;  // one of the static line end texts
  std::size_t crAt_ = 0;      // see nextOf()
  std::size_t lfAt_ = 0;
};

}  // namespace parlune
