// What one extraction run works with: its inputs, the values fixed for the
// run, the per-mailbox values and the scanner's state. Every stage receives
// the RunContext of the run it serves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/engine/message_record.h"
#include "core/engine/run_observer.h"
#include "core/options/option_set.h"
#include "core/platform/line_reader.h"
#include "core/platform/platform.h"

namespace parlune {

inline constexpr const char* kNoneSelected = "(none selected)";

// Read from the shell when a run starts.
struct RunInputs {
  std::vector<std::string> selectedMailboxes;  // names without directory, in list order
  std::string sourceDirectory;
  // When not empty, mailbox i lives in mailboxDirectories[i] instead of
  // sourceDirectory (the batch front end takes mailboxes from anywhere).
  std::vector<std::string> mailboxDirectories;
  std::optional<std::string> destinationDirectory;  // none: no destination chosen
  bool copyAttachments = false;
  std::string attachmentDirectory = kNoneSelected;
};

// Fixed once per run.
struct RunValues {
  std::string extension;
  std::string dateOpen, dateClose;
  std::string senderOpen, senderClose;
  std::string substituteChar;
  std::string destinationDir;  // ends with "/"
  std::int32_t rangeStartDay = 0;
  std::int32_t rangeEndDay = 0;
  LocalDateTime started;  // read only when index pages are written
};

// For each name that was found taken during the run, the first number its
// numbered candidates have not yet tried: the lower ones were all taken, by
// files that were there or that this run wrote, so the search for a free
// number goes on from there instead of trying them all again.
struct UniqueNames {
  std::unordered_map<std::string, std::uint64_t> nextNumber;
};

// Set to zero or empty before each mailbox is opened.
struct MailboxValues {
  std::string path;  // the open mailbox's path
  std::int64_t mailboxSize = 0;
  std::int64_t bytesRead = 0;
  int messagesWritten = 0;
  // Lines the strict separator test took, and lines the Unix test would
  // take; counted while the strict test is in use (see the hint line).
  std::int64_t separatorLines = 0;
  std::int64_t unixSeparatorLines = 0;
  int transmittedCopied = 0, transmittedMissing = 0, transmittedRepeated = 0;
  int receivedCopied = 0, receivedMissing = 0, receivedRepeated = 0;
  int partsSaved = 0, partsFailed = 0;  // decoded message parts (decodemime)
  int partsMissing = 0;                 // parts left unsaved when the run ended at one
  std::vector<WrittenFile> writtenFiles;
  std::vector<IndexEntry> indexEntries;  // filled only when index pages are written
};

// A separator line that ended a message, waiting to open the next one.
struct PendingSeparator {
  std::string line;
  DateParts date;
  std::string dateText;
  std::int64_t offset = 0;  // where the line begins in the mailbox
};

// The scanner's state for the open mailbox.
struct ScannerState {
  LineReader* mailbox = nullptr;  // not owned
  bool awaitingFirstSeparator = true;
  std::optional<PendingSeparator> pending;
  std::optional<std::string> carried;
  std::size_t carriedLineEnd = 0;  // bytes of the carried line's line end
  std::int64_t carriedOffset = 0;  // where the carried line begins in the mailbox
  std::int64_t lineOffset = 0;     // where the line being examined begins
  // The carried line is being examined as line 1 of a message. A skip that
  // it starts must not stop at it again: the line would be carried for ever.
  bool examiningCarriedLine = false;
  // Strings of earlier messages' lines, kept for their buffers (see scanner.cpp).
  std::vector<std::string> spareLines;
};

// The file of the message being written. Its name is claimed by creating it
// (naming); it stays open while it is written, its attachments are copied
// and it is dated and made read-only, so that none of these steps looks up
// its path again; then it is closed, which gives it its name where the
// platform kept it unnamed until then.
struct MessageFile {
  std::string path;
  std::string askedName;             // the name before a number made it unique
  std::string content;               // kept until the file is closed, for a retry
  std::unique_ptr<OutputFile> file;  // null once closed, or when creating it failed
  int createError = 0;               // creating the file failed with this errno
  bool created = false;              // a file this run made stands at `path`
};

enum class ScanOutcome {
  Complete,      // the record holds a whole message
  Skipped,       // the date filter rejected the message; its record is to be ignored
  MailboxEnded,  // a skip ran into the end of the mailbox; no further message
  ReadFailed,    // the mailbox could not be read on; ScannerState::mailbox->error() tells why
};

struct Overlap;

struct RunContext {
  RunContext(const RunInputs& in, const OptionSet& opts, RunObserver& obs, Platform& plat)
      : inputs(in), options(opts), observer(obs), platform(plat) {}

  const RunInputs& inputs;
  const OptionSet& options;
  RunObserver& observer;
  Platform& platform;

  RunValues run;
  UniqueNames uniqueNames;
  MailboxValues box;
  ScannerState scanner;
  MessageRecord message;
  MessageFile output;
  // Set when message files are finished on a second thread while the next
  // message is scanned; null: one thread does everything in turn.
  Overlap* overlap = nullptr;

  // "Everything" in the status list option: routine lines are logged too.
  bool traceAll() const { return options.text(Option::stattext) == "Everything"; }
  // The current local date and time as status lines show it.
  std::string now() { return FormatLocalDateTime(platform.now()); }
};

}  // namespace parlune
