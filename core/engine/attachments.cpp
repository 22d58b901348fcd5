// Attachment copying.
//
// While a message is scanned, its "X-Attachments: " header lines (attachments
// that were sent) and its "Attachment Converted:" lines (attachments that were
// received) name attachment files. Each reference is checked at once: a
// missing source or a target that already exists is logged and counted, any
// other reference is queued. Once the message file is written, the queued
// files are copied into the destination directory, transmitted ones first.
//
// A target is always the destination directory followed by the reference's
// bare name, so nothing is ever written outside the destination. The source
// may lie anywhere the message (or the chosen attachment directory) says.
#include "core/engine/attachments.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/text.h"
#include "core/engine/run_texts.h"
#include "core/engine/write_failure.h"

namespace parlune {
namespace {

constexpr std::string_view kTransmittedPrefix = "X-Attachments: ";
constexpr std::string_view kReceivedPrefix = "Attachment Converted:";
// The received path starts at the 23rd character: the one after the colon is passed over.
constexpr std::size_t kReceivedPathStart = 23;

// What tells the two kinds of reference apart: their texts, counters and queue.
struct ReferenceKind {
  std::string_view name;  // in status lines
  int MailboxValues::*copied;
  int MailboxValues::*missing;
  int MailboxValues::*repeated;
  std::vector<AttachmentCopy> MessageRecord::*queue;
};

constexpr ReferenceKind kTransmitted{
    "transmitted", &MailboxValues::transmittedCopied, &MailboxValues::transmittedMissing,
    &MailboxValues::transmittedRepeated, &MessageRecord::transmittedCopies};

constexpr ReferenceKind kReceived{"received", &MailboxValues::receivedCopied,
                                  &MailboxValues::receivedMissing, &MailboxValues::receivedRepeated,
                                  &MessageRecord::receivedCopies};

// The part after the last "\" or "/": mail from other systems uses either.
std::string_view NameOf(std::string_view path) {
  auto slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "", "." and ".." would make the target the destination or its parent.
bool IsFileName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

std::string SourceOf(const RunContext& ctx, std::string_view path, std::string_view name) {
  const std::string& directory = ctx.inputs.attachmentDirectory;
  if (directory == kNoneSelected) return std::string(path);
  std::string source = directory;
  if (source.empty() || source.back() != '/') source += '/';
  source += name;
  return source;
}

// Only a regular file is copied. A path holding a NUL byte names no file at
// all (the system would read it cut short), so it is not found either.
bool IsCopyableSource(RunContext& ctx, const std::string& source) {
  if (source.find('\0') != std::string::npos) return false;
  return ctx.platform.isRegularFile(source);
}

void HandleReference(RunContext& ctx, const ReferenceKind& kind, std::string_view path) {
  std::string_view name = NameOf(path);
  if (!IsFileName(name)) return;
  std::string source = SourceOf(ctx, path, name);
  std::string target = ctx.run.destinationDir + std::string(name);

  if (!IsCopyableSource(ctx, source)) {
    ctx.observer.appendStatus(MissingAttachmentLine(kind.name, source, ctx.message.subjectText));
    ++(ctx.box.*kind.missing);
    return;
  }
  if (ctx.platform.entryExists(ctx.run.destinationDir, std::string(name))) {
    ctx.observer.appendStatus(ExistingAttachmentLine(kind.name, target));
    ++(ctx.box.*kind.repeated);
    return;
  }
  if (ctx.traceAll()) ctx.observer.appendStatus(CopyingAttachmentLine(kind.name, source, target));
  (ctx.message.*kind.queue).push_back({std::move(source), std::move(target)});
  ++(ctx.box.*kind.copied);
}

// The message file was named after the scan had checked the targets, so an
// attachment may have been queued under the very name the message file now
// has. Copying it would replace the message; it is counted as repeated.
bool IsMessageFile(const RunContext& ctx, const std::string& target) {
  return !ctx.box.writtenFiles.empty() && ctx.box.writtenFiles.back().path == target;
}

bool CopyQueue(RunContext& ctx, const ReferenceKind& kind) {
  for (const AttachmentCopy& copy : ctx.message.*kind.queue) {
    if (IsMessageFile(ctx, copy.target)) {
      ctx.observer.appendStatus(ExistingAttachmentLine(kind.name, copy.target));
      --(ctx.box.*kind.copied);
      ++(ctx.box.*kind.repeated);
      continue;
    }
    bool copied =
        RetryUntilWritten(ctx, [&] { return ctx.platform.copyFile(copy.source, copy.target); });
    if (!copied) {
      // A copy that broke off must not be left looking like the attachment.
      // The target did not exist when the reference was accepted.
      ctx.platform.removeFile(copy.target);
      return false;
    }
  }
  return true;
}

}  // namespace

void ExamineTransmittedLine(RunContext& ctx, std::string_view line) {
  if (!ctx.inputs.copyAttachments || !ctx.options.isOn(Option::copyTransmittedAttachments)) return;
  if (!StartsWith(line, kTransmittedPrefix) || line.size() <= kTransmittedPrefix.size()) return;

  std::string_view rest = line.substr(kTransmittedPrefix.size());
  for (;;) {
    std::size_t k = Find(rest, ";");  // 1-based, 0 when none
    HandleReference(ctx, kTransmitted, TrimBlanks(k == 0 ? rest : rest.substr(0, k - 1)));
    if (k == 0 || k == rest.size()) return;
    rest = rest.substr(k);
  }
}

void ExamineReceivedLine(RunContext& ctx, std::string_view line) {
  if (!ctx.inputs.copyAttachments || !ctx.options.isOn(Option::copyReceivedAttachments)) return;
  if (!StartsWith(line, kReceivedPrefix)) return;

  std::string path;
  for (char c : TrimBlanks(MidToEnd(line, kReceivedPathStart)))
    if (c != '"') path += c;
  HandleReference(ctx, kReceived, path);
}

bool CopyQueuedAttachments(RunContext& ctx) {
  return CopyQueue(ctx, kTransmitted) && CopyQueue(ctx, kReceived);
}

}  // namespace parlune
