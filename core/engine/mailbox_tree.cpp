// The walk keeps its own list of folders still to visit, so a tree of any
// depth costs no stack; the depth bound keeps paths within what the system
// takes, and never following a symbolic link keeps the walk inside the tree
// and free of loops.
#include "core/engine/mailbox_tree.h"

#include <algorithm>
#include <string_view>

#include "core/engine/mailbox_kinds.h"

namespace parlune {
namespace {

constexpr std::size_t kMaxFolderName = 200;

struct Folder {
  std::string relative;  // "" for the root
  std::string output;    // relative to the destination
  int depth = 0;
  bool inMaildir = false;  // a subfolder of a Maildir (Maildir++ names begin with ".")
};

std::string Below(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Files beside mailboxes that hold no mail: mail clients' index and summary
// files, lock files, backups.
bool IsCompanionFile(std::string_view name) {
  for (std::string_view tail : {".msf", ".lock", ".lck", "~", ".dat", ".json", ".sqlite"})
    if (EndsWith(name, tail)) return true;
  return name.starts_with('.');
}

class Walk {
 public:
  Walk(Platform& platform, const std::string& root) : platform_(platform), root_(root) {}

  MailboxTree run() {
    pending_.push_back({"", "", 0, false});
    while (!pending_.empty()) {
      Folder folder = std::move(pending_.back());
      pending_.pop_back();
      visit(folder);
    }
    std::sort(tree_.mailboxes.begin(), tree_.mailboxes.end(),
              [](const FoundMailbox& a, const FoundMailbox& b) { return a.name < b.name; });
    return std::move(tree_);
  }

 private:
  std::string pathOf(const std::string& relative) const {
    if (relative.empty()) return root_;
    return root_.ends_with('/') ? root_ + relative : root_ + "/" + relative;
  }

  void passOver(const std::string& relative, std::string reason) {
    tree_.passedOver.push_back({relative, std::move(reason)});
  }

  void visit(const Folder& folder) {
    const std::string path = pathOf(folder.relative);
    const bool maildir = IsMaildir(platform_, path);
    if (maildir) tree_.mailboxes.push_back({folder.relative, folder.output});
    std::vector<DirectoryEntry> entries;
    if (int error = platform_.listDirectory(path, entries)) {
      passOver(folder.relative, "unreadable (error " + std::to_string(error) + ")");
      return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name > b.name; });
    bool looseMessages = false;
    for (const DirectoryEntry& entry : entries) {
      const std::string relative = Below(folder.relative, entry.name);
      switch (entry.kind) {
        case DirectoryEntry::Kind::Link:
          passOver(relative, "a symbolic link, not followed");
          break;
        case DirectoryEntry::Kind::Directory:
          enter(folder, entry.name, relative, maildir);
          break;
        case DirectoryEntry::Kind::File:
          if (!maildir) looseMessages |= takeFile(folder, entry.name, relative);
          break;
        case DirectoryEntry::Kind::Other:
          ++tree_.filesSkipped;
          break;
      }
    }
    if (looseMessages && !maildir) tree_.mailboxes.push_back({folder.relative, folder.output});
  }

  void enter(const Folder& folder, const std::string& name, const std::string& relative,
             bool inMaildir) {
    if (inMaildir && (name == "cur" || name == "new" || name == "tmp")) return;
    if (folder.depth + 1 > kMaxFolderDepth) {
      passOver(relative, "too deep, not entered");
      return;
    }
    std::string_view shown = name;
    if (EndsWith(shown, ".sbd")) shown.remove_suffix(4);
    if (inMaildir && shown.starts_with('.')) shown.remove_prefix(1);
    pending_.push_back(
        {relative, Below(folder.output, SafeFolderName(shown)), folder.depth + 1, inMaildir});
  }

  // A mailbox file becomes a mailbox of its own; a single message file
  // counts towards its folder's messages (true). Anything else is skipped.
  bool takeFile(const Folder& folder, const std::string& name, const std::string& relative) {
    if (IsCompanionFile(name)) {
      ++tree_.filesSkipped;
      return false;
    }
    switch (SniffFirstLine(platform_, pathOf(relative))) {
      case FirstLine::Separator:
        tree_.mailboxes.push_back({relative, Below(folder.output, SafeFolderName(name))});
        return false;
      case FirstLine::HeaderField:
        return true;
      case FirstLine::Unreadable:
        passOver(relative, "unreadable");
        return false;
      case FirstLine::Other:
        ++tree_.filesSkipped;
        return false;
    }
    return false;
  }

  Platform& platform_;
  const std::string& root_;
  std::vector<Folder> pending_;
  MailboxTree tree_;
};

}  // namespace

std::string SafeFolderName(std::string_view name) {
  std::string safe;
  for (char c : name.substr(0, kMaxFolderName)) {
    const auto byte = static_cast<unsigned char>(c);
    safe += byte < 0x20 || byte == 0x7f || c == '/' || c == '\\' ? '_' : c;
  }
  while (!safe.empty() && safe.front() == '.') safe.front() = '_';
  if (safe.empty()) safe = "_";
  return safe;
}

MailboxTree WalkMailboxTree(Platform& platform, const std::string& root) {
  return Walk(platform, root).run();
}

}  // namespace parlune
