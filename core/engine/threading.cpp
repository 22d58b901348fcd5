// Reply threading. After a mailbox's files are written, every reply among
// them (a subject beginning "Re:" or "RE:") is linked from the files of the
// messages it answers: each answered file gets a "<hr>" line before its first
// link, then one numbered link line per reply, in the order the replies were
// written. Subject lines are indexed once, so the pass costs files + links
// rather than replies x files; the links still come out reply by reply, and
// for each reply in the order the answered files were written.
//
// Every failure here is ignored: a step that fails is left out and the pass
// goes on, and the file's reply count has been raised all the same.
#include "core/engine/threading.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/numbers.h"
#include "core/base/text.h"
#include "core/engine/file_uri.h"

namespace parlune {
namespace {

// Subject line -> positions in writtenFiles, ascending.
using SubjectIndex = std::unordered_map<std::string, std::vector<std::size_t>>;

SubjectIndex IndexBySubject(const std::vector<WrittenFile>& files, std::size_t count) {
  SubjectIndex index;
  for (std::size_t j = 0; j < count; ++j) index[files[j].subjectLine].push_back(j);
  return index;
}

// The first three characters after "Subject: " and any further blanks.
std::string_view ReplyPrefix(std::string_view subjectLine) {
  return TrimLeadingBlanks(MidToEnd(subjectLine, 10)).substr(0, 3);
}

bool IsReplyPrefix(std::string_view prefix) { return prefix == "Re:" || prefix == "RE:"; }

// The line is cut at the fixed length of "Subject: Re: ", whatever blanks
// actually stand around the prefix.
std::string AnsweredSubjectLine(std::string_view replyLine) {
  return "Subject: " + std::string(MidToEnd(replyLine, 14));
}

// The separator before a file's first link, and the numbered link itself.
std::string LinkLines(int replyCount, const std::string& replyPath) {
  std::string lines = replyCount == 1 ? "<hr>\r\n" : "";
  lines += "Reply " + SignColumn(replyCount) + " to this message can be found in: <a href=\"" +
           FileUri(replyPath) + "\" > " + replyPath + "</a><br>\r\n";
  return lines;
}

// One write, so the separator never stands without its link.
void AppendLines(Platform& platform, const std::string& path, const std::string& lines) {
  int error = 0;
  auto file = platform.openForAppending(path, error);
  if (!file) return;
  file->write(lines);
  file->close();
}

// The times are read before the append and written back after it, so a file
// dated with its message's date keeps that date.
void LinkReply(RunContext& ctx, WrittenFile& answered, const std::string& replyPath) {
  Platform& platform = ctx.platform;
  ++answered.replyCount;
  platform.setReadOnly(answered.path, false);
  FileTimes before;
  bool timesRead = platform.getFileTimes(answered.path, before) == 0;
  AppendLines(platform, answered.path, LinkLines(answered.replyCount, replyPath));
  if (timesRead) platform.setFileTimes(answered.path, before.lastAccess, before.lastWritten);
  if (ctx.options.isOn(Option::readonly)) platform.setReadOnly(answered.path, true);
}

}  // namespace

std::optional<std::string> AnsweredSubjectLineOf(std::string_view subjectLine) {
  if (!IsReplyPrefix(ReplyPrefix(subjectLine))) return std::nullopt;
  return AnsweredSubjectLine(subjectLine);
}

void ThreadReplies(RunContext& ctx) {
  std::vector<WrittenFile>& files = ctx.box.writtenFiles;
  std::size_t written = static_cast<std::size_t>(std::max(ctx.box.messagesWritten, 0));
  std::size_t count = std::min(files.size(), written);
  SubjectIndex index = IndexBySubject(files, count);

  for (std::size_t i = 0; i < count; ++i) {
    const WrittenFile& reply = files[i];
    std::string_view prefix = ReplyPrefix(reply.subjectLine);
    if (!IsReplyPrefix(prefix)) continue;
    ctx.observer.setProgressNote("Threading: " + std::string(prefix));
    ctx.observer.refreshProgress();
    auto answered = index.find(AnsweredSubjectLine(reply.subjectLine));
    if (answered == index.end()) continue;
    for (std::size_t j : answered->second) LinkReply(ctx, files[j], reply.path);
  }
}

}  // namespace parlune
