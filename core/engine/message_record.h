// The records an extraction run fills: a date read from a message, the
// message being scanned, and the list of files written from a mailbox.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace parlune {

// A date as read from a message. year == -1 means no usable date (the other
// fields are then meaningless). weekday is 1 = Sunday .. 7 = Saturday, 0 when
// the text names none. Fields hold what was read, unchecked.
struct DateParts {
  std::int16_t year = -1;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t weekday = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;

  bool usable() const { return year != -1; }
  bool operator==(const DateParts&) const = default;
};

// One attachment to copy after the message file is written.
struct AttachmentCopy {
  std::string source;
  std::string target;
};

// A MIME part that is saved beside the message file (decodemime).
struct MessagePart {
  std::string suggestedName;  // the part's own file name, decoded; may be empty or hostile
  std::string contentType;    // "image/jpeg"
  std::string bytes;          // the decoded content
  std::string fileName;  // the safe name it is saved under, chosen with the message file's name
};

// Everything gathered about the message being scanned. One instance serves a
// whole run; the scanner resets it when a message begins.
struct MessageRecord {
  std::vector<std::string> lines;  // stored lines in file order (lines[0] is line 1)
  std::string separatorLine;       // the separator that opened the message; empty when none
  std::int64_t mailboxOffset = 0;  // where the message's first line begins in the mailbox
  bool separatorInLines = false;   // the separator line is among `lines`
  DateParts separatorDate;
  std::string separatorDateText;
  bool headerEnded = false;
  std::size_t headerEndLine = 0;  // 1-based index into lines; 0 while none
  std::string subjectText;
  std::string subjectLine;
  std::string fromValue;
  std::string senderName;
  bool viaRelay = false;
  DateParts messageDate;
  std::string dateText;
  bool dateFromSeparator = false;  // the message date was taken from the separator line
  std::vector<std::string> toLines;
  std::vector<std::string> ccLines;
  std::string xSenderValue;
  std::string xMailerValue;
  std::array<std::string, 3> userFieldLines;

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

  // Attachment copy queues, emptied when a message begins.
  std::vector<AttachmentCopy> transmittedCopies;
  std::vector<AttachmentCopy> receivedCopies;

  // Filled by MIME decoding: the parts to save, the folder they go to
  // (empty while none), and what could not be decoded.
  std::vector<MessagePart> parts;
  std::string partsFolder;
  std::vector<std::string> mimeProblems;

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
};

// One file written from the current mailbox.
struct WrittenFile {
  std::string path;
  std::string subjectLine;
  int replyCount = 0;
  std::int64_t size = 0;  // bytes as written, before any reply link
};

}  // namespace parlune
