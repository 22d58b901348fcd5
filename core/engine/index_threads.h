// The order of an index page: messages grouped into threads by the reply
// relation, a reply under the message it answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/engine/file_finisher.h"
#include "core/engine/message_record.h"

namespace parlune {

// A message's moment as one number that sorts as time goes (seconds, UTC,
// by the zone its Date names); no date (nor one without the ISO form) sorts
// last.
inline constexpr std::int64_t kNoDate = std::numeric_limits<std::int64_t>::max();
std::int64_t UtcKey(const IndexEntry& entry);

struct ThreadedEntry {
  std::size_t entry;  // position in the entries
  std::size_t depth;  // 0 for a thread's first message
};

// Every entry once, in page order: each thread in pre-order, a message
// followed by the replies to it, as ThreadParents relates them; a message
// that answers no listed message starts a thread. Threads are ordered by their earliest date,
// siblings by their own date; undated ones come last, and ties keep the
// writing order.
std::vector<ThreadedEntry> ThreadOrder(const std::vector<IndexEntry>& entries);
// The same with the entries' parents already worked out by ThreadParents.
std::vector<ThreadedEntry> ThreadOrder(const std::vector<IndexEntry>& entries,
                                       const std::vector<std::size_t>& parents);

// Every entry's position once, oldest first by UtcKey; undated ones last,
// ties in writing order.
std::vector<std::size_t> DateOrder(const std::vector<IndexEntry>& entries);

// Both orders of a mailbox's entries, worked out once for all its pages.
struct IndexOrders {
  std::vector<ThreadedEntry> byThread;
  std::vector<std::size_t> byDate;
};

// The two orders side by side, the date order on the finisher's thread
// when there is one (see RunSideBySide). `parents`, when it has one for
// each entry, are the entries' parents as ThreadParents gives them.
IndexOrders OrdersOf(const std::vector<IndexEntry>& entries, FileFinisher* finisher = nullptr,
                     const std::vector<std::size_t>& parents = {});

}  // namespace parlune
