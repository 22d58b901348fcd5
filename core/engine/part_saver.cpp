// Saved parts. Each message with parts gets a folder of its own in the
// destination, named after the message file, created fresh (an existing
// entry of that name, a symbolic link included, makes the name numbered),
// so every part file is created in a directory this run made, by a name
// that holds no directory part. The platform creates files without
// following a symbolic link.
#include "core/engine/part_saver.h"

#include <set>
#include <string>
#include <utility>

#include "core/base/numbers.h"
#include "core/base/utf8.h"
#include "core/engine/file_uri.h"
#include "core/engine/mime_names.h"
#include "core/engine/run_texts.h"
#include "core/engine/write_failure.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

constexpr std::string_view kFolderSuffix = ".files";

std::string FolderStem(const std::string& fileName, const std::string& extension) {
  std::string stem = fileName;
  if (!extension.empty() && stem.size() > extension.size() &&
      stem.compare(stem.size() - extension.size() - 1, std::string::npos, "." + extension) == 0)
    stem.resize(stem.size() - extension.size() - 1);
  return stem;
}

// The stem, cut between characters so that the folder's name with its
// number and suffix stays within the file system's limit.
std::string FolderName(std::string_view stem, std::uint64_t n) {
  std::string number = n == 0 ? std::string() : std::to_string(n);
  std::size_t room = kLongestFileNameBytes - kFolderSuffix.size() - number.size();
  return std::string(Utf8CutBytes(stem, room)) + number + std::string(kFolderSuffix);
}

std::string FreeFolderName(RunContext& ctx, const std::string& stem) {
  for (std::uint64_t n = 0;; ++n) {
    std::string name = FolderName(stem, n);
    if (!ctx.platform.entryExists(ctx.run.destinationDir, name)) return name;
  }
}

}  // namespace

std::string ContentSummary(const MessagePart& part) {
  std::string type = part.contentType.empty() ? "application/octet-stream" : part.contentType;
  return " (" + type + ", " + Plain(static_cast<std::int64_t>(part.bytes.size())) + " bytes)";
}

void PlanMessageParts(RunContext& ctx, const std::string& fileName) {
  MessageRecord& message = ctx.message;
  if (message.parts.empty()) return;
  message.partsFolder = FreeFolderName(ctx, FolderStem(fileName, ctx.run.extension));
  std::set<std::string> taken;
  for (std::size_t i = 0; i < message.parts.size(); ++i) {
    MessagePart& part = message.parts[i];
    std::string name = SafePartName(part.suggestedName, i + 1, part.contentType);
    std::string candidate = name;
    for (std::size_t n = 1; taken.count(candidate) != 0; ++n) candidate = NumberedName(name, n);
    taken.insert(candidate);
    part.fileName = std::move(candidate);
  }
}

bool SaveMessageParts(RunContext& ctx, const std::string& messagePath) {
  MessageRecord& message = ctx.message;
  if (ctx.traceAll() && !message.mimeProblems.empty())
    ctx.observer.appendStatus(MalformedMimeLine(messagePath, message.mimeProblems));
  if (message.parts.empty()) return true;

  const std::string folder = ctx.run.destinationDir + message.partsFolder;
  if (!RetryUntilWritten(ctx, [&] { return ctx.platform.makeDirectory(folder); })) return false;
  for (const MessagePart& part : message.parts) {
    const std::string path = folder + "/" + part.fileName;
    if (ctx.traceAll()) ctx.observer.appendStatus(SavingPartLine(path));
    bool created = false, failed = false;
    bool written = RetryUntilWritten(ctx, [&] {
      int error = StoreFile(ctx.platform, path, part.bytes, created);
      failed = failed || error != 0;
      return error;
    });
    if (failed) ++ctx.box.partsFailed;
    if (!written) {
      if (created) ctx.platform.removeFile(path);
      return false;
    }
    ++ctx.box.partsSaved;
  }
  // The decoded parts are on disk now; the next message is read without them.
  message.parts.clear();
  message.parts.shrink_to_fit();
  return true;
}

std::string PartsSummaryLine(const MailboxValues& box, const std::string& mailboxName) {
  return SignColumn(box.partsSaved) + " message parts saved for " + mailboxName + " (" +
         SignColumn(box.partsFailed) + " failed)";
}

}  // namespace parlune
