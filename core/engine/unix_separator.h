// Unix mailbox separator lines ("From_ lines"), the rule of the unixfrom
// option: "From " at the very start of the line, any sender text (an
// address, "-", "MAILER-DAEMON", "user at host"), then a date that holds a
// month name and, after it, a time of day.
#pragma once

#include <string_view>

#include "core/engine/message_record.h"

namespace parlune {

// True when the line begins with "From " and a later word is a month name
// ("Jan" .. "Dec", exactly) followed further on by a time (digits, ":", two
// digits). ">From " and "From " inside a line never are.
bool IsUnixSeparatorLine(std::string_view line);

// The date of a line that passes IsUnixSeparatorLine, read by its words:
// "Sat Jan 03 16:46:09 2004", "Fri Feb 04 17:10:22 +0000 2022",
// "Mon Nov  2 10:00:00 2015", "Sat, 03 Jan 2004 16:46:09". No usable date
// (year -1) when no day or no year stands with the month and the time.
DateParts UnixSeparatorDate(std::string_view line);

}  // namespace parlune
