// The records an extraction run fills: a date read from a message, the
// message being scanned, and the list of files written from a mailbox.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/date_parts.h"

namespace parlune {

// What places a message in its thread: its own Message-ID and the ones it
// answers, oldest first, the message it answers directly last (References,
// or In-Reply-To where there are none). Identifiers are kept without their
// angle brackets.
struct ThreadKeys {
  std::string messageId;
  std::vector<std::string> references;
  bool operator==(const ThreadKeys&) const = default;
};

// The three fields as read, unfolded, while a header is being scanned.
struct ThreadFieldTexts {
  std::string messageId;
  std::string inReplyTo;
  std::string references;
  std::string date;         // the index page orders by the zone the date names
  std::string gmailLabels;  // X-Gmail-Labels, shown on the index page
  std::string ThreadFieldTexts::* current = nullptr;  // the field a folded line continues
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

// The stored lines of a message in one buffer: each line's bytes followed by
// the line end the message file gives it, so that the file's body is one
// stretch of that buffer. Lines are seen as views, valid until the list
// changes.
class MessageLines {
 public:
  // Empties the list, keeping its buffers; lines added from now on are
  // followed by `lineEnd`.
  void reset(std::string_view lineEnd) {
    text_.clear();
    ends_.clear();
    lineEnd_ = lineEnd;
  }

  // A new last line is appended to the returned buffer, then closed.
  std::string& openLine() { return text_; }
  void closeLine() {
    ends_.push_back(text_.size());
    text_ += lineEnd_;
  }
  void push_back(std::string_view line) {
    text_ += line;
    closeLine();
  }

  std::size_t size() const { return ends_.size(); }
  // Bytes the buffer holds room for.
  std::size_t capacity() const { return text_.capacity(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = startOf(i);
    return std::string_view(text_).substr(start, ends_[i] - start);
  }
  std::string_view back() const { return (*this)[size() - 1]; }
  std::string_view lineEnd() const { return lineEnd_; }

  // Lines `first` to the last, each with its line end, as one text.
  std::string_view textFrom(std::size_t first) const {
    return first >= size() ? std::string_view() : std::string_view(text_).substr(startOf(first));
  }

  // Bytes of lines `first` to the last, each with its line end.
  std::uint64_t textSize(std::size_t first) const { return textFrom(first).size(); }

  // Copies up to `size` bytes of that text, from `offset` into it, to `out`.
  // Returns how many were copied: fewer only at the end, 0 past it. Later
  // stages read a message's text through this, in pieces, so that they do
  // not depend on where the text is kept.
  std::size_t readText(std::size_t first, std::uint64_t offset, char* out,
                       std::size_t size) const {
    const std::string_view text = textFrom(first);
    if (offset >= text.size()) return 0;
    return text.copy(out, size, static_cast<std::size_t>(offset));
  }

  // Keeps only the first `count` lines.
  void truncate(std::size_t count) {
    if (count >= size()) return;
    text_.resize(startOf(count));
    ends_.resize(count);
  }
  // Empties the list and frees its buffers.
  void release() {
    std::string().swap(text_);
    std::vector<std::size_t>().swap(ends_);
  }
  // Drops the first line.
  void removeFirst() {
    if (empty()) return;
    const std::size_t cut = startOf(1);
    text_.erase(0, cut);
    ends_.erase(ends_.begin());
    for (std::size_t& end : ends_) end -= cut;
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
  // Valid for 0 to size(); size() gives the end of the text.
  std::size_t startOf(std::size_t i) const { return i == 0 ? 0 : ends_[i - 1] + lineEnd_.size(); }

  std::string text_;
  std::vector<std::size_t> ends_;  // where each line's bytes end in text_
  std::string lineEnd_ = "\r\n";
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
  bool separatorInLines = false;   // the separator line is among `lines`
  bool headerEnded = false;
  bool viaRelay = false;
  bool dateFromSeparator = false;  // the message date was taken from the separator line
  bool nestedTooDeep = false;  // parts beyond the deepest nesting were kept as text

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

// One file written from the current mailbox.
struct WrittenFile {
  std::string path;
  std::string subjectLine;
  int replyCount = 0;
  std::int64_t size = 0;  // bytes as written, before any reply link
  ThreadKeys threadKeys{};  // filled only when reply links follow identifiers
};

}  // namespace parlune
