// The run's handling of a failure while a message file or its attachments
// are written: the user is asked to retry or to end the run.
#pragma once

#include <functional>
#include <string>

#include "engine/run_context.h"

namespace parlune {

// Runs `attempt` (which returns 0 or an errno) until it succeeds or the user
// ends the run. After each failure: a beep, the box for the failure's kind,
// and the "Output error encountered before finishing extraction on " status
// line. Returns true once `attempt` succeeded, false when the user chose Cancel.
bool RetryUntilWritten(RunContext& ctx, const std::function<int()>& attempt);

// The box text for a write failure with the given code.
std::string WriteFailureText(int code);

}  // namespace parlune
