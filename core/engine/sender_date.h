// The sender's name, the dates read from a message, and the date filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/engine/run_context.h"

namespace parlune {

// Sets viaRelay, fromValue and senderName from the first "From: " header line.
void TakeSender(RunContext& ctx, std::string_view line);

// Reads a date out of a text; year -1 when it holds no usable date.
DateParts ParseDateText(std::string_view text);

// The Julian day number (Fliegel and Van Flandern, truncating divisions).
std::int32_t DayNumber(std::int32_t year, std::int32_t month, std::int32_t day);

// Takes the date of the first long enough "Date: " header line and applies the
// date filter. Returns the outcome of the skip when the filter rejects the
// message, nothing when the scan goes on.
std::optional<ScanOutcome> TakeHeaderDate(RunContext& ctx, std::string_view line);

// Puts the defaults in place and settles the message date once a message is
// Complete. Returns Complete, or the outcome of the skip when the date filter
// rejects the message.
ScanOutcome SettleMessage(RunContext& ctx);

}  // namespace parlune
