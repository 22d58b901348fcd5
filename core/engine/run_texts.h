// The texts an extraction run shows: questions, status lines and captions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/numeric_options.h"

namespace parlune {

inline constexpr const char* kNoMailboxText = "No source mailbox(es) selected.";
inline constexpr const char* kNoDestinationText = "No destination directory selected.";
inline constexpr const char* kRootQuestionText =
    "You are selecting a root directory as the destination.\r\n\r\n"
    "Root directories are limited in the number of files they can hold.  OK to continue?";

std::string SizeQuestionText(std::int64_t totalK);

// "that fall on or between Jan  1, 1980 and Jan  1, 2001"; nothing when a
// month of the range lies outside 1 to 12.
std::optional<std::string> DateRangeLine(const NumericOptions& numbers);

// "Converting: IN.MBX [2. K] - Mailbox 1 of 3"
std::string ProgressCaption(const std::string& name, std::int64_t mailboxSize, std::size_t index,
                            std::size_t count);

// "57%", or "%" alone below 1 %.
std::string PercentText(double fraction);

std::string ReadFailureText(int code);

// The hint after a mailbox's summary lines when the Unix separator rule
// would have split it at many more lines than the strict rule did.
std::string UnixSeparatorHintText(const std::string& name, std::int64_t unixLines,
                                  std::int64_t separatorLines);
// The hint after a mailbox's summary lines when it holds MIME messages that
// are not decoded.
std::string MimeHintText(const std::string& name, std::int64_t mimeVersionLines);
// Status lines; `now` is the current local date and time as text.
std::string ExtractingText(const std::string& mailboxPath);
std::string EmptyMailboxLine(const std::string& name);
// `text` with every control character shown as "?": a file name holding a
// line break must not break a status line.
std::string PrintableText(const std::string& text);
// A source that holds no mail, or that a folder walk passed over.
std::string NotAMailboxLine(const std::string& path);
std::string PassedOverLine(const std::string& path, const std::string& reason);
std::string FilesSkippedLine(std::int64_t count, const std::string& folder);
std::string FolderNotMadeLine(const std::string& path, int code);
std::string ReadErrorLine(const std::string& now);
std::string OutputErrorLine(const std::string& now);
std::string MessagesExtractedLine(int count, const std::string& name, const std::string& now);
// `kind` is "transmitted" or "received".
std::string AttachmentsCopiedLine(int copied, int missing, int repeated, const char* kind,
                                  const std::string& name);
std::string QuitLine(const std::string& now);
std::string FinishedLine(std::size_t mailboxes, const std::string& now);
std::string AlreadyExistsLine(const std::string& path);
// The progress dialog's saving text, and a status line under "Everything".
std::string SavingText(const std::string& directory, const std::string& fileName);
std::string ThreadingNote(std::string_view prefix);

// Attachment lines; `kind` is "transmitted" or "received".
std::string MissingAttachmentLine(std::string_view kind, const std::string& source,
                                  const std::string& subject);
std::string ExistingAttachmentLine(std::string_view kind, const std::string& target);
std::string CopyingAttachmentLine(std::string_view kind, const std::string& source,
                                  const std::string& target);

// Decoded parts: what could not be decoded in the message file at
// `messagePath`, and a part being saved (under "Everything").
std::string MalformedMimeLine(const std::string& messagePath,
                              const std::vector<std::string>& problems);
std::string SavingPartLine(const std::string& path);
// Saving the part at `failedPath` failed for `reason`: `missing` of the
// message's `total` parts are listed as missing in its file.
std::string PartSaveFailedLine(const std::string& failedPath, const std::string& messagePath,
                               const std::string& reason, std::int64_t missing, std::int64_t total);
std::string NestedTooDeepLine(const std::string& messagePath);
// " 3 message parts saved for IN.MBX ( 0 failed)"
std::string PartsSummaryLine(int saved, int failed, const std::string& mailboxName);

// Companion files: no PDF for the message file at `messagePath`, and the
// summary lines " 12 .eml files written for IN.MBX",
// " 12 PDF files written for IN.MBX ( 0 failed)".
std::string NoPdfLine(const std::string& messagePath, const std::string& error);
std::string EmlSummaryLine(int written, const std::string& mailboxName);
std::string PdfSummaryLine(int written, int failed, const std::string& mailboxName);

// The index page at `path` could not be written (`error` an errno).
std::string IndexPageFailureLine(const std::string& path, int error);

}  // namespace parlune
