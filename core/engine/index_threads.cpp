// Threads for the index page. The answered message's subject line is always
// shorter than the reply's, so the parent links form a forest. Subject lines
// are indexed once and the tree is walked with an explicit stack, so long
// reply chains cost neither quadratic time nor deep recursion.
#include "core/engine/index_threads.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/engine/shown_text.h"
#include "core/engine/threading.h"

namespace parlune {
namespace {

constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

std::vector<std::size_t> Parents(const std::vector<IndexEntry>& entries) {
  std::unordered_map<std::string, std::vector<std::size_t>> bySubjectLine;
  for (std::size_t i = 0; i < entries.size(); ++i)
    bySubjectLine[entries[i].subjectLine].push_back(i);
  std::vector<std::size_t> parents(entries.size(), kNoParent);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto answered = AnsweredSubjectLineOf(entries[i].subjectLine);
    if (!answered) continue;
    auto found = bySubjectLine.find(*answered);
    if (found == bySubjectLine.end()) continue;
    const std::vector<std::size_t>& candidates = found->second;
    auto after = std::lower_bound(candidates.begin(), candidates.end(), i);
    parents[i] = after != candidates.begin() ? *(after - 1) : *after;
  }
  return parents;
}

// Sort keys: the ISO text sorts as the date; "" (no date) goes last.
bool Earlier(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return !a.empty() && b.empty();
  return a < b;
}

}  // namespace

std::vector<ThreadedEntry> ThreadOrder(const std::vector<IndexEntry>& entries) {
  const std::size_t n = entries.size();
  std::vector<std::size_t> parents = Parents(entries);
  std::vector<std::string> dates(n);
  for (std::size_t i = 0; i < n; ++i) dates[i] = IsoDateText(entries[i].date, ' ');

  std::vector<std::vector<std::size_t>> children(n);
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < n; ++i)
    (parents[i] == kNoParent ? roots : children[parents[i]]).push_back(i);

  // A thread's key is its earliest date, carried up from the replies:
  // children are settled before their parent.
  std::vector<std::string> earliest = dates;
  std::vector<std::size_t> postOrder;
  postOrder.reserve(n);
  std::vector<std::pair<std::size_t, std::size_t>> walk;  // node, next child
  for (std::size_t root : roots) {
    walk.push_back({root, 0});
    while (!walk.empty()) {
      auto [node, next] = walk.back();
      if (next < children[node].size()) {
        ++walk.back().second;
        walk.push_back({children[node][next], 0});
        continue;
      }
      postOrder.push_back(node);
      walk.pop_back();
    }
  }
  for (std::size_t node : postOrder)
    if (parents[node] != kNoParent && Earlier(earliest[node], earliest[parents[node]]))
      earliest[parents[node]] = earliest[node];

  auto byOwnDate = [&](std::size_t a, std::size_t b) { return Earlier(dates[a], dates[b]); };
  auto byEarliest = [&](std::size_t a, std::size_t b) { return Earlier(earliest[a], earliest[b]); };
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
      for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid)
        stack.push_back({*kid, current.depth + 1});
    }
  }
  return order;
}

}  // namespace parlune
