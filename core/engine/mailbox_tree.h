// A folder given as a source, walked for the mailboxes in it: mailbox files
// (told by content), Maildir folders, mail-client ".sbd" subfolders and
// folders of single message files. Symbolic links are never followed, the
// depth is bounded, and every folder or file passed over for a reason of
// its own is named; index, lock and other files are only counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/platform.h"

namespace parlune {

// How deep below the folder given the walk goes.
inline constexpr int kMaxFolderDepth = 64;

struct FoundMailbox {
  std::string name;          // its path relative to the folder given ("" for the folder itself)
  std::string outputFolder;  // where its files go, relative to the destination ("" for the top)
};

struct PassedOver {
  std::string path;    // relative to the folder given
  std::string reason;  // "a symbolic link, not followed", "unreadable (error 13)", ...
};

struct MailboxTree {
  std::vector<FoundMailbox> mailboxes;
  std::vector<PassedOver> passedOver;
  std::int64_t filesSkipped = 0;  // index, lock and other files that hold no mail
};

MailboxTree WalkMailboxTree(Platform& platform, const std::string& root);

// A folder name as it may stand under the destination: no "/", no control
// characters, never "." or "..", never hidden, at most 200 bytes.
std::string SafeFolderName(std::string_view name);

}  // namespace parlune
