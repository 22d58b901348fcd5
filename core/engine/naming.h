// File names for message files.
#pragma once

#include <string>

#include "core/engine/message_record.h"
#include "core/engine/run_context.h"

namespace parlune {

// Control and non-ASCII bytes, the separators and wildcards of path names,
// and the period (so that only the extension's period ever stands in a name).
inline constexpr bool IsIllegalInFileName(unsigned char c) {
  if (c < 32 || c > 126) return true;
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '.':
      return true;
    default:
      return false;
  }
}

// The short date text of a file name: "96- 3- 5", or "3- 5-96" with mmddyy.
// `date` must be usable.
std::string FormatDateText(const DateParts& date, bool usemmddyy);

// Fills the per-run values derived from the options: extension, the two
// enclosure pairs and the substitute character.
void TakeNamingValues(const OptionSet& options, RunValues& run);

// The file name of `message` before it is made unique: subject, date and
// sender as the options ask, without illegal characters, with the
// extension, capped in length.
std::string BuildFileName(const OptionSet& options, const RunValues& run,
                          const MessageRecord& message);

// Claims `name` in the destination directory by creating the file there
// (never replacing or following what stands there): false when an entry of
// that name exists. ctx.output then holds the open file, or the failure of
// creating it, which WriteMessageFile reports as a write failure.
bool ClaimFileName(RunContext& ctx, const std::string& name);

// A name made unique: the file name, and the name first asked for when that
// was taken (empty when it was free).
struct ChosenName {
  std::string fileName;
  std::string takenName;
};

// Claims `capped`, or when it is taken the first of its numbered candidates
// that is free. Makes no status line, so that it may run on the second
// thread while the next message is scanned.
ChosenName ClaimFreeName(RunContext& ctx, std::string capped);

// The open, still unnamed file of ctx.output could not be given its name:
// an entry of that name appeared after it was found free. Points the file
// at the next free numbered candidate of the name asked for, with the
// status line of a taken name.
void ClaimNextFreeName(RunContext& ctx);

// The status lines and the progress dialog's saving line of a chosen name.
void ReportChosenName(RunContext& ctx, const ChosenName& chosen);

// Builds the file name of ctx.message and makes it unique in the destination
// directory, with its status lines and the progress dialog's saving line.
// A name is tested by creating the file: the chosen one is left open (or its
// creation's failure kept) in ctx.output for WriteMessageFile.
std::string ChooseFileName(RunContext& ctx);

}  // namespace parlune
