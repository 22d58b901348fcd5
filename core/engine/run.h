// One extraction run: every selected mailbox turned into message files.
//
// The engine's public face: the one engine header a front end includes. It
// gives the run's inputs, its result, the choice of threads and the run
// itself; the observer interface the front end implements and the texts
// for listing written files come with it. How a run works inside (its
// context, its stages) stays in the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/run_observer.h"
#include "core/engine/shown_text.h"  // for front ends that list written files
#include "core/options/option_set.h"
#include "core/platform/platform.h"

namespace parlune {

inline constexpr const char* kNoneSelected = "(none selected)";

// A message laid out as a document of pages (writepdf): what the run hands
// the document writer a front end gives it.
struct DocumentImage {
  std::string contentType;  // "image/png"
  std::string bytes;        // decoded
};

struct DocumentMessage {
  std::string title;   // the subject
  std::string author;  // the sender
  DateParts date;      // the message date; not usable(): none
  std::string text;    // the message as its text file has it, UTF-8, LF line ends
  std::vector<DocumentImage> images;
};

class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  // The whole document in `out`; false with a reason in `error` when it
  // could not be made. Called on the run's thread only.
  virtual bool write(const DocumentMessage& message, std::string& out,
                     std::string& error) const = 0;
};

// Read from the shell when a run starts.
struct RunInputs {
  std::vector<std::string> selectedMailboxes;  // names without directory, in list order
  std::string sourceDirectory;
  // When not empty, mailbox i lives in mailboxDirectories[i] instead of
  // sourceDirectory (the batch front end takes mailboxes from anywhere).
  std::vector<std::string> mailboxDirectories;
  std::optional<std::string> destinationDirectory;  // none: no destination chosen
  // A folder among the mailboxes is walked for the mailboxes in it, whose
  // files go to folders of the same names under the destination. Without
  // it, a Maildir folder is read as one mailbox and other folders skipped.
  bool includeSubfolders = false;
  bool copyAttachments = false;
  std::string attachmentDirectory = kNoneSelected;
  // Makes the PDF files (writepdf); none: the option writes nothing. Not
  // owned; it outlives the run.
  const DocumentWriter* documentWriter = nullptr;
  // Bytes of a message's text kept in memory before the rest goes to a
  // scratch file; 0: the engine's own bound (tests make it small).
  std::size_t spillThreshold = 0;
  // The longest piece of a line read at once: a longer line is read, marked
  // up and stored in pieces; 0: the engine's own (tests make it small).
  std::size_t linePieceLimit = 0;
};

enum class RunResult {
  Refused,     // a precondition failed or a question was answered Cancel; nothing was read
  Completed,   // every mailbox was processed
  EndedEarly,  // a read failure, a write failure answered Cancel, or Cancel during the run
};

// Two: each message file is named and finished on a second thread while the
// next message is scanned (where the options allow); One: everything in turn
// on the caller's thread. Both give the same files, lines and boxes in the
// same order.
enum class RunThreads { Two, One };

// Performs one whole run with the given inputs (copied when the run starts),
// reading the options as each stage needs them. Talks to the shell only
// through `observer` (always on the caller's thread) and to the file system
// only through `platform` (whose files the second thread may write, one at a
// time).
RunResult RunExtraction(RunInputs inputs, const OptionSet& options, RunObserver& observer,
                        Platform& platform, RunThreads threads = RunThreads::Two);

// `directory` and `name` joined by "/" (not doubled when `directory` ends with one).
std::string JoinPath(const std::string& directory, const std::string& name);

// The path of selected mailbox `index`.
std::string MailboxPath(const RunInputs& inputs, std::size_t index);

// Whether a status line is the hint that a mailbox holds Unix separator lines
// it was not split at (the option unixfrom would split it).
bool IsUnixSeparatorHint(std::string_view statusLine);

// A folder read as one mailbox: it holds cur/ or new/.
bool IsMaildirFolder(Platform& platform, const std::string& path);

// Total size of the selected mailboxes in K, rounded as the size question
// and the selection summary show it. A mailbox whose size cannot be read counts 0.
std::int64_t TotalMailboxSizeK(const RunInputs& inputs, Platform& platform);

}  // namespace parlune
