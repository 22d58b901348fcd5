// Texts of the extraction run, built from numbers in their text forms.
#include "core/engine/run_texts.h"

#include <cmath>

#include "core/base/failure_codes.h"
#include "core/base/numbers.h"
#include "core/base/text.h"
#include "core/engine/run.h"  // IsUnixSeparatorHint

namespace parlune {
namespace {

// Yields nothing for a month outside 1 to 12, so the index into kMonthNames stays in range; the
// day and year go through SignColumn, which gives the extra space seen in "Jan  1, 1980".
std::optional<std::string> RangeEndText(const RangeDate& date) {
  int m = date.month;
  if (m < 1 || m > 12) return std::nullopt;
  return std::string(kMonthNames[static_cast<std::size_t>(m - 1)]) + " " + SignColumn(date.day) +
         "," + SignColumn(date.year);
}

}  // namespace

// The total passes through SignColumn like the other counts; the CRLF pairs break the message box
// text into lines.
std::string SizeQuestionText(std::int64_t totalK) {
  return "You are about to convert " + SignColumn(totalK) +
         "K bytes worth of mailbox files.\r\n\r\nOK to continue?";
}

// Both ends must be shown: a bad month at either end drops the whole line rather than showing half
// a range.
std::optional<std::string> DateRangeLine(const NumericOptions& numbers) {
  auto start = RangeEndText(numbers.rangeStart);
  auto end = RangeEndText(numbers.rangeEnd);
  if (!start || !end) return std::nullopt;
  return "that fall on or between " + *start + " and " + *end;
}

std::string ProgressCaption(const std::string& name, std::int64_t mailboxSize, std::size_t index,
                            std::size_t count) {
  // Truncates to hundredths of a K before dividing again, so the size is never rounded up: 1535
  // bytes give 149.90… hundredths, truncated to 149, shown from 1.49; 2048 bytes give exactly
  // 2.00.
  double hundredthsOfK = std::trunc(static_cast<double>(mailboxSize) / 1024.0 * 100.0);
  // `index` counts from zero and is shown from one: index 0 of count 3 reads "Mailbox 1 of 3".
  return "Converting: " + name + " [" + SizePictureText(hundredthsOfK / 100.0) + " K]" +
         " - Mailbox " + Plain(static_cast<std::int64_t>(index) + 1) + " of " +
         Plain(static_cast<std::int64_t>(count));
}

std::string PercentText(double fraction) {
  // Truncates rather than rounds: 0.579 gives 57.9, shown as "57%". A fraction from 0/0 or a
  // division by zero gives NaN or infinity, which is replaced by 0 before the cast to an integer.
  double percent = std::trunc(100.0 * fraction);
  if (!std::isfinite(percent)) percent = 0;
  return CountPictureText(static_cast<std::int64_t>(percent)) + "%";
}

std::string ReadFailureText(int code) { return SignColumn(code) + ": Error reading mailbox file."; }

namespace {
// The builder and IsUnixSeparatorHint share this ending, so changing its wording changes both
// sides and the test keeps recognising the lines the builder makes.
constexpr std::string_view kUnixHintEnd =
    " separator lines: the option \"Unix mailbox separators\" may split it as intended.";
}  // namespace

std::string UnixSeparatorHintText(const std::string& name, std::int64_t unixLines,
                                  std::int64_t separatorLines) {
  return "Mailbox " + name + " has " + Plain(unixLines) + " Unix separator lines but " +
         Plain(separatorLines) + std::string(kUnixHintEnd);
}

// Recognises a line made by UnixSeparatorHintText by its fixed start and ending alone, whatever
// mailbox name and counts stand between them.
bool IsUnixSeparatorHint(std::string_view statusLine) {
  return StartsWith(statusLine, "Mailbox ") && statusLine.ends_with(kUnixHintEnd);
}

std::string MimeHintText(const std::string& name, std::int64_t mimeVersionLines) {
  return "Mailbox " + name + " has " + Plain(mimeVersionLines) +
         " MIME messages: the option \"Decode MIME\" may decode their text, names and "
         "attachments.";
}

std::string ExtractingText(const std::string& mailboxPath) {
  return "Extracting messages from '" + mailboxPath + "'";
}

std::string EmptyMailboxLine(const std::string& name) {
  return "Mailbox '" + name + "' was empty.";
}

// Works on a copy and replaces bytes below 0x20 (tab included) and DEL; bytes from 0x80 up are
// left alone, so UTF-8 names keep their multibyte characters.
std::string PrintableText(const std::string& text) {
  std::string shown = text;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return shown;
}

std::string NotAMailboxLine(const std::string& path) {
  // The path goes through PrintableText, as in the other skip lines below, so a control character
  // in a file name cannot split the status line.
  return "'" + PrintableText(path) + "' is not a mailbox: skipped";
}

std::string PassedOverLine(const std::string& path, const std::string& reason) {
  return "'" + PrintableText(path) + "' is " + reason + ": skipped";
}

std::string FilesSkippedLine(std::int64_t count, const std::string& folder) {
  return Plain(count) + " files in '" + PrintableText(folder) +
         "' hold no mail (index, lock and other files): skipped";
}

std::string FolderNotMadeLine(const std::string& path, int code) {
  return "Folder '" + PrintableText(path) + "' could not be made (error " + Plain(code) +
         "): its mailbox skipped";
}

std::string ReadErrorLine(const std::string& now) {
  return "Read error encountered before finishing extraction on " + now;
}

std::string OutputErrorLine(const std::string& now) {
  return "Output error encountered before finishing extraction on " + now;
}

std::string MessagesExtractedLine(int count, const std::string& name, const std::string& now) {
  return SignColumn(count) + " messages extracted from " + name + " at " + now;
}

// The total shown is copied plus missing; repeated references are counted apart and are not in it.
// For example, 3 copied, 1 missing and 2 repeated show as 3 of 4, with 2 repeated.
std::string AttachmentsCopiedLine(int copied, int missing, int repeated, const char* kind,
                                  const std::string& name) {
  return SignColumn(copied) + " of " + SignColumn(copied + missing) + " specified " + kind +
         " attachments copied for " + name + " (" + SignColumn(repeated) +
         " repeated reference(s) not copied)";
}

std::string QuitLine(const std::string& now) {
  return "Quit before finishing extraction on " + now;
}

std::string FinishedLine(std::size_t mailboxes, const std::string& now) {
  return "Finished Extraction, processed " + Plain(static_cast<std::int64_t>(mailboxes)) +
         " mailbox(es) on " + now;
}

std::string AlreadyExistsLine(const std::string& path) {
  return "File '" + path + "' already exists, creating a unique name ...";
}

std::string SavingText(const std::string& directory, const std::string& fileName) {
  std::string saving;
  // 9 is the 8 characters of "Saving '" plus the closing quote, so the string is allocated once.
  // The directory is joined to the name with no separator added, so it must end with "/", as
  // destinationDir does.
  saving.reserve(directory.size() + fileName.size() + 9);
  saving += "Saving '";
  saving += directory;
  saving += fileName;
  saving += '\'';
  return saving;
}

std::string ThreadingNote(std::string_view prefix) {
  std::string note = "Threading: ";
  note += prefix;
  return note;
}

namespace {

// "Transmitted attachment '" or "Received attachment '".
std::string AttachmentLineStart(std::string_view kind) {
  std::string start(kind);
  // Capitalises by ASCII arithmetic, which holds only when `kind` begins with a lowercase letter,
  // as "transmitted" and "received" do; an empty kind is left empty.
  if (!start.empty()) start[0] = static_cast<char>(start[0] - 'a' + 'A');
  start += " attachment '";
  return start;
}

}  // namespace

std::string MissingAttachmentLine(std::string_view kind, const std::string& source,
                                  const std::string& subject) {
  return AttachmentLineStart(kind) + source + "' specified for '" + subject +
         "', but it could not be found";
}

std::string ExistingAttachmentLine(std::string_view kind, const std::string& target) {
  return AttachmentLineStart(kind) + target + "' already exists, not copied";
}

std::string CopyingAttachmentLine(std::string_view kind, const std::string& source,
                                  const std::string& target) {
  // Unlike the lines built with AttachmentLineStart, `kind` stays lowercase here because it falls
  // mid-sentence.
  return "Copying " + std::string(kind) + " attachment from '" + source + "' to '" + target + "'";
}

std::string MalformedMimeLine(const std::string& messagePath,
                              const std::vector<std::string>& problems) {
  std::string joined;
  // Puts "; " only between problems, never before the first: {"a", "b"} gives "a; b".
  for (const std::string& problem : problems) joined += (joined.empty() ? "" : "; ") + problem;
  return "Malformed MIME in '" + messagePath + "': " + joined +
         ", written as far as it could be decoded";
}

std::string SavingPartLine(const std::string& path) { return "Saving part '" + path + "'"; }

std::string PartSaveFailedLine(const std::string& failedPath, const std::string& messagePath,
                               const std::string& reason, std::int64_t missing,
                               std::int64_t total) {
  // `missing` counts this part and the ones left after it; `total` counts all of the message's
  // parts.
  return "Saving part '" + failedPath + "' of '" + messagePath + "' failed (" + reason +
         "): " + Plain(missing) + " of its " + Plain(total) +
         " parts not saved, listed as missing in the message file";
}

std::string NestedTooDeepLine(const std::string& messagePath) {
  return "Parts nested too deep in '" + messagePath +
         "': the deepest are kept as text in the message file";
}

std::string PartsSummaryLine(int saved, int failed, const std::string& mailboxName) {
  return SignColumn(saved) + " message parts saved for " + mailboxName + " (" + SignColumn(failed) +
         " failed)";
}

std::string NoPdfLine(const std::string& messagePath, const std::string& error) {
  return "No PDF made for '" + messagePath + "': " + error;
}

std::string EmlSummaryLine(int written, const std::string& mailboxName) {
  return SignColumn(written) + " .eml files written for " + mailboxName;
}

std::string PdfSummaryLine(int written, int failed, const std::string& mailboxName) {
  return SignColumn(written) + " PDF files written for " + mailboxName + " (" + SignColumn(failed) +
         " failed)";
}

std::string IndexPageFailureLine(const std::string& path, int error) {
  // The errno goes through FailureCode before it is shown, while FolderNotMadeLine shows its code
  // as given.
  return "Could not write index page '" + path + "' (error " + Plain(FailureCode(error)) + ")";
}

}  // namespace parlune
