// Reply links: the file of each message answered by a reply in the same
// mailbox gets a numbered link to the reply's file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/engine/run_context.h"

namespace parlune {

// Whether a mailbox's replies get linked at its end: threading, in a format
// that links replies (HTML).
inline bool WillThreadReplies(const RunContext& ctx) {
  return ctx.options.isOn(Option::threadReplies) && ctx.format().linksReplies();
}

// Whether a reply is found by the identifiers in its header rather than by
// its subject line: for decoded mail, whose headers are read as MIME, beside
// an index page (without one, the files stay as they always were).
inline bool RepliesFollowIdentifiers(const RunContext& ctx) {
  return WillThreadReplies(ctx) && ctx.options.isOn(Option::decodeMime) &&
         ctx.options.isOn(Option::indexPages);
}

// The subject line that files answered by a reply carry, or nothing when
// `subjectLine` is no reply. The relation reply links are made by.
std::optional<std::string> AnsweredSubjectLineOf(std::string_view subjectLine);

// Links the replies among ctx.box.writtenFiles to the files they answer.
void ThreadReplies(RunContext& ctx);

}  // namespace parlune
