// The desktop program's own command-line flags, answered before any window
// exists so that they work without a display: --version and --help.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace parlune {

// When `args` (without the program name) hold --version, --help or -h before
// any "--", writes the answer to `out` and gives the exit status. Gives nothing
// otherwise: the program starts, and the toolkit takes its own options.
std::optional<int> AnswerInformationFlags(const std::vector<std::string>& args, std::ostream& out);

}  // namespace parlune
