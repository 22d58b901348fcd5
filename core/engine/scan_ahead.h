// Scanning the next message while the file of the last one is finished on
// the second thread. The scanned message waits in a record of its own, with
// what its scan would have shown, until the last message's turn is over; the
// run then takes it up exactly where a scan made then would have left it.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "core/engine/deferring_observer.h"
#include "core/engine/file_finisher.h"
#include "core/engine/message_record.h"
#include "core/engine/run_context.h"

namespace parlune {

// Scans the next message and settles it against the date range.
ScanOutcome ScanNextMessage(RunContext& ctx);

class ScanAhead {
 public:
  explicit ScanAhead(DeferringObserver& observer) : observer_(observer) {}

  // Scans the next message into the waiting record. ctx.message and the
  // mailbox figures stay those of the last message (the scan's counts wait
  // in the record); what the scan shows is held back. Running out of memory
  // is kept for take().
  void scan(RunContext& ctx);
  bool ready() const { return outcome_.has_value(); }
  // The waiting message becomes ctx.message: what its scan showed is shown,
  // the figures are those after its scan, and a scan that ran out of memory
  // throws now. Only when ready().
  ScanOutcome take(RunContext& ctx);
  // Forgets the waiting message: its turn never comes (the run ends).
  void drop();

  // The file content and the file name (before it is made unique) of the
  // message taken last, made while it was scanned ahead: the content goes to
  // ctx.output. False when they were not made then.
  bool takePrepared(RunContext& ctx, std::string& capped);

 private:
  DeferringObserver& observer_;
  MessageRecord next_;
  std::optional<ScanOutcome> outcome_;
  std::exception_ptr failure_;
  bool prepared_ = false;       // content_ and capped_ belong to next_
  bool takenPrepared_ = false;  // they belong to the message taken last
  FileBytes content_;
  std::string capped_;
};

// The second thread of a run and the message scanned meanwhile.
struct Overlap {
  explicit Overlap(DeferringObserver& observer) : ahead(observer) {}
  ScanAhead ahead;
  FileFinisher finisher;  // destroyed first: it waits for the file it is finishing
};

// The run's second thread, to share work out with (RunSideBySide); null in
// a run on one thread.
inline FileFinisher* SecondThreadOf(const RunContext& ctx) {
  return ctx.overlap != nullptr ? &ctx.overlap->finisher : nullptr;
}

// Whether the next message may be scanned while the file of the last one is
// named and finished on the second thread.
bool MayScanAhead(const RunContext& ctx);

// Names ctx.message's file and writes, dates, protects and closes it on the
// second thread while the next message is scanned ahead (ScanAhead::scan);
// the name's status lines follow once both are done, in the place they
// always had. `finished` is how finishing went, none when the file could not
// be created (WriteMessageFile then handles that as always). Returns the
// file name.
std::string NameAndFinishWhileScanningAhead(RunContext& ctx, std::optional<FinishResult>& finished);

}  // namespace parlune
