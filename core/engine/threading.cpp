// Reply threading. After a mailbox's files are written, every reply among
// them (a subject beginning "Re:" or "RE:") is linked from the files of the
// messages it answers: each answered file gets a "<hr>" line before its first
// link, then one numbered link line per reply, in the order the replies were
// written. Subject lines are indexed once, so the pass costs files + links
// rather than replies x files; the links still come out reply by reply, and
// for each reply in the order the answered files were written.
//
// Each answered file is opened once and gets all its link lines in one
// append (beside an index page: one rewrite). Pages that get navigation
// lines get their links with those, in the same write: the replies are kept
// for that pass, which writes their links. Every failure here is ignored: a
// step that fails is left out (a failed append or rewrite loses that file's
// links) and the pass goes on, and the file's reply count has been raised
// all the same.
#include "core/engine/threading.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/text.h"
#include "core/engine/file_rewrite.h"
#include "core/engine/message_navigation.h"
#include "core/engine/message_threads.h"
#include "core/engine/run_texts.h"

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

// All link lines of one answered file go out in one append. The times are
// read before it and written back after it, so a file dated with its
// message's date keeps that date; the attribute is removed before and set
// again after, once for all the file's links.
void AppendLinksInPlace(RunContext& ctx, const WrittenFile& answered, const std::string& lines) {
  Platform& platform = ctx.platform;
  const bool readOnly = ctx.options.isOn(Option::readOnlyFiles);
  platform.setReadOnly(answered.path, false);
  int error = 0;
  auto file = platform.openForAppending(answered.path, error);
  if (!file) {
    if (readOnly) platform.setReadOnly(answered.path, true);
    return;
  }
  FileTimes before;
  bool timesRead = file->getTimes(before) == 0;
  file->write(lines);
  if (timesRead) file->setTimes(before.lastAccess, before.lastWritten);
  if (readOnly) file->setReadOnly(true);
  file->close();
}

// Beside an index page the links go in by rewriting the file whole: its old
// bytes and the links go to a new file that takes its place only when
// complete, so a run ended halfway leaves the old file or the linked one,
// never half a link. The times carry over; the attribute ends as the
// options say.
void AppendLinks(RunContext& ctx, const WrittenFile& answered, const std::string& lines) {
  if (!ctx.options.isOn(Option::indexPages)) {
    AppendLinksInPlace(ctx, answered, lines);
    return;
  }
  RewriteFile(ctx.platform, answered.path, [&lines](std::string& content) { content += lines; },
              {.readOnly = ctx.options.isOn(Option::readOnlyFiles), .time = std::nullopt});
}

// Each file's replies in writing order, by the subject relation: a reply
// answers every file that carries the subject line it answers.
std::vector<std::vector<std::size_t>> RepliesBySubject(RunContext& ctx, std::size_t count) {
  const std::vector<WrittenFile>& files = ctx.box.writtenFiles;
  SubjectIndex index = IndexBySubject(files, count);
  std::vector<std::vector<std::size_t>> repliesTo(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view prefix = ReplyPrefix(files[i].subjectLine);
    if (!IsReplyPrefix(prefix)) continue;
    ctx.observer.setProgressNote(ThreadingNote(prefix));
    ctx.observer.refreshProgress();
    auto answered = index.find(AnsweredSubjectLine(files[i].subjectLine));
    if (answered == index.end()) continue;
    for (std::size_t j : answered->second) repliesTo[j].push_back(i);
  }
  return repliesTo;
}

// Each file's replies in writing order, by the messages' identifiers: a
// reply answers one file. `parents` receives each file's parent.
std::vector<std::vector<std::size_t>> RepliesByIdentifier(RunContext& ctx, std::size_t count,
                                                          std::vector<std::size_t>& parents) {
  const std::vector<WrittenFile>& files = ctx.box.writtenFiles;
  std::vector<ThreadInput> inputs;
  inputs.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    inputs.push_back({&files[i].threadKeys, files[i].subjectLine});
  parents = ThreadParents(inputs);
  std::vector<std::vector<std::size_t>> repliesTo(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (parents[i] == kNoParent) continue;
    ctx.observer.setProgressNote(ThreadingNote(ReplyPrefix(files[i].subjectLine)));
    ctx.observer.refreshProgress();
    repliesTo[parents[i]].push_back(i);
  }
  return repliesTo;
}

}  // namespace

std::optional<std::string> AnsweredSubjectLineOf(std::string_view subjectLine) {
  if (!IsReplyPrefix(ReplyPrefix(subjectLine))) return std::nullopt;
  return AnsweredSubjectLine(subjectLine);
}

// The replies are gone through in writing order (the progress note follows
// them); the links they make are gathered by answered file, each file's in
// reply order, and then appended file by file.
void ThreadReplies(RunContext& ctx) {
  std::vector<WrittenFile>& files = ctx.box.writtenFiles;
  std::size_t written = static_cast<std::size_t>(std::max(ctx.box.messagesWritten, 0));
  std::size_t count = std::min(files.size(), written);
  std::vector<std::size_t> parents;
  std::vector<std::vector<std::size_t>> repliesTo = RepliesFollowIdentifiers(ctx)
                                                        ? RepliesByIdentifier(ctx, count, parents)
                                                        : RepliesBySubject(ctx, count);

  // The navigation pass finds a file's replies by its place among the index
  // entries, which is its place here when every written file has one.
  if (NavigatesMessages(ctx) && ctx.box.indexEntries.size() == files.size()) {
    for (std::size_t j = 0; j < count; ++j)
      files[j].replyCount += static_cast<int>(repliesTo[j].size());
    ctx.box.replies = std::move(repliesTo);
    ctx.box.threadParents = std::move(parents);
    return;
  }
  std::string lines;
  for (std::size_t j = 0; j < count; ++j) {
    if (repliesTo[j].empty()) continue;
    WrittenFile& answered = files[j];
    lines.clear();
    for (std::size_t i : repliesTo[j])
      ctx.format().appendReplyLink(lines, ++answered.replyCount, files[i].path);
    AppendLinks(ctx, answered, lines);
  }
}

}  // namespace parlune
