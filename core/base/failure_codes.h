// The numeric codes under which file failures are shown to the user.
#pragma once

#include <string>

namespace parlune {

// Maps an errno value onto the codes of the ten known kinds of file failure
// (61 disk full, 70 permission denied, ...). Any other failure is shown as
// 1000 plus its errno, so it never collides with a known kind.
int FailureCode(int errnoValue);

// The kind's text for one of the ten known codes; empty for any other code.
std::string FailureKindText(int code);

}  // namespace parlune
