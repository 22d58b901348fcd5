// The header fields that place a message in its thread: Message-ID,
// In-Reply-To and References, read from the header as it comes (folded
// lines included), before any markup; with them the Date (for its zone) and
// X-Gmail-Labels, which the index page shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/message_record.h"
#include "core/options/option_set.h"

namespace parlune {

// Whether a run reads the fields: for the index page (and, with it, reply
// links of decoded mail).
bool ReadsThreadHeaders(const OptionSet& options);

// Gathers one line of the message's header (the first empty line ends it)
// into message.threadFields.
void ExamineThreadHeaderLine(MessageRecord& message, std::string_view line);

// The keys the gathered fields give.
ThreadKeys ThreadKeysOf(const ThreadFieldTexts& fields);

// The identifiers in `text`: what stands between each "<" and its ">",
// without white space; nothing outside angle brackets counts.
std::vector<std::string> MessageIdsIn(std::string_view text);

// The offset from UTC, in minutes, of the zone that ends a Date field's
// value ("+0200", "-0430", "GMT", "EDT", ...); nothing when it names none.
std::optional<int> ZoneMinutesOf(std::string_view date);

}  // namespace parlune
