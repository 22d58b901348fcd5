// Write failures: a box by kind of failure, the status line, and retries.
#include "core/engine/write_failure.h"

#include "core/base/failure_codes.h"
#include "core/base/numbers.h"
#include "core/engine/run_texts.h"

namespace parlune {

// Without a known failure kind, the box holds only the numbered first line and no OK/Cancel
// prompt.
std::string WriteFailureText(int code) {
  std::string text = SignColumn(code) + ": Error writing file(s) to their destination.";
  std::string kind = FailureKindText(code);
  if (kind.empty()) return text;
  return text + "\r\n\r\n" + kind +
         "\r\n\r\nCorrect the problem and click OK to continue, or Cancel to quit";
}

std::string WriteFailureText(int code, const std::string& path) {
  const std::string text = WriteFailureText(code);
  // The path goes after the first line: that line, a blank line, the path, then the rest (kind and
  // prompt) from its own CR LF on. With no kind, the path simply follows a blank line.
  const std::size_t firstLine = text.find("\r\n");
  if (firstLine == std::string::npos) return text + "\r\n\r\n" + path;
  return text.substr(0, firstLine) + "\r\n\r\n" + path + text.substr(firstLine);
}

std::string FailureReason(int error) {
  // Uses Plain rather than SignColumn, so the number has no leading blank here.
  const int code = FailureCode(error);
  const std::string kind = FailureKindText(code);
  return Plain(code) + (kind.empty() ? "" : ": " + kind);
}

namespace {

bool AskWithText(RunContext& ctx, const std::string& text) {
  ctx.observer.beep();
  bool retry = ctx.observer.askRetryOrQuit(text);
  // The status line is appended whatever the user answers, after the box is dismissed.
  ctx.observer.appendStatus(OutputErrorLine(ctx.now()));
  return retry;
}

}  // namespace

bool AskAfterWriteFailure(RunContext& ctx, int error) {
  return AskWithText(ctx, WriteFailureText(FailureCode(error)));
}

bool AskAfterWriteFailure(RunContext& ctx, int error, const std::string& path) {
  return AskWithText(ctx, WriteFailureText(FailureCode(error), path));
}

}  // namespace parlune
