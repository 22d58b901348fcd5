// Write failures: a box by kind of failure, the status line, and retries.
#include "core/engine/write_failure.h"

#include "core/base/failure_codes.h"
#include "core/base/numbers.h"
#include "core/engine/run_texts.h"

namespace parlune {

std::string WriteFailureText(int code) {
  std::string text = SignColumn(code) + ": Error writing file(s) to their destination.";
  std::string kind = FailureKindText(code);
  if (kind.empty()) return text;
  return text + "\r\n\r\n" + kind +
         "\r\n\r\nCorrect the problem and click OK to continue, or Cancel to quit";
}

bool AskAfterWriteFailure(RunContext& ctx, int error) {
  ctx.observer.beep();
  bool retry = ctx.observer.askRetryOrQuit(WriteFailureText(FailureCode(error)));
  ctx.observer.appendStatus(OutputErrorLine(ctx.now()));
  return retry;
}

}  // namespace parlune
