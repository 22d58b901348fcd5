// Threads are built over containers, one per identifier seen: a container
// may hold a message or stand for one that is missing. Links between
// containers come from each References list, pair by pair; a link that
// would close a loop is not made. Each message's parent is then the nearest
// container above it that holds a message.
#include "core/engine/message_threads.h"

#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/engine/threading.h"

namespace parlune {
namespace {

constexpr std::size_t kNone = kNoParent;

class Containers {
 public:
  explicit Containers(std::size_t messages) {
    byId_.reserve(messages * 2);
    nodes_.reserve(messages * 2);
  }

  // The container of `id`, made when first seen.
  std::size_t of(std::string_view id) {
    auto [it, made] = byId_.try_emplace(id, nodes_.size());
    if (made) nodes_.push_back({});
    return it->second;
  }
  // A container no identifier reaches (a message without one, or a second
  // message with an identifier already held).
  std::size_t anonymous() {
    nodes_.push_back({});
    return nodes_.size() - 1;
  }

  std::size_t& message(std::size_t c) { return nodes_[c].message; }
  std::size_t parent(std::size_t c) const { return nodes_[c].parent; }
  std::size_t size() const { return nodes_.size(); }

  // Puts `child` under `parent` unless that closes a loop; `replace`: a
  // parent it has is given up.
  void link(std::size_t parent, std::size_t child, bool replace) {
    if (parent == child || (!replace && nodes_[child].parent != kNone)) return;
    if (nodes_[child].children > 0 && isBelow(parent, child)) return;
    unlink(child);
    nodes_[child].parent = parent;
    ++nodes_[parent].children;
  }
  void unlink(std::size_t child) {
    std::size_t& parent = nodes_[child].parent;
    if (parent == kNone) return;
    --nodes_[parent].children;
    parent = kNone;
  }

 private:
  struct Node {
    std::size_t parent = kNone;
    std::size_t message = kNone;
    std::size_t children = 0;
  };

  // Whether `node` stands somewhere below `top`.
  bool isBelow(std::size_t node, std::size_t top) const {
    for (std::size_t c = node; c != kNone; c = nodes_[c].parent)
      if (c == top) return true;
    return false;
  }

  std::unordered_map<std::string_view, std::size_t> byId_;
  std::vector<Node> nodes_;
};

// The message held nearest above each container, settled from the top down
// so that each container is looked at once whatever the depth.
std::vector<std::size_t> NearestMessageAbove(Containers& c) {
  constexpr std::size_t kUnknown = kNone - 1;
  std::vector<std::size_t> above(c.size(), kUnknown);
  std::vector<std::size_t> path;
  for (std::size_t start = 0; start < c.size(); ++start) {
    for (std::size_t n = start; n != kNone && above[n] == kUnknown; n = c.parent(n))
      path.push_back(n);
    while (!path.empty()) {
      const std::size_t n = path.back();
      path.pop_back();
      const std::size_t p = c.parent(n);
      above[n] = p == kNone ? kNone : (c.message(p) != kNone ? c.message(p) : above[p]);
    }
  }
  return above;
}

// Union-find over messages: the trees made so far, to keep subject links
// from closing a loop through identifier links.
class Trees {
 public:
  explicit Trees(std::size_t n) : up_(n) { std::iota(up_.begin(), up_.end(), std::size_t{0}); }
  std::size_t find(std::size_t x) {
    while (up_[x] != x) x = up_[x] = up_[up_[x]];
    return x;
  }
  void join(std::size_t a, std::size_t b) { up_[find(a)] = find(b); }

 private:
  std::vector<std::size_t> up_;
};

}  // namespace

std::vector<std::size_t> SubjectParents(const std::vector<ThreadInput>& messages) {
  std::unordered_map<std::string_view, std::size_t> first, latest;
  first.reserve(messages.size());
  latest.reserve(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) first.emplace(messages[i].subjectLine, i);
  std::vector<std::size_t> parents(messages.size(), kNone);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (std::optional<std::string> answered = AnsweredSubjectLineOf(messages[i].subjectLine)) {
      if (auto before = latest.find(*answered); before != latest.end())
        parents[i] = before->second;
      else if (auto after = first.find(*answered); after != first.end())
        parents[i] = after->second;
    }
    latest[messages[i].subjectLine] = i;
  }
  return parents;
}

std::vector<std::size_t> ThreadParents(const std::vector<ThreadInput>& messages) {
  const std::size_t n = messages.size();
  Containers c(n);
  std::vector<std::size_t> own(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view id = messages[i].keys->messageId();
    std::size_t mine = id.empty() ? c.anonymous() : c.of(id);
    if (c.message(mine) != kNone) mine = c.anonymous();
    c.message(mine) = i;
    own[i] = mine;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<std::string_view> refs = messages[i].keys->references();
    for (std::size_t k = 0; k + 1 < refs.size(); ++k)
      c.link(c.of(refs[k]), c.of(refs[k + 1]), false);
    if (refs.empty())
      c.unlink(own[i]);
    else
      c.link(c.of(refs.back()), own[i], true);
  }

  std::vector<std::size_t> above = NearestMessageAbove(c);
  std::vector<std::size_t> parents(n);
  Trees trees(n);
  for (std::size_t i = 0; i < n; ++i) {
    parents[i] = above[own[i]];
    if (parents[i] != kNone) trees.join(i, parents[i]);
  }
  // Messages that name nothing they answer: by subject, when that closes no loop.
  std::vector<std::size_t> bySubject = SubjectParents(messages);
  for (std::size_t i = 0; i < n; ++i) {
    if (messages[i].keys->hasReferences() || parents[i] != kNone || bySubject[i] == kNone) continue;
    if (trees.find(i) == trees.find(bySubject[i])) continue;
    parents[i] = bySubject[i];
    trees.join(i, parents[i]);
  }
  return parents;
}

}  // namespace parlune
