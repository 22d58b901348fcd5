// Message files: the text or HTML content of a message and its writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/engine/file_finisher.h"
#include "core/engine/output_format.h"
#include "core/engine/run_context.h"

namespace parlune {

// The whole content of the message's file in `format`, as the options ask
// (the header layout, the body), every line ended by CR LF.
std::string RenderMessageFile(const OutputFormat& format, const OptionSet& options,
                              const MessageRecord& message);
// The same in the format the options choose.
std::string RenderMessageFile(const OptionSet& options, const MessageRecord& message);
// The same content as it is written: a message whose text was spilled keeps
// it in its scratch file, of which the content holds the stretch to write.
FileBytes RenderMessageBytes(const OutputFormat& format, const OptionSet& options,
                             const MessageRecord& message);

// The forms of a message date in a file: «Date: Mar  5,  1996   [ 14: 5: 9]»,
// the heading of the layouts that keep no fields, and
// «Date: Mar  5, 1996 (Tue, 14:5:9)», the kept date field.
std::string HeadingDateText(const DateParts& date);
std::string FieldDateText(const DateParts& date);

// Creates `path` (replacing a file there, never following a symbolic link),
// writes `content` in one write and closes it. Returns 0 or the errno of the
// step that failed; `created` becomes true once a file this call made stands
// at `path` (a file the platform keeps unnamed until it is closed gets there
// only when it was written whole).
int StoreFile(Platform& platform, const std::string& path, std::string_view content, bool& created);

// Writes ctx.output.content (RenderMessageFile of ctx.message) whole to the
// file that naming left in ctx.output, with the run's handling of write
// failures, then counts it and records it in writtenFiles. The file stays
// open. Returns false when the user ended the run after a failure; the
// incomplete file is then removed. `firstWrite`: the first attempt was made
// elsewhere (FileFinisher) with this result.
bool WriteMessageFile(RunContext& ctx, std::optional<int> firstWrite = std::nullopt);

// Gives the written file the message date (chanfiledate) and the read-only
// attribute (readonly) through its open descriptor, then closes it. A failed
// close is a write failure. Returns false when the user then ended the run;
// the file is then removed.
// `firstClose`: the file was dated, protected and closed elsewhere
// (FileFinisher) with this result.
bool FinishMessageFile(RunContext& ctx, std::optional<int> firstClose = std::nullopt);

// The run ends while the message's parts are saved: the message file,
// written whole but not finished, is written again with its content made
// anew (its list of parts then says which are missing), then dated,
// protected and closed. When writing it again fails (no box is shown: the
// user ended the run already) or its closing is answered with Cancel, the
// file is removed and not counted. Returns true when the file stands.
bool FinishWithMissingParts(RunContext& ctx);

// The finishing of ctx.output's open file as the options ask.
FinishJob FinishJobFor(const RunContext& ctx);

// The same for the message file itself. A page that gets navigation lines
// once its mailbox is read is dated and protected then, on the file opened
// for the lines: a read-only page could not be opened for them by a user
// other than root, and dating it twice costs as much as the lines.
FinishJob MessageFileJobFor(const RunContext& ctx);

// Both times a message file with this date gets, as the options ask;
// nothing when they ask for none or the calendar lacks the date.
std::optional<FileTime> MessageFileTimeOf(const OptionSet& options, const DateParts& date);

// Closes the message file without dating it: the run ends before its turn.
void CloseMessageFile(RunContext& ctx);

// Drops the message file that is not finished (written, dated and closed)
// yet, so that nothing incomplete is left under its name. Nothing when no
// file is open.
void DiscardUnfinishedMessageFile(RunContext& ctx);

}  // namespace parlune
