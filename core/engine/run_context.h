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

#include "core/engine/file_bytes.h"
#include "core/engine/message_record.h"
#include "core/engine/message_source.h"
#include "core/engine/numeric_options.h"
#include "core/engine/output_format.h"
#include "core/engine/run.h"
#include "core/engine/run_observer.h"
#include "core/options/option_set.h"
#include "core/platform/platform.h"

namespace parlune {

// Fixed once per run.
struct RunValues {
  NumericOptions numbers;
  std::string extension;
  std::string dateOpen, dateClose;
  std::string senderOpen, senderClose;
  std::string substituteChar;
  std::string destinationDir;   // ends with "/"; the open mailbox's output folder
  std::string destinationRoot;  // the destination chosen, ends with "/"
  // When not empty, mailbox i's files go to outputFolders[i] under the
  // destination ("" for the destination itself).
  std::vector<std::string> outputFolders;
  std::int32_t rangeStartDay = 0;
  std::int32_t rangeEndDay = 0;
  LocalDateTime started;  // read only when index pages are written
};

// A mailbox whose index pages stand in the destination, as the
// destination's index.htm lists it.
struct ArchiveRow {
  std::string threadsPage;  // relative to the destination
  std::string datesPage;
  std::string mailbox;  // the name the run gave the mailbox
  std::int64_t messages = 0;
  std::string first, last;  // "YYYY-MM-DD", or empty without dated messages
  bool operator==(const ArchiveRow&) const = default;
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
  // Lines that begin with "MIME-Version:", counted while MIME is not decoded.
  std::int64_t mimeVersionLines = 0;
  int transmittedCopied = 0, transmittedMissing = 0, transmittedRepeated = 0;
  int receivedCopied = 0, receivedMissing = 0, receivedRepeated = 0;
  int partsSaved = 0, partsFailed = 0;  // decoded message parts (decodemime)
  int partsMissing = 0;                 // parts left unsaved when the run ended at one
  int emlWritten = 0;                   // companions (writeeml, writepdf)
  int pdfWritten = 0, pdfFailed = 0;
  std::vector<WrittenFile> writtenFiles;
  // Filled only when index pages are written: the records while the
  // mailbox is read, then the entries made from them (MakeIndexEntries).
  std::vector<IndexRecord> indexRecords;
  std::string indexTexts;  // the records' texts
  std::vector<IndexEntry> indexEntries;
  // Each written file's replies (positions in writtenFiles, in link order),
  // kept for the navigation lines to link with them (see
  // message_navigation.h); empty otherwise. Positions, not link texts: a
  // mailbox of many replies keeps a few bytes per link.
  std::vector<std::vector<std::size_t>> replies;
  // Beside an index page, when replies follow identifiers: each written
  // file's parent as ThreadParents found it (positions in writtenFiles,
  // which are those of the index entries), for the thread order to reuse.
  std::vector<std::size_t> threadParents;
};

// The scanner's state for the open input.
struct ScannerState {
  std::unique_ptr<MessageSource> source;  // the open input's messages; null between inputs
  // Strings of earlier messages' lines, kept for their buffers (see scanner.cpp).
  std::vector<std::string> spareLines;
  // Where large messages' text goes (the destination's file system).
  SpillPlace spill;
  // A long line's text read but not yet marked up and stored, and its
  // marked-up piece (see scanner.cpp).
  std::string lineCarry;
  std::string markedPiece;
};

// The file of the message being written. Its name is claimed by creating it
// (naming); it stays open while it is written, its attachments are copied
// and it is dated and made read-only, so that none of these steps looks up
// its path again; then it is closed, which gives it its name where the
// platform kept it unnamed until then.
struct MessageFile {
  std::string path;
  std::string askedName;             // the name before a number made it unique
  FileBytes content;                 // kept until the file is closed, for a retry
  std::unique_ptr<OutputFile> file;  // null once closed, or when creating it failed
  int createError = 0;               // creating the file failed with this errno
  bool created = false;              // a file this run made stands at `path`
  // The .eml and PDF files written beside it, in the order written.
  std::vector<std::string> companionPaths;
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
  std::vector<ArchiveRow> archiveRows;  // the mailboxes this run wrote index pages for
  MailboxValues box;
  ScannerState scanner;
  MessageRecord message;
  MessageFile output;
  // Set when message files are finished on a second thread while the next
  // message is scanned; null: one thread does everything in turn.
  Overlap* overlap = nullptr;

  // The form of the message files, chosen from the options when first asked
  // (the run asks at its start) and kept for the run.
  const OutputFormat& format() const {
    if (!format_) format_ = ChooseOutputFormat(options);
    return *format_;
  }

  // "Everything" in the status list option: routine lines are logged too.
  bool traceAll() const { return options.text(Option::statusDetail) == "Everything"; }
  // The current local date and time as status lines show it.
  std::string now() { return FormatLocalDateTime(platform.now()); }

 private:
  mutable std::unique_ptr<const OutputFormat> format_;
};

}  // namespace parlune
