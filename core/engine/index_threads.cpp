// Threads for the index page. The parent links form a forest (see
// ThreadParents), walked with an explicit stack, so long reply chains cost
// neither quadratic time nor deep recursion.
#include "core/engine/index_threads.h"

#include <algorithm>
#include <cstdint>

#include "core/base/civil_days.h"
#include "core/engine/message_threads.h"
#include "core/engine/shown_text.h"

namespace parlune {

// Builds a count of seconds for the civil time written in the Date, then subtracts the zone so
// that dates written in different zones compare correctly. For example, 12:00 with zoneMinutes 60
// gets a key 3600 less than 12:00 with zoneMinutes 0.
std::int64_t UtcKey(const IndexEntry& entry) {
  const DateParts& d = entry.date;
  // A date without the ISO form gets kNoDate, the largest int64, so it sorts after every dated
  // message.
  if (!HasIsoForm(d)) return kNoDate;
  const std::int64_t local = DaysFromCivil(d.year, d.month, d.day) * 86400 +
                             std::int64_t{d.hour} * 3600 + std::int64_t{d.minute} * 60 + d.second;
  return local - static_cast<std::int64_t>(entry.zoneMinutes) * 60;
}

std::vector<ThreadedEntry> ThreadOrder(const std::vector<IndexEntry>& entries) {
  std::vector<ThreadInput> inputs;
  inputs.reserve(entries.size());
  // Each input points at its entry's threadKeys, so `entries` must outlive ThreadParents; it does,
  // for the length of this call.
  for (const IndexEntry& entry : entries) inputs.push_back({&entry.threadKeys, entry.subjectLine});
  return ThreadOrder(entries, ThreadParents(inputs));
}

std::vector<ThreadedEntry> ThreadOrder(const std::vector<IndexEntry>& entries,
                                       const std::vector<std::size_t>& parents) {
  const std::size_t n = entries.size();
  std::vector<std::int64_t> dates(n);
  for (std::size_t i = 0; i < n; ++i) dates[i] = UtcKey(entries[i]);

  std::vector<std::vector<std::size_t>> children(n);
  std::vector<std::size_t> roots;
  // Each entry goes either to the roots or to its parent's children, in writing order. The stable
  // sorts below fall back on that order for ties.
  for (std::size_t i = 0; i < n; ++i)
    (parents[i] == kNoParent ? roots : children[parents[i]]).push_back(i);

  // A thread's key is its earliest date, carried up from the replies:
  // children are settled before their parent.
  std::vector<std::int64_t> earliest = dates;
  std::vector<std::size_t> postOrder;
  postOrder.reserve(n);
  // An explicit stack with one frame per level of depth, so a reply chain thousands deep uses heap
  // memory instead of call frames.
  std::vector<std::pair<std::size_t, std::size_t>> walk;  // node, next child
  for (std::size_t root : roots) {
    walk.push_back({root, 0});
    while (!walk.empty()) {
      auto [node, next] = walk.back();
      if (next < children[node].size()) {
        // The parent's cursor is advanced before the child is pushed, because after the push
        // back() is the child's frame.
        ++walk.back().second;
        walk.push_back({children[node][next], 0});
        continue;
      }
      postOrder.push_back(node);
      walk.pop_back();
    }
  }
  // Post-order finishes each child's earliest date before it is folded into its parent. A root
  // dated day 5, with a reply on day 3 that has its own reply on day 1, gets day 1. An undated
  // root with a dated reply takes the reply's date, since kNoDate is the maximum.
  for (std::size_t node : postOrder)
    if (parents[node] != kNoParent)
      earliest[parents[node]] = std::min(earliest[parents[node]], earliest[node]);

  auto byOwnDate = [&](std::size_t a, std::size_t b) { return dates[a] < dates[b]; };
  auto byEarliest = [&](std::size_t a, std::size_t b) { return earliest[a] < earliest[b]; };
  // Roots are ordered by their thread's earliest date and siblings by their own date. Stable
  // sorting keeps writing order for equal keys, including all undated ones.
  std::stable_sort(roots.begin(), roots.end(), byEarliest);
  for (auto& siblings : children) std::stable_sort(siblings.begin(), siblings.end(), byOwnDate);

  std::vector<ThreadedEntry> order;
  order.reserve(n);
  std::vector<ThreadedEntry> stack;
  for (std::size_t root : roots) {
    stack.push_back({root, 0});
    while (!stack.empty()) {
      ThreadedEntry current = stack.back();
      stack.pop_back();
      order.push_back(current);
      const auto& kids = children[current.entry];
      // Children are pushed in reverse so that the first sibling is popped first. For kids [a, b],
      // a and its whole subtree come before b, which gives pre-order.
      for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid)
        stack.push_back({*kid, current.depth + 1});
    }
  }
  return order;
}

std::vector<std::size_t> DateOrder(const std::vector<IndexEntry>& entries) {
  std::vector<std::size_t> order(entries.size());
  std::vector<std::int64_t> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    order[i] = i;
    keys[i] = UtcKey(entries[i]);
  }
  // Keys are worked out once beforehand, not inside the comparator, so each UtcKey call happens n
  // times rather than n log n.
  std::stable_sort(order.begin(), order.end(),
                   [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

IndexOrders OrdersOf(const std::vector<IndexEntry>& entries, FileFinisher* finisher,
                     const std::vector<std::size_t>& parents) {
  IndexOrders orders;
  // The two lambdas only read `entries`, and each writes a different member of `orders`, so
  // running them side by side shares no written state.
  RunSideBySide(
      finisher,
      [&] {
        // The given parents are used only when there is one for each entry. Otherwise the
        // one-argument overload works them out with ThreadParents.
        orders.byThread =
            parents.size() == entries.size() ? ThreadOrder(entries, parents) : ThreadOrder(entries);
      },
      [&] { orders.byDate = DateOrder(entries); });
  return orders;
}

}  // namespace parlune
