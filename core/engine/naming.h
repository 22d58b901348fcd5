// File names for message files.
#pragma once

#include <string>

#include "core/engine/message_record.h"
#include "core/engine/run_context.h"

namespace parlune {

// The short date text of a file name: "96- 3- 5", or "3- 5-96" with mmddyy.
// `date` must be usable.
std::string FormatDateText(const DateParts& date, bool usemmddyy);

// Fills the per-run values derived from the options: extension, the two
// enclosure pairs and the substitute character.
void TakeNamingValues(const OptionSet& options, RunValues& run);

// Builds the file name of ctx.message and makes it unique in the destination
// directory, with its status lines and the progress dialog's saving line.
std::string ChooseFileName(RunContext& ctx);

}  // namespace parlune
