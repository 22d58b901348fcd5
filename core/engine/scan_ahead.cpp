#include "core/engine/scan_ahead.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "core/engine/file_finisher.h"
#include "core/engine/naming.h"
#include "core/engine/scanner.h"
#include "core/engine/sender_date.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

// A message's buffers are kept for the next one, except those a large
// message left: with a message scanned ahead there are two of each, and
// the run's memory must stay within twice the largest message.
constexpr std::size_t kLargestKeptBuffer = std::size_t{256} * 1024;

// What the second thread does for one message: it claims the file's name
// and writes, dates, protects and closes the file. It is given only what
// that takes (the name's claim, the message file, the file's bytes and
// times), never the run, and makes no status line.
struct NameAndFinish {
  NameClaim claim;
  MessageFile& output;
  std::string capped;
  FinishJob job;  // its file is the one claimed
  ChosenName chosen;
  std::optional<FinishResult> finished;  // none: the file could not be created
  std::exception_ptr failure;

  void operator()() {
    try {
      chosen = ClaimFreeName(claim, output, std::move(capped));
      if (!output.file) return;
      job.file = output.file.get();
      finished = FinishFile(job);
    } catch (...) {
      failure = std::current_exception();
    }
  }
};

}  // namespace

ScanOutcome ScanNextMessage(RunContext& ctx) {
  ScanOutcome outcome = ScanMessage(ctx);
  if (outcome == ScanOutcome::Complete) outcome = SettleMessage(ctx);
  return outcome;
}

void ScanAhead::scan(RunContext& ctx) {
  std::swap(ctx.message, next_);
  observer_.holdBack();
  try {
    outcome_ = ReadMessage(ctx);
    if (*outcome_ == ScanOutcome::Complete) outcome_ = SettleMessage(ctx);
    // A message to be written is made ready too: only its name's claim
    // waits for its turn.
    if (*outcome_ == ScanOutcome::Complete) {
      content_ = RenderMessageBytes(ctx.format(), ctx.options, ctx.message);
      capped_ = BuildFileName(ctx.options, ctx.run, ctx.message);
      prepared_ = true;
    }
  } catch (const std::bad_alloc&) {
    failure_ = std::current_exception();
    outcome_ = ScanOutcome::ReadFailed;
    const ScanCounts counts = ctx.message.counts;
    ctx.message = MessageRecord{};  // gives back what the message held
    ctx.message.counts = counts;
  }
  observer_.stopHolding();
  std::swap(ctx.message, next_);
}

ScanOutcome ScanAhead::take(RunContext& ctx) {
  observer_.showHeldBack();
  std::swap(ctx.message, next_);
  if (next_.lines.capacity() > kLargestKeptBuffer) next_.lines.release();
  AddScanCounts(ctx.box, ctx.message.counts);
  takenPrepared_ = std::exchange(prepared_, false);
  const ScanOutcome outcome = *std::exchange(outcome_, std::nullopt);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return outcome;
}

bool ScanAhead::takePrepared(RunContext& ctx, std::string& capped) {
  if (!std::exchange(takenPrepared_, false)) return false;
  std::swap(ctx.output.content, content_);  // the last content's buffer serves the next
  content_.clear();  // a scratch file goes with the message whose file was written
  if (content_.head.capacity() > kLargestKeptBuffer) std::string().swap(content_.head);
  capped = std::move(capped_);
  return true;
}

void ScanAhead::drop() {
  prepared_ = takenPrepared_ = false;
  observer_.dropHeldBack();
  outcome_.reset();
  failure_ = nullptr;
}

// Attachments are looked for in the destination while a message is
// scanned, and the stages after a write that can fail (copying attachments,
// saving MIME parts) leave the file undated when the run ends there: these
// runs keep to one thread.
bool MayScanAhead(const RunContext& ctx) {
  return ctx.overlap != nullptr && !ctx.inputs.copyAttachments &&
         !ctx.options.isOn(Option::decodeMime);
}

std::string NameAndFinishWhileScanningAhead(RunContext& ctx,
                                            std::optional<FinishResult>& finished) {
  std::string capped;
  if (!ctx.overlap->ahead.takePrepared(ctx, capped)) {
    ctx.output.content = RenderMessageBytes(ctx.format(), ctx.options, ctx.message);
    capped = BuildFileName(ctx.options, ctx.run, ctx.message);
  }
  NameAndFinish task{NameClaimOf(ctx), ctx.output, std::move(capped), MessageFileJobFor(ctx), {},
                     std::nullopt,     nullptr};
  ctx.overlap->finisher.start([&task] { task(); });
  try {
    ctx.overlap->ahead.scan(ctx);
  } catch (...) {
    ctx.overlap->finisher.wait();  // the task lives here
    throw;
  }
  ctx.overlap->finisher.wait();
  if (task.failure) std::rethrow_exception(task.failure);
  ReportChosenName(ctx, task.chosen);
  finished = task.finished;
  return std::move(task.chosen.fileName);
}

}  // namespace parlune
