// Properties of a run's output that hold for any mailbox, shared by the
// reliability tests and the fuzz targets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/options/option_set.h"

namespace parlune::test {

// The options under which the message files give the mailbox back whole:
// text output, the entire header kept, no enriched-text stripping, no date
// filter, and every saved file logged ("Saving '...'") in writing order.
void SetConservingOptions(OptionSet& options);

// The mailbox with every line end (CR LF, a CR alone or an LF alone) written
// as CR LF, and CR LF added after a last line that lacks one.
std::string WithLineEndsNormalised(std::string_view mailbox);

// What the message files of a conserving run give back, concatenated in
// writing order: the mailbox with its line ends normalised. A mailbox
// without any separator line is one message whose (empty) separator line is
// written before its lines, so it comes back after one empty line.
std::string ConservedMailbox(std::string_view mailbox);

// The full paths of the message files in writing order, from the
// "Saving '...'" status lines of a run whose stattext is "Everything".
std::vector<std::string> SavedPaths(const std::vector<std::string>& status);

// What is wrong with a message file name: "" when it is printable ASCII,
// holds no "/", is 1 to 253 characters long and is neither "." nor "..".
std::string BadFileName(std::string_view name);

}  // namespace parlune::test
