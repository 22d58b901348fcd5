// Reply links: the file of each message answered by a reply in the same
// mailbox gets a numbered link to the reply's file.
#pragma once

#include "engine/run_context.h"

namespace parlune {

// Links the replies among ctx.box.writtenFiles to the files they answer.
void ThreadReplies(RunContext& ctx);

}  // namespace parlune
