// The extraction run: checks, questions, the mailbox loop and the closing
// lines. It only sequences the stages; each stage lives in its own file.
#include "core/engine/run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <new>
#include <optional>

#include "core/base/failure_codes.h"
#include "core/base/numbers.h"
#include "core/engine/attachments.h"
#include "core/engine/companion_files.h"
#include "core/engine/compressed_input.h"
#include "core/engine/destination_index.h"
#include "core/engine/index_page.h"
#include "core/engine/mailbox_kinds.h"
#include "core/engine/mailbox_tree.h"
#include "core/engine/message_files_source.h"
#include "core/engine/message_navigation.h"
#include "core/engine/mime_decode.h"
#include "core/engine/naming.h"
#include "core/engine/part_saver.h"
#include "core/engine/run_context.h"
#include "core/engine/run_texts.h"
#include "core/engine/scan_ahead.h"
#include "core/engine/scanner.h"
#include "core/engine/sender_date.h"
#include "core/engine/source_folders.h"
#include "core/engine/threading.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

// How the processing of one mailbox ended.
enum class MailboxEnd { Done, ReadFailed, WriteAbandoned, Cancelled };

std::int32_t RangeDay(const RangeDate& date) { return DayNumber(date.year, date.month, date.day); }

// The numeric options, read once for the run.
void TakeNumericValues(const OptionSet& options, RunValues& run) {
  run.numbers = ReadNumericOptions(options);
  run.rangeStartDay = RangeDay(run.numbers.rangeStart);
  run.rangeEndDay = RangeDay(run.numbers.rangeEnd);
}

// Steps before anything is read: the two refusals and the two questions.
bool CheckPreconditions(RunContext& ctx) {
  RunObserver& obs = ctx.observer;
  if (ctx.inputs.selectedMailboxes.empty()) {
    obs.beep();
    obs.showError(kNoMailboxText);
    return false;
  }
  if (!ctx.inputs.destinationDirectory) {
    obs.beep();
    obs.showError(kNoDestinationText);
    return false;
  }
  std::int64_t totalK = TotalMailboxSizeK(ctx.inputs, ctx.platform);
  if (ctx.run.numbers.sizeWarningK < static_cast<double>(totalK)) {
    obs.beep();
    if (!obs.askOkCancel(SizeQuestionText(totalK))) return false;
  }
  const std::string& destination = *ctx.inputs.destinationDirectory;
  if (!destination.empty() && destination.back() == '/') {
    if (!obs.askOkCancel(kRootQuestionText)) return false;
    ctx.run.destinationDir = destination;
  } else {
    ctx.run.destinationDir = destination + "/";
  }
  ctx.run.destinationRoot = ctx.run.destinationDir;
  return true;
}

void ReportReadFailure(RunContext& ctx, int error) {
  ctx.observer.beep();
  ctx.observer.showFailure(ReadFailureText(FailureCode(error)));
  ctx.observer.appendStatus(ReadErrorLine(ctx.now()));
}

void ShowProgress(RunContext& ctx, double fraction) {
  fraction = std::min(fraction, 1.0);  // a compressed mailbox reads more bytes than it holds
  ctx.observer.setProgressFraction(fraction);
  ctx.observer.setProgressPercentText(PercentText(fraction));
}

int AttachmentsCopied(const MailboxValues& box) {
  return box.transmittedCopied + box.receivedCopied;
}

// The message's file and attachments are complete: the shell and the index
// page learn of it.
void ReportWrittenMessage(RunContext& ctx, const std::string& fileName, int attachmentsSaved) {
  if (ctx.options.isOn(Option::indexPages)) RecordForIndex(ctx, fileName);
  const MessageRecord& m = ctx.message;
  ctx.observer.messageFileWritten({ctx.box.path, m.mailboxOffset, ctx.output.path, m.messageDate,
                                   m.senderName, m.subjectText, attachmentsSaved,
                                   ctx.output.companionPaths});
}

// Makes the message file's content and claims its name (which creates the
// file). The content is made first where it does not depend on the name, so
// that claiming is directly followed by writing; decoded MIME parts are named
// after the message file, and listed in it.
std::string PrepareMessageFile(RunContext& ctx) {
  // A message to be decoded was decoded after its scan.
  const bool decodeMime = ctx.options.isOn(Option::decodeMime);
  if (!decodeMime) ctx.output.content = RenderMessageBytes(ctx.format(), ctx.options, ctx.message);
  std::string fileName = ChooseFileName(ctx);
  if (decodeMime) {
    PlanMessageParts(ctx, fileName);
    ctx.output.content = RenderMessageBytes(ctx.format(), ctx.options, ctx.message);
  }
  return fileName;
}

// The per-message stages after a message was scanned and settled. Returns
// false when the user ended the run after a write failure. `copiedBefore`:
// the attachment count before the scan, which queues the copies.
// `scanAhead`: the next message is scanned while this one's file is named
// and finished; the results are then taken in the same order as ever.
bool ProcessMessage(RunContext& ctx, int copiedBefore, bool scanAhead) {
  const int partsBefore = ctx.box.partsSaved;
  std::optional<FinishResult> finished;
  if (scanAhead)
    NameAndFinishWhileScanningAhead(ctx, finished);
  else
    PrepareMessageFile(ctx);
  std::optional<int> firstWrite, firstClose;
  if (finished) firstWrite = finished->writeError;
  if (finished && finished->writeError == 0) firstClose = finished->closeError;

  if (!WriteMessageFile(ctx, firstWrite)) return false;
  if (!WriteCompanionFiles(ctx)) {
    CloseMessageFile(ctx);
    return false;
  }
  if (ctx.options.isOn(Option::decodeMime) && !SaveMessageParts(ctx, ctx.output.path)) {
    // The message file stays, complete but for the parts it lists as missing.
    if (FinishWithMissingParts(ctx))
      ReportWrittenMessage(ctx, ctx.output.path.substr(ctx.run.destinationDir.size()),
                           AttachmentsCopied(ctx.box) - copiedBefore);
    return false;
  }
  if (!CopyQueuedAttachments(ctx)) {
    CloseMessageFile(ctx);
    return false;
  }
  ctx.observer.pumpEvents();
  if (!FinishMessageFile(ctx, firstClose)) return false;
  // The name may have changed when the file was given it (it was taken meanwhile).
  ReportWrittenMessage(
      ctx, ctx.output.path.substr(ctx.run.destinationDir.size()),
      AttachmentsCopied(ctx.box) - copiedBefore + ctx.box.partsSaved - partsBefore);
  ShowProgress(ctx,
               static_cast<double>(ctx.box.bytesRead) / static_cast<double>(ctx.box.mailboxSize));
  return true;
}

// What follows a written message, as the mailbox stood when it was scanned.
enum class AfterMessage { NextMessage, NextWithoutCancel, MailboxDone, ReadFailed };

AfterMessage WhatFollows(RunContext& ctx) {
  MessageSource& source = *ctx.scanner.source;
  if (!source.atEnd()) return AfterMessage::NextMessage;
  if (source.error() != 0) return AfterMessage::ReadFailed;
  // A separator line that ended the last message opens one more, which
  // still belongs to this mailbox's end: no Cancel comes in between.
  return source.opensAnother() ? AfterMessage::NextWithoutCancel : AfterMessage::MailboxDone;
}

MailboxEnd MessageLoop(RunContext& ctx) {
  ScanAhead* ahead = ctx.overlap != nullptr ? &ctx.overlap->ahead : nullptr;
  for (;;) {
    const int copiedBefore = AttachmentsCopied(ctx.box);
    ScanOutcome outcome =
        ahead != nullptr && ahead->ready() ? ahead->take(ctx) : ScanNextMessage(ctx);
    if (outcome == ScanOutcome::ReadFailed) {
      ReportReadFailure(ctx, ScanError(ctx));
      return MailboxEnd::ReadFailed;
    }
    if (outcome == ScanOutcome::MailboxEnded) return MailboxEnd::Done;
    if (outcome == ScanOutcome::Skipped) continue;
    // Decoded lines that could not be kept whole end the mailbox as a
    // message that could not be read does.
    if (ctx.options.isOn(Option::decodeMime)) {
      if (const int error = DecodeMimeMessage(ctx); error != 0) {
        ReportReadFailure(ctx, error);
        return MailboxEnd::ReadFailed;
      }
    }
    // Decided before the next message may be scanned ahead.
    const AfterMessage next = WhatFollows(ctx);
    const int readError = ctx.scanner.source->error();
    const bool scanAhead = MayScanAhead(ctx) && (next == AfterMessage::NextMessage ||
                                                 next == AfterMessage::NextWithoutCancel);
    if (!ProcessMessage(ctx, copiedBefore, scanAhead)) return MailboxEnd::WriteAbandoned;
    switch (next) {
      case AfterMessage::ReadFailed:
        ReportReadFailure(ctx, readError);
        return MailboxEnd::ReadFailed;
      case AfterMessage::MailboxDone:
        return MailboxEnd::Done;
      case AfterMessage::NextWithoutCancel:
        continue;
      case AfterMessage::NextMessage:
        break;
    }
    if (ctx.observer.cancelRequested()) return MailboxEnd::Cancelled;
  }
}

// A message scanned ahead whose turn does not come is forgotten with what
// its scan would have shown.
MailboxEnd MessageLoopScanningAhead(RunContext& ctx) {
  const MailboxEnd end = MessageLoop(ctx);
  if (ctx.overlap != nullptr) ctx.overlap->ahead.drop();
  return end;
}

void AppendSummaryLines(RunContext& ctx, const std::string& name) {
  const MailboxValues& box = ctx.box;
  ctx.observer.appendStatus(MessagesExtractedLine(box.messagesWritten, name, ctx.now()));
  auto attachmentLine = [&](int copied, int missing, int repeated, const char* kind) {
    ctx.observer.appendStatus(AttachmentsCopiedLine(copied, missing, repeated, kind, name));
  };
  if (ctx.inputs.copyAttachments) {
    if (ctx.options.isOn(Option::copyTransmittedAttachments))
      attachmentLine(box.transmittedCopied, box.transmittedMissing, box.transmittedRepeated,
                     "transmitted");
    if (ctx.options.isOn(Option::copyReceivedAttachments))
      attachmentLine(box.receivedCopied, box.receivedMissing, box.receivedRepeated, "received");
  }
  if (ctx.options.isOn(Option::decodeMime))
    ctx.observer.appendStatus(PartsSummaryLine(box.partsSaved, box.partsFailed, name));
  if (ctx.options.isOn(Option::writeEml))
    ctx.observer.appendStatus(EmlSummaryLine(box.emlWritten, name));
  if (ctx.options.isOn(Option::writePdf) && ctx.inputs.documentWriter != nullptr)
    ctx.observer.appendStatus(PdfSummaryLine(box.pdfWritten, box.pdfFailed, name));
}

// The strict rule probably misread a mailbox that the Unix rule would split
// at two or more lines more: say so, whatever the status-list level.
void HintAtUnixSeparators(RunContext& ctx, const std::string& name) {
  const MailboxValues& box = ctx.box;
  if (ctx.options.isOn(Option::unixSeparators) || box.unixSeparatorLines < box.separatorLines + 2)
    return;
  ctx.observer.appendStatus(
      UnixSeparatorHintText(name, box.unixSeparatorLines, box.separatorLines));
}

// Likewise a mailbox of MIME messages read without decoding them.
void HintAtMimeMessages(RunContext& ctx, const std::string& name) {
  if (ctx.options.isOn(Option::decodeMime) || ctx.box.mimeVersionLines < 2) return;
  ctx.observer.appendStatus(MimeHintText(name, ctx.box.mimeVersionLines));
}

void AnnounceMailbox(RunContext& ctx, const std::string& statusText, const std::string& name,
                     std::size_t index) {
  ctx.observer.appendStatus(statusText + " on " + ctx.now());
  if (!ctx.options.isOn(Option::allDates)) {
    if (auto range = DateRangeLine(ctx.run.numbers)) ctx.observer.appendStatus(*range);
  }
  ctx.observer.setProgressStatus(statusText);
  ctx.observer.setProgressFraction(0);
  ctx.observer.setProgressCaption(
      ProgressCaption(name, ctx.box.mailboxSize, index, ctx.inputs.selectedMailboxes.size()));
  ctx.observer.showProgress();
  ctx.observer.refreshProgress();
}

// The reader's block: a small mailbox is read at once into a buffer of its
// own size, a large one in blocks of 1 MB.
// The longest piece of a line the readers hand out.
std::size_t LinePieceLimit(const RunContext& ctx) {
  return ctx.inputs.linePieceLimit != 0 ? ctx.inputs.linePieceLimit : kLinePieceLimit;
}

std::size_t ReadBlockSize(std::int64_t mailboxSize) {
  constexpr std::int64_t kSmallest = 4096;
  constexpr std::int64_t kLargest = 1 << 20;
  return static_cast<std::size_t>(std::clamp(mailboxSize, kSmallest, kLargest));
}

// The open input of one mailbox: a mailbox file read as lines, or files
// of one message each (a Maildir folder, a folder of messages, a single
// message file).
struct OpenInput {
  std::unique_ptr<LineReader> reader;
  std::vector<MessageFileEntry> messageFiles;
  std::int64_t size = 0;
};

// The bytes of the message files together.
std::int64_t TotalSize(Platform& platform, const std::vector<MessageFileEntry>& files) {
  std::int64_t total = 0;
  for (const MessageFileEntry& file : files) {
    int error = 0;
    total += std::max<std::int64_t>(platform.fileLength(file.path, error), 0);
  }
  return total;
}

// Opens `path` as what its content shows it is; 0 or the errno of the failure.
int OpenMailboxAt(RunContext& ctx, const std::string& path, OpenInput& input) {
  Platform& platform = ctx.platform;
  int error = 0;
  if (platform.isDirectory(path)) {
    error = IsMaildir(platform, path) ? ListMaildirMessages(platform, path, input.messageFiles)
                                      : ListMessageFiles(platform, path, input.messageFiles);
    input.size = TotalSize(platform, input.messageFiles);
    return error;
  }
  std::string head;
  auto file = OpenMailboxInput(platform, path, error, &head);
  input.size = file ? platform.fileLength(path, error) : -1;
  if (!file || input.size < 0) return error != 0 ? error : EIO;
  if (KindOfHead(head) == FirstLine::HeaderField && IsSingleMessageFile(platform, path)) {
    FileTimes times;
    platform.getFileTimes(path, times);
    input.messageFiles.push_back({path, times.lastWritten});
    return 0;
  }
  input.reader =
      std::make_unique<LineReader>(std::move(file), ReadBlockSize(input.size), LinePieceLimit(ctx));
  return 0;
}

void StartSource(RunContext& ctx, OpenInput& input) {
  if (input.reader)
    StartMailbox(ctx, *input.reader);
  else
    ctx.scanner.source = std::make_unique<MessageFilesSource>(
        ctx.platform, ctx.options, std::move(input.messageFiles), LinePieceLimit(ctx));
}

// The name an index page takes: the mailbox's own, without the folders
// above it.
std::string IndexPageName(const std::string& name) {
  if (name == ".") return "messages";  // the folder given itself
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// One mailbox from opening to its summary lines. The mailbox is closed when
// this returns.
MailboxEnd ProcessMailbox(RunContext& ctx, const std::string& givenName, std::size_t index) {
  ctx.box = MailboxValues{};
  ctx.box.path = MailboxPath(ctx.inputs, index);
  if (!EnterOutputFolder(ctx, index)) return MailboxEnd::Done;
  const std::string& path = ctx.box.path;
  OpenInput input;
  if (int error = OpenMailboxAt(ctx, path, input)) {
    ReportReadFailure(ctx, error);
    return MailboxEnd::ReadFailed;
  }
  const std::int64_t size = input.size;
  ctx.box.mailboxSize = size;
  // Mailboxes found in a folder may have any name: status lines show it printable.
  const bool found = !ctx.run.outputFolders.empty();
  const std::string name = found ? PrintableText(givenName) : givenName;
  AnnounceMailbox(ctx, ExtractingText(found ? PrintableText(path) : path), name, index);
  if (size == 0) {
    std::string line = EmptyMailboxLine(name);
    ctx.observer.appendStatus(line);
    ctx.observer.setProgressCaption(line);
  } else {
    StartSource(ctx, input);
    MailboxEnd end = MessageLoopScanningAhead(ctx);
    ctx.scanner.source.reset();
    // Parts left unsaved end the run, but the mailbox's counts still stand.
    if (end == MailboxEnd::WriteAbandoned && ctx.box.partsMissing > 0)
      AppendSummaryLines(ctx, name);
    if (end != MailboxEnd::Done) {
      FinishPagesWithoutNavigation(ctx);
      return end;
    }
  }
  AppendSummaryLines(ctx, name);
  HintAtUnixSeparators(ctx, name);
  HintAtMimeMessages(ctx, name);
  if (ctx.options.isOn(Option::indexPages)) MakeIndexEntries(ctx);
  if (WillThreadReplies(ctx)) ThreadReplies(ctx);
  if (ctx.options.isOn(Option::indexPages))
    WriteIndexPage(ctx, found ? SafeFolderName(IndexPageName(givenName)) : givenName);
  return MailboxEnd::Done;
}

// The mailbox's pages may still wait for their navigation pass; the little
// this takes is likely there once the mailbox's memory is given back.
void FinishPagesLeftAsWritten(RunContext& ctx) {
  try {
    FinishPagesWithoutNavigation(ctx);
  } catch (const std::bad_alloc&) {
    // The pages keep the times of their writing and stay writable.
  }
}

// A mailbox that needs more memory than there is (a line of gigabytes, say)
// cannot be read: it ends the run as a read failure does, not the program.
MailboxEnd ProcessMailboxWithinMemory(RunContext& ctx, const std::string& name, std::size_t index) {
  try {
    return ProcessMailbox(ctx, name, index);
  } catch (const std::bad_alloc&) {
    if (ctx.overlap != nullptr) ctx.overlap->ahead.drop();
    ctx.scanner.source.reset();  // its reader went with the unwound stack
    DiscardUnfinishedMessageFile(ctx);
    ctx.message = MessageRecord{};  // gives back what the message held
    FinishPagesLeftAsWritten(ctx);
    ReportReadFailure(ctx, ENOMEM);
    return MailboxEnd::ReadFailed;
  }
}

void FinishRun(RunContext& ctx) {
  RunObserver& obs = ctx.observer;
  obs.beep();
  obs.setProgressCaption("");
  if (obs.cancelRequested()) {
    obs.appendStatus(QuitLine(ctx.now()));
  } else {
    obs.appendStatus(FinishedLine(ctx.inputs.selectedMailboxes.size(), ctx.now()));
  }
  obs.setProgressStatus("");
  obs.setProgressNote("");
  obs.hideProgressBar();
  obs.setProgressPercentText("");
  obs.hideProgress();
  obs.clearCancel();
  obs.clearMailboxSelection();
}

RunResult WorkThroughMailboxes(RunContext& ctx) {
  ctx.observer.setBusyPointer(true);
  if (ctx.options.isOn(Option::indexPages)) ctx.run.started = ctx.platform.now();
  RunResult result = RunResult::Completed;
  const auto& names = ctx.inputs.selectedMailboxes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (ProcessMailboxWithinMemory(ctx, names[i], i) != MailboxEnd::Done) {
      result = RunResult::EndedEarly;
      break;
    }
  }
  if (ctx.observer.cancelRequested()) result = RunResult::EndedEarly;
  // The mailboxes whose pages were written are listed, even in a run that ended early.
  ctx.run.destinationDir = ctx.run.destinationRoot;  // left in the last output folder
  if (ctx.options.isOn(Option::indexPages)) WriteDestinationIndex(ctx);
  FinishRun(ctx);
  return result;
}

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string MailboxPath(const RunInputs& inputs, std::size_t index) {
  const std::string& directory = index < inputs.mailboxDirectories.size()
                                     ? inputs.mailboxDirectories[index]
                                     : inputs.sourceDirectory;
  return JoinPath(directory, inputs.selectedMailboxes[index]);
}

bool IsMaildirFolder(Platform& platform, const std::string& path) {
  return IsMaildir(platform, path);
}

std::int64_t TotalMailboxSizeK(const RunInputs& inputs, Platform& platform) {
  std::int64_t bytes = 0;
  for (std::size_t i = 0; i < inputs.selectedMailboxes.size(); ++i) {
    int error = 0;
    std::int64_t size = platform.fileLength(MailboxPath(inputs, i), error);
    if (size > 0) bytes += size;
  }
  double hundredths = std::trunc(static_cast<double>(bytes) / 1024.0 * 100.0);
  return static_cast<std::int64_t>(std::nearbyint(hundredths / 100.0));
}

RunResult RunExtraction(RunInputs inputs, const OptionSet& options, RunObserver& observer,
                        Platform& platform, RunThreads threads) {
  DeferringObserver deferring(observer);
  RunContext ctx(inputs, options, deferring, platform);
  Overlap overlap(deferring);  // ends before ctx: its thread uses ctx's message file
  if (threads == RunThreads::Two) ctx.overlap = &overlap;
  ctx.format();  // chosen once, before a second thread may run
  observer.setCommandsEnabled(false);
  TakeNamingValues(options, ctx.run);
  TakeNumericValues(options, ctx.run);
  RunResult result = RunResult::Refused;
  if (CheckPreconditions(ctx)) {
    ExpandSourceFolders(ctx, inputs);
    result = WorkThroughMailboxes(ctx);
  }
  observer.setBusyPointer(false);
  observer.setCommandsEnabled(true);
  return result;
}

}  // namespace parlune
