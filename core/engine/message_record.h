// The records an extraction run fills: a date read from a message, the
// message being scanned, and the list of files written from a mailbox.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/date_parts.h"
#include "core/platform/platform.h"

namespace parlune {

// What places a message in its thread: its own Message-ID and the ones it
// answers, oldest first, the message it answers directly last (References,
// or In-Reply-To where there are none). Identifiers are kept without their
// angle brackets and hold no white space.
//
// Every message of a mailbox keeps its keys until the mailbox is done, so
// they are one string, each identifier ended by a blank: a string per
// identifier left the heap so scattered that decoding the messages that
// followed slowed by a tenth. (Its members are defined in thread_headers.cpp.)
class ThreadKeys {
 public:
  ThreadKeys() = default;
  ThreadKeys(std::string_view messageId, const std::vector<std::string>& references);

  std::string_view messageId() const;
  std::vector<std::string_view> references() const;
  bool hasReferences() const;
  bool operator==(const ThreadKeys&) const = default;

  // The one string, to be kept elsewhere and made keys again.
  const std::string& packed() const { return ids_; }
  static ThreadKeys fromPacked(std::string_view packed);

 private:
  std::string ids_;  // empty: no identifier at all
};

// The three fields as read, unfolded, while a header is being scanned.
struct ThreadFieldTexts {
  std::string messageId;
  std::string inReplyTo;
  std::string references;
  std::string date;         // the index page orders by the zone the date names
  std::string gmailLabels;  // X-Gmail-Labels, shown on the index page
  std::string ThreadFieldTexts::*current = nullptr;  // the field a folded line continues
  bool headerEnded = false;
};

// One attachment to copy after the message file is written.
struct AttachmentCopy {
  std::string source;
  std::string target;
};

// Where a piece of content goes: returns 0, or an errno that ends the
// writing.
using ContentSink = std::function<int(std::string_view)>;

// The content of a saved part that is not held in memory: it is decoded
// from the message a piece at a time each time it is written, so that a
// large attachment never stands whole in memory.
class PartContent {
 public:
  virtual ~PartContent() = default;
  // Hands the decoded content to `sink` in pieces; returns 0, or the first
  // non-zero value the sink returned (nothing more is handed on then).
  virtual int writeTo(const ContentSink& sink) const = 0;
};

// A MIME part that is saved beside the message file (decodemime).
struct MessagePart {
  std::string suggestedName;  // the part's own file name, decoded; may be empty or hostile
  std::string contentType;    // "image/jpeg"
  std::string bytes;          // the decoded content, when it is held (no `content`)
  std::shared_ptr<const PartContent> content;  // else where it is read from
  std::uint64_t contentSize = 0;               // the bytes `content` gives
  std::string fileName;  // the safe name it is saved under, chosen with the message file's name
  std::string missing;   // why it was not saved, when the run ended before it was

  std::uint64_t size() const { return content ? contentSize : bytes.size(); }
  int writeTo(const ContentSink& sink) const {
    if (content) return content->writeTo(sink);
    return sink(bytes);
  }
  // The whole content, for the few users that need it at once.
  std::string wholeContent() const {
    if (!content) return bytes;
    std::string whole;
    whole.reserve(contentSize);
    content->writeTo([&whole](std::string_view piece) {
      whole += piece;
      return 0;
    });
    return whole;
  }
};

// Where a message's text goes once it is too large to keep in memory: a
// scratch file in `directory`, made through `platform` (null: the text stays
// in memory whatever its size), once the text kept in memory has reached
// `threshold` bytes.
struct SpillPlace {
  Platform* platform = nullptr;
  std::string directory;
  std::size_t threshold = 0;
};

// Text kept in memory before a message's further lines go to a scratch file.
// A run holds two messages at once (one scanned while the other is written),
// each with this text, the room its buffer grew to, and a copy in its file's
// head: some 4 x this at the most.
inline constexpr std::size_t kSpillThreshold = std::size_t{4} << 20;
// A list whose spill is held keeps up to this many times the threshold in
// memory before it spills all the same.
inline constexpr std::size_t kHeldSpillFactor = 16;
// Spilled text is appended, and read back, in pieces of this size.
inline constexpr std::size_t kSpillChunk = std::size_t{1} << 20;
// A line longer than this is read in pieces of this size: only the first is
// examined as a line (header fields, separators), and of a spilled line only
// that much of its beginning stays in memory.
inline constexpr std::size_t kLinePieceLimit = std::size_t{256} << 10;

// The stored lines of a message in one buffer: each line's bytes followed by
// the line end the message file gives it, so that the file's body is one
// stretch of that buffer. Lines are seen as views, valid until the list
// changes.
//
// Given a SpillPlace, a list whose text has grown to its threshold sends the
// lines after that to a scratch file: they are counted, not indexed, so that
// neither the text nor the index grows with the message. Of those lines only
// the last can be seen (operator[], back()), and the text can be read from
// the lines kept in memory, from the first line after them, and from the
// one line marked beforehand (markStart).
class MessageLines {
 public:
  // Empties the list, keeping its buffers; lines added from now on are
  // followed by `lineEnd`.
  void reset(std::string_view lineEnd) {
    text_.clear();
    ends_.clear();
    lineEnd_ = lineEnd;
    dropSpill();
  }
  // Where the text goes once it is large (none: it stays in memory). The
  // place must outlive the list's use of it.
  void spillTo(const SpillPlace* place) { place_ = place; }
  // While held, the lines stay in memory past the threshold (up to
  // kHeldSpillFactor times it): a reader that indexes the first lines (a
  // header) holds the spill until they are stored.
  void holdSpill(bool hold) { held_ = hold; }
  // Whether `bytes` of text would stay in memory, not spill.
  bool keepsInMemory(std::size_t bytes) const { return limit() == 0 || bytes < limit(); }
  // Lines kept in memory: operator[] sees each of them.
  std::size_t keptLines() const { return ends_.size(); }

  // A new last line is appended to the returned buffer, then closed.
  std::string& openLine() {
    if (!spilling()) return text_;
    last_.clear();
    return last_;
  }
  void closeLine() {
    if (spilling()) {
      spillLine();
    } else {
      ends_.push_back(text_.size());
      text_ += lineEnd_;
      if (limit() != 0 && text_.size() >= limit()) startSpill();
    }
    if (markLine_ == size()) markAt_ = totalSize();
  }
  void push_back(std::string_view line) {
    openLine() += line;
    closeLine();
  }
  // Appends to the line being stored, between openLine() and closeLine():
  // a long line comes in pieces, and may spill while it is stored. Of a
  // spilled line, the first kLinePieceLimit bytes stay for back().
  void appendToLine(std::string_view more);

  std::size_t size() const { return ends_.size() + spilledLines_; }
  // Bytes the buffers hold room for.
  std::size_t capacity() const { return text_.capacity() + pending_.capacity() + last_.capacity(); }
  bool empty() const { return size() == 0; }
  // A line kept in memory, or the last line.
  std::string_view operator[](std::size_t i) const {
    if (i >= ends_.size()) return last_;
    const std::size_t start = startOf(i);
    return std::string_view(text_).substr(start, ends_[i] - start);
  }
  std::string_view back() const { return (*this)[size() - 1]; }
  std::string_view lineEnd() const { return lineEnd_; }

  // Lines `first` to the last, each with its line end, as one text; of a
  // spilled list, only the lines kept in memory.
  std::string_view textFrom(std::size_t first) const {
    return first >= size() ? std::string_view() : std::string_view(text_).substr(startOf(first));
  }

  // Marks line `index`, not stored yet, as one whose text will be read:
  // where it begins is noted when it is stored, spilled or not.
  void markStart(std::size_t index) {
    markLine_ = index;
    if (index == size()) markAt_ = totalSize();
  }

  // Bytes of lines `first` to the last, each with its line end.
  std::uint64_t textSize(std::size_t first) const { return totalSize() - startAt(first); }

  // Copies up to `size` bytes of that text, from `offset` into it, to `out`.
  // Returns how many were copied: fewer only at the end, 0 past it, or when
  // reading spilled text back failed (readError() then tells why). Later
  // stages read a message's text through this, in pieces, so that they do
  // not depend on where the text is kept.
  std::size_t readText(std::size_t first, std::uint64_t offset, char* out, std::size_t size) const;

  // Sends what is still held for the scratch file to it: afterwards the
  // spilled text is whole in the file (spilledText). 0 or errno.
  int flushSpill();
  // The errno of a failed spill (creating the scratch file or writing to
  // it), or 0. Lines stored after such a failure are lost.
  int spillError() const { return spillError_; }
  // The errno of the last failed reading back of spilled text, or 0.
  int readError() const { return readError_; }
  bool spilled() const { return spill_ != nullptr; }

  // The stretch of the scratch file that holds lines `first` to the last,
  // after flushSpill(); `inMemory` gets the text of those of them kept in
  // memory, which comes before it.
  struct SpilledText {
    std::shared_ptr<ScratchFile> file;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
  };
  SpilledText spilledText(std::size_t first, std::string_view& inMemory) const;

  // Keeps only the first `count` lines; spilled lines are dropped only all
  // together.
  void truncate(std::size_t count) {
    if (count >= size()) return;
    if (count < ends_.size() || spilling()) {
      const std::size_t kept = std::min(count, ends_.size());
      dropSpill();
      text_.resize(startOf(kept));
      ends_.resize(kept);
    }
  }
  // Empties the list and frees its buffers.
  void release() {
    std::string().swap(text_);
    std::vector<std::size_t>().swap(ends_);
    dropSpill();
    std::string().swap(pending_);
    std::string().swap(last_);
  }
  // Drops the first line, which must be kept in memory.
  void removeFirst() {
    if (ends_.empty()) return;
    const std::size_t cut = startOf(1);
    text_.erase(0, cut);
    ends_.erase(ends_.begin());
    for (std::size_t& end : ends_) end -= cut;
    if (markLine_ != kNoMark && markLine_ > 0) {
      --markLine_;
      markAt_ -= std::min<std::uint64_t>(markAt_, cut);
    }
  }

  MessageLines& operator=(const std::vector<std::string>& lines) {
    reset(lineEnd_);
    for (const std::string& line : lines) push_back(line);
    return *this;
  }
  friend bool operator==(const MessageLines& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

 private:
  static constexpr std::size_t kNoMark = static_cast<std::size_t>(-1);

  // Bytes of text past which lines spill; 0: they never do.
  std::size_t limit() const {
    if (place_ == nullptr || place_->platform == nullptr) return 0;
    return held_ ? place_->threshold * kHeldSpillFactor : place_->threshold;
  }
  // Valid for 0 to the lines kept in memory; that count gives the end of text_.
  std::size_t startOf(std::size_t i) const { return i == 0 ? 0 : ends_[i - 1] + lineEnd_.size(); }
  // Lines go to the scratch file (or, after it failed, nowhere).
  bool spilling() const { return spill_ != nullptr || spillError_ != 0; }
  std::uint64_t totalSize() const { return text_.size() + spilledBytes_ + pending_.size(); }
  // Where line `first` begins in the whole text (memory, then the scratch file).
  std::uint64_t startAt(std::size_t first) const;
  void startSpill();
  void spillLine();
  // The open line's text moves from memory to what goes to the scratch file.
  void spillOpenLine();
  void dropSpill() {
    spill_.reset();
    pending_.clear();
    last_.clear();
    spilledBytes_ = 0;
    spilledLines_ = 0;
    spillError_ = 0;
    readError_ = 0;
    lineMoved_ = false;
    markLine_ = kNoMark;
    markAt_ = 0;
  }

  std::string text_;
  std::vector<std::size_t> ends_;  // where each line's bytes end in text_
  std::string lineEnd_ = "\r\n";
  const SpillPlace* place_ = nullptr;
  bool held_ = false;
  std::shared_ptr<ScratchFile> spill_;  // shared with the file content that reads it
  std::string pending_;                 // spilled text not yet in the scratch file
  std::string last_;                    // the last spilled line
  std::uint64_t spilledBytes_ = 0;      // in the scratch file
  std::size_t spilledLines_ = 0;
  bool lineMoved_ = false;  // the open spilled line's text is in pending_ already
  int spillError_ = 0;
  mutable int readError_ = 0;
  std::size_t markLine_ = kNoMark;
  std::uint64_t markAt_ = 0;
};

// What reading one message counted of its input: the bytes of its lines,
// the lines the strict separator test took and the lines the Unix test
// would take (counted while the strict test is in use), and the lines that
// begin with "MIME-Version:" (counted while MIME is not decoded), for the
// hint lines. They join the mailbox's figures when the message's turn comes.
struct ScanCounts {
  std::int64_t bytesRead = 0;
  std::int64_t separatorLines = 0;
  std::int64_t unixSeparatorLines = 0;
  std::int64_t mimeVersionLines = 0;
};

// Everything gathered about the message being scanned. One instance serves a
// whole run; the scanner resets it when a message begins.
struct MessageRecord {
  MessageLines lines;              // stored lines in file order (lines[0] is line 1)
  std::string separatorLine;       // the separator that opened the message; empty when none
  std::int64_t mailboxOffset = 0;  // where the message's first line begins in the mailbox
  ScanCounts counts;               // what reading the message counted
  DateParts separatorDate;
  std::string separatorDateText;
  std::size_t headerEndLine = 0;  // 1-based index into lines; 0 while none
  std::string subjectText;
  std::string subjectLine;
  std::string fromValue;
  std::string senderName;
  DateParts messageDate;
  std::string dateText;
  std::vector<std::string> toLines;
  std::vector<std::string> ccLines;
  std::string xSenderValue;
  std::string xMailerValue;
  std::array<std::string, 3> userFieldLines;
  // Read only when threads are built from message identifiers.
  ThreadFieldTexts threadFields;

  // Flags kept beside the record and reset with it.
  bool subjectFound = false;
  bool senderFound = false;
  bool dateFound = false;
  bool inToBlock = false;
  bool toBlockDone = false;
  bool inCcBlock = false;
  bool ccBlockDone = false;
  bool xSenderFound = false;
  bool xMailerFound = false;
  std::array<bool, 3> userFieldFound{};
  // Further flags, kept together so that the record packs tightly.
  bool separatorInLines = false;  // the separator line is among `lines`
  bool headerEnded = false;
  bool viaRelay = false;
  bool dateFromSeparator = false;  // the message date was taken from the separator line
  bool nestedTooDeep = false;      // parts beyond the deepest nesting were kept as text

  // Attachment copy queues, emptied when a message begins.
  std::vector<AttachmentCopy> transmittedCopies;
  std::vector<AttachmentCopy> receivedCopies;

  // Filled by MIME decoding: the parts to save, the folder they go to
  // (empty while none), and what could not be decoded.
  std::vector<MessagePart> parts;
  std::string partsFolder;
  std::vector<std::string> mimeProblems;

  // The message's own bytes, kept only for its .eml file (writeeml): from its
  // first header line to its end, line ends as read, quoted "From " lines
  // unquoted; never the separator line.
  std::string ownBytes;

  std::size_t lineCount() const { return lines.size(); }
};

// One message file as its mailbox's index page lists it.
struct IndexEntry {
  std::string fileName;  // without directory
  std::string subject;   // the texts the file name was made of
  std::string sender;
  std::string subjectLine;  // the reply relation goes by it
  DateParts date;
  std::int64_t size = -1;  // bytes as written; -1 when unknown
  ThreadKeys threadKeys{};
  int zoneMinutes = 0;  // the date's offset from UTC; 0 when it names none
  std::size_t savedParts = 0;
  std::string labels;  // X-Gmail-Labels
  // Where the page's room for its navigation line begins; -1 when it has none.
  std::int64_t navigationRoomAt = -1;
};

// What a mailbox's index keeps of each message while the mailbox is read.
// Its texts go into one string shared by the mailbox's records, so that the
// messages leave no blocks of their own behind on the heap: six blocks a
// message, left between the short-lived ones of the messages that followed,
// slowed their decoding by some 5 %. The entries are made from these once
// the mailbox is read.
struct IndexRecord {
  // Where fileName, subject, sender, subjectLine, labels and the packed
  // thread keys lie in the shared string, one after the other: text i runs
  // from bounds[i] to bounds[i + 1].
  std::array<std::size_t, 7> bounds{};
  DateParts date;
  std::int64_t size = -1;
  int zoneMinutes = 0;
  std::size_t savedParts = 0;
  std::int64_t navigationRoomAt = -1;

  // Text `i` of the record, in the string its texts went into.
  std::string_view text(std::string_view shared, std::size_t i) const {
    return shared.substr(bounds[i], bounds[i + 1] - bounds[i]);
  }
};

// One file written from the current mailbox.
struct WrittenFile {
  std::string path;
  std::string subjectLine;
  int replyCount = 0;
  std::int64_t size = 0;    // bytes as written, before any reply link
  ThreadKeys threadKeys{};  // filled only when reply links follow identifiers
};

}  // namespace parlune
