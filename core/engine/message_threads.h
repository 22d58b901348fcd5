// Which message of a mailbox each message answers, by the identifiers in
// their headers: Message-ID, References and In-Reply-To, as mail programs
// thread. Only a message that names no message it answers is placed by its
// subject line ("Re: ..." under the message with the rest of the line).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/engine/message_record.h"

namespace parlune {

inline constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

// One message as threading sees it.
struct ThreadInput {
  const ThreadKeys* keys;
  std::string_view subjectLine;
};

// For each message, the position of the message it answers, or kNoParent.
// A message answers the nearest message of the list among its known
// ancestors: a parent that is missing from the list is passed over. When
// two messages carry one identifier, the first holds it. The result is a
// forest, whatever loops the headers describe; the first statement of a
// relation between two identifiers stands, except that a message's own
// References (or In-Reply-To) decide what it answers.
std::vector<std::size_t> ThreadParents(const std::vector<ThreadInput>& messages);

// The subject relation alone: a reply hangs under the nearest message
// written before it that carries the subject line it answers, else under
// the first such message written after it.
std::vector<std::size_t> SubjectParents(const std::vector<ThreadInput>& messages);

}  // namespace parlune
