// A message's stored lines once they no longer fit in memory: the text past
// the threshold goes to a scratch file in pieces and is read back from it.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/engine/message_record.h"

namespace parlune {

void MessageLines::startSpill() {
  int error = 0;
  spill_ = place_->platform->createScratchFile(place_->directory, error);
  if (!spill_) spillError_ = error != 0 ? error : EIO;
}

void MessageLines::spillLine() {
  ++spilledLines_;
  const bool moved = std::exchange(lineMoved_, false);
  if (spillError_ != 0) return;  // the text is lost; the scan reports the failure
  if (!moved) pending_ += last_;
  pending_ += lineEnd_;
  if (pending_.size() >= kSpillChunk) flushSpill();
}

void MessageLines::spillOpenLine() {
  const std::size_t start = startOf(ends_.size());
  startSpill();
  last_.assign(text_, start, std::min(text_.size() - start, kLinePieceLimit));
  if (spillError_ == 0) pending_.append(text_, start);
  text_.resize(start);
  text_.shrink_to_fit();  // the room the line took is not needed again
  lineMoved_ = true;
}

void MessageLines::appendToLine(std::string_view more) {
  if (!spilling()) {
    text_ += more;
    if (limit() != 0 && text_.size() >= limit()) spillOpenLine();
    return;
  }
  if (!std::exchange(lineMoved_, true) && spillError_ == 0) pending_ += last_;
  if (last_.size() < kLinePieceLimit) last_.append(more.substr(0, kLinePieceLimit - last_.size()));
  if (spillError_ != 0) return;
  pending_ += more;
  if (pending_.size() >= kSpillChunk) flushSpill();
}

int MessageLines::flushSpill() {
  if (spill_ == nullptr || pending_.empty() || spillError_ != 0) return spillError_;
  spillError_ = spill_->append(pending_);
  if (spillError_ != 0) return spillError_;
  spilledBytes_ += pending_.size();
  pending_.clear();
  // A long line moved here at once leaves more room than a piece needs.
  if (pending_.capacity() > 2 * kSpillChunk) std::string().swap(pending_);
  return 0;
}

std::uint64_t MessageLines::startAt(std::size_t first) const {
  if (first < ends_.size()) return startOf(first);
  if (first >= size()) return totalSize();
  if (first == ends_.size()) return text_.size();
  if (first == markLine_) return markAt_;
  // Spilled lines are not indexed: a caller asking for one is wrong.
  throw std::logic_error("the start of a spilled line that was not marked");
}

std::size_t MessageLines::readText(std::size_t first, std::uint64_t offset, char* out,
                                   std::size_t size) const {
  const std::uint64_t total = totalSize();
  std::uint64_t at = startAt(first) + offset;
  if (at >= total) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, total - at));
  std::size_t copied = 0;
  if (at < text_.size()) {
    copied = text_.copy(out, size, static_cast<std::size_t>(at));
    at += copied;
  }
  // Then the scratch file, then what is still held for it.
  while (copied < size && at - text_.size() < spilledBytes_) {
    const std::uint64_t inFile = at - text_.size();
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - copied, spilledBytes_ - inFile));
    int error = 0;
    const std::ptrdiff_t got = spill_->readAt(inFile, out + copied, want, error);
    if (got <= 0) {
      readError_ = got < 0 ? error : EIO;  // the file is shorter than what was written to it
      return copied;
    }
    copied += static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
  }
  if (copied < size) {
    const std::size_t inPending = static_cast<std::size_t>(at - text_.size() - spilledBytes_);
    copied += pending_.copy(out + copied, size - copied, inPending);
  }
  return copied;
}

MessageLines::SpilledText MessageLines::spilledText(std::size_t first,
                                                    std::string_view& inMemory) const {
  const std::uint64_t at = startAt(first);
  SpilledText spilled;
  if (at < text_.size()) {
    inMemory = std::string_view(text_).substr(static_cast<std::size_t>(at));
  } else {
    inMemory = {};
    spilled.offset = std::min(at - text_.size(), spilledBytes_);
  }
  if (spill_ == nullptr) return spilled;
  spilled.file = spill_;
  spilled.size = spilledBytes_ - spilled.offset;
  return spilled;
}

}  // namespace parlune
