// The run's handling of a failure while a message file or its attachments
// are written: the user is asked to retry or to end the run.
#pragma once

#include <string>

#include "core/engine/run_context.h"

namespace parlune {

// Tells the user of a failed write: a beep, the box for the failure's kind
// and the "Output error encountered before finishing extraction on " status
// line. Returns true when the user chose to retry.
bool AskAfterWriteFailure(RunContext& ctx, int error);
// The same for a file the box names: its path is shown in the box.
bool AskAfterWriteFailure(RunContext& ctx, int error, const std::string& path);

// Runs `attempt` (which returns 0 or an errno) until it succeeds or the user
// ends the run, asking after each failure. Returns true once `attempt`
// succeeded, false when the user chose Cancel. A template, so that the
// attempt of every written message is called without being wrapped.
template <typename Attempt>
bool RetryUntilWritten(RunContext& ctx, Attempt&& attempt) {
  for (;;) {
    int error = attempt();
    if (error == 0) return true;
    if (!AskAfterWriteFailure(ctx, error)) return false;
  }
}

// The box text for a write failure with the given code.
std::string WriteFailureText(int code);
// The same, naming the file that could not be written.
std::string WriteFailureText(int code, const std::string& path);

// "61: Disk full.": the code of the failure with its kind, when it has one.
std::string FailureReason(int error);

}  // namespace parlune
