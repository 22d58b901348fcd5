// The VALUE of parlune-extract's -o KEY=VALUE.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/options/option_set.h"

namespace parlune::cli {

// Converts VALUE as the settings store's load does, and takes a check or a
// flag also as a word that people type: true, yes, on, false, no, off, in
// any case. Nothing when the value does not fit the option.
std::optional<std::string> ConvertOptionValue(Option option, std::string_view value);

// The values the option accepts, for the message that refuses one:
// "0 or 1 (or true/false, yes/no, on/off)", the items of a choice, ...
std::string AcceptedValues(Option option);

}  // namespace parlune::cli
