#include "core/engine/scan_ahead.h"

#include <new>
#include <utility>

#include "core/engine/naming.h"
#include "core/engine/scanner.h"
#include "core/engine/sender_date.h"
#include "core/engine/writer.h"

namespace parlune {

ScanOutcome ScanNextMessage(RunContext& ctx) {
  ScanOutcome outcome = ScanMessage(ctx);
  if (outcome == ScanOutcome::Complete) outcome = SettleMessage(ctx);
  return outcome;
}

ScanAhead::Figures ScanAhead::FiguresOf(const MailboxValues& box) {
  return {box.bytesRead, box.separatorLines, box.unixSeparatorLines};
}

void ScanAhead::SetFigures(MailboxValues& box, const Figures& figures) {
  box.bytesRead = figures.bytesRead;
  box.separatorLines = figures.separatorLines;
  box.unixSeparatorLines = figures.unixSeparatorLines;
}

void ScanAhead::scan(RunContext& ctx) {
  const Figures last = FiguresOf(ctx.box);
  std::swap(ctx.message, next_);
  observer_.holdBack();
  try {
    outcome_ = ScanNextMessage(ctx);
    // A message to be written is made ready too: only its name's claim
    // waits for its turn.
    if (*outcome_ == ScanOutcome::Complete) {
      content_ = RenderMessageFile(ctx.options, ctx.message);
      capped_ = BuildFileName(ctx.options, ctx.run, ctx.message);
      prepared_ = true;
    }
  } catch (const std::bad_alloc&) {
    failure_ = std::current_exception();
    outcome_ = ScanOutcome::ReadFailed;
    ctx.message = MessageRecord{};  // gives back what the message held
  }
  observer_.stopHolding();
  std::swap(ctx.message, next_);
  after_ = FiguresOf(ctx.box);
  SetFigures(ctx.box, last);
}

ScanOutcome ScanAhead::take(RunContext& ctx) {
  observer_.showHeldBack();
  std::swap(ctx.message, next_);
  SetFigures(ctx.box, after_);
  takenPrepared_ = std::exchange(prepared_, false);
  const ScanOutcome outcome = *std::exchange(outcome_, std::nullopt);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return outcome;
}

bool ScanAhead::takePrepared(RunContext& ctx, std::string& capped) {
  if (!std::exchange(takenPrepared_, false)) return false;
  ctx.output.content.swap(content_);  // the last content's buffer serves the next
  capped = std::move(capped_);
  return true;
}

void ScanAhead::drop() {
  prepared_ = takenPrepared_ = false;
  observer_.dropHeldBack();
  outcome_.reset();
  failure_ = nullptr;
}

}  // namespace parlune
