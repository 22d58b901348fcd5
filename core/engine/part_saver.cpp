// Saved parts. Each message with parts gets a folder of its own in the
// destination, named after the message file, created fresh (an existing
// entry of that name, a symbolic link included, makes the name numbered),
// so every part file is created in a directory this run made, by a name
// that holds no directory part. The platform creates files without
// following a symbolic link.
#include "core/engine/part_saver.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
  std::string summary =
      " (" + type + ", " + Plain(static_cast<std::int64_t>(part.size())) + " bytes)";
  if (!part.missing.empty()) summary += " not saved: " + part.missing;
  return summary;
}

namespace {

// As StoreFile, the content written a piece at a time as it is decoded. A
// file not written whole is not closed: closing would give it its name.
int StorePart(Platform& platform, const std::string& path, const MessagePart& part, bool& created) {
  int error = 0;
  std::unique_ptr<OutputFile> file = platform.createFile(path, error);
  if (!file) return error != 0 ? error : EIO;
  created = file->named();
  error = part.writeTo([&file](std::string_view piece) { return file->write(piece); });
  if (error == 0) error = file->close();
  created = created || file->named();
  return error;
}

// Runs `attempt` (0 or an errno) until it succeeds or the user ends the
// run; the box names `path`. 0, or the failure the user ended the run at.
template <typename Attempt>
int RetryNamingPath(RunContext& ctx, const std::string& path, Attempt&& attempt) {
  for (;;) {
    const int error = attempt();
    if (error == 0 || !AskAfterWriteFailure(ctx, error, path)) return error;
  }
}

// The run ends at the part `failed` (or at the folder, when it is the first
// part): it and the parts after it are listed as missing in the message
// file, and a status line names the message file and the part.
void MarkMissingParts(RunContext& ctx, const std::string& messagePath, std::size_t failed,
                      const std::string& failedPath, int error) {
  std::vector<MessagePart>& parts = ctx.message.parts;
  const std::string reason = FailureReason(error);
  for (std::size_t i = failed; i < parts.size(); ++i)
    parts[i].missing = i == failed ? reason : "the run ended before it";
  const auto missing = static_cast<std::int64_t>(parts.size() - failed);
  ctx.box.partsMissing += static_cast<int>(missing);
  ctx.observer.appendStatus(PartSaveFailedLine(failedPath, messagePath, reason, missing,
                                               static_cast<std::int64_t>(parts.size())));
}

// The names of one message's parts, each unique among them. For every name
// asked for more than once, the first number its numbered variants have not
// tried yet: the lower ones are all taken, so a message with many parts of
// one name costs time in proportion to its parts, not to their square.
class PartNames {
 public:
  std::string unique(const std::string& name) {
    std::string candidate = name;
    if (taken_.count(candidate) != 0) {
      std::size_t& next = nextNumber_[name];
      std::size_t n = next == 0 ? 1 : next;
      for (candidate = NumberedName(name, n); taken_.count(candidate) != 0;)
        candidate = NumberedName(name, ++n);
      next = n + 1;
    }
    taken_.insert(candidate);
    return candidate;
  }

 private:
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, std::size_t> nextNumber_;
};

}  // namespace

void PlanMessageParts(RunContext& ctx, const std::string& fileName) {
  MessageRecord& message = ctx.message;
  if (message.parts.empty()) return;
  message.partsFolder = FreeFolderName(ctx, FolderStem(fileName, ctx.run.extension));
  PartNames names;
  for (std::size_t i = 0; i < message.parts.size(); ++i) {
    MessagePart& part = message.parts[i];
    part.fileName = names.unique(SafePartName(part.suggestedName, i + 1, part.contentType));
  }
}

bool SaveMessageParts(RunContext& ctx, const std::string& messagePath) {
  MessageRecord& message = ctx.message;
  if (ctx.traceAll() && !message.mimeProblems.empty())
    ctx.observer.appendStatus(MalformedMimeLine(messagePath, message.mimeProblems));
  // Content that is not decoded is worth knowing of whatever the status setting.
  if (message.nestedTooDeep) ctx.observer.appendStatus(NestedTooDeepLine(messagePath));
  if (message.parts.empty()) return true;

  const std::string folder = ctx.run.destinationDir + message.partsFolder;
  if (int error = RetryNamingPath(ctx, folder, [&] { return ctx.platform.makeDirectory(folder); })) {
    MarkMissingParts(ctx, messagePath, 0, folder, error);
    return false;
  }
  for (std::size_t i = 0; i < message.parts.size(); ++i) {
    const MessagePart& part = message.parts[i];
    const std::string path = folder + "/" + part.fileName;
    if (ctx.traceAll()) ctx.observer.appendStatus(SavingPartLine(path));
    bool created = false, failed = false;
    const int error = RetryNamingPath(ctx, path, [&] {
      int attempt = StorePart(ctx.platform, path, part, created);
      failed = failed || attempt != 0;
      return attempt;
    });
    if (failed) ++ctx.box.partsFailed;
    if (error != 0) {
      if (created) ctx.platform.removeFile(path);
      MarkMissingParts(ctx, messagePath, i, path, error);
      return false;
    }
    ++ctx.box.partsSaved;
  }
  // The decoded parts are on disk now; the next message is read without them.
  message.parts.clear();
  message.parts.shrink_to_fit();
  return true;
}

}  // namespace parlune
