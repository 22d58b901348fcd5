// Folder sources are resolved before the first mailbox is opened, so the
// mailbox count and the list of names are those of real mailboxes.
#include "core/engine/source_folders.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/base/failure_codes.h"
#include "core/engine/mailbox_kinds.h"
#include "core/engine/mailbox_tree.h"
#include "core/engine/run_texts.h"

namespace parlune {
namespace {

// Three lists kept in step: the same index gives one mailbox's name, the directory it lies in, and
// its output folder relative to the destination root ("" for none).
struct Selection {
  std::vector<std::string> names, directories, outputs;
  void add(std::string name, std::string directory, std::string output) {
    names.push_back(std::move(name));
    directories.push_back(std::move(directory));
    outputs.push_back(std::move(output));
  }
};

// The mailbox's own directory when the list reaches `index`, else the shared source directory.
std::string DirectoryOf(const RunInputs& inputs, std::size_t index) {
  return index < inputs.mailboxDirectories.size() ? inputs.mailboxDirectories[index]
                                                  : inputs.sourceDirectory;
}

// Walks `folder`; each entry passed over and any count of skipped files become status lines, and
// each mailbox found is added with `folder` as its directory, an empty name listed as ".".
void AddTree(RunContext& ctx, const std::string& folder, Selection& selection) {
  MailboxTree tree = WalkMailboxTree(ctx.platform, folder);
  for (const PassedOver& skip : tree.passedOver)
    ctx.observer.appendStatus(PassedOverLine(JoinPath(folder, skip.path), skip.reason));
  if (tree.filesSkipped > 0) ctx.observer.appendStatus(FilesSkippedLine(tree.filesSkipped, folder));
  for (FoundMailbox& found : tree.mailboxes)
    selection.add(found.name.empty() ? "." : std::move(found.name), folder,
                  std::move(found.outputFolder));
}

// Makes `name` in `parent` (ending with "/"), or finds it there as a real
// folder: never a symbolic link, which could lead out of the destination.
int MakeFolder(Platform& platform, const std::string& parent, const std::string& name) {
  // Success and every error but EEXIST are returned as they are; only an existing name leads to
  // listing the parent. A missing entry or one of another kind then gives ENOTDIR.
  int error = platform.makeDirectory(parent + name);
  if (error != EEXIST) return error;
  std::vector<DirectoryEntry> entries;
  if (int listError = platform.listDirectory(parent, entries)) return listError;
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const DirectoryEntry& e) { return e.name == name; });
  return it != entries.end() && it->kind == DirectoryEntry::Kind::Directory ? 0 : ENOTDIR;
}

}  // namespace

// When no selected path is a directory, the inputs and ctx.run.outputFolders are left untouched;
// otherwise all three lists are rebuilt.
void ExpandSourceFolders(RunContext& ctx, RunInputs& inputs) {
  const std::size_t count = inputs.selectedMailboxes.size();
  bool anyFolder = false;
  for (std::size_t i = 0; i < count && !anyFolder; ++i)
    anyFolder = ctx.platform.isDirectory(MailboxPath(inputs, i));
  if (!anyFolder) return;
  Selection selection;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string path = MailboxPath(inputs, i);
    const bool folder = ctx.platform.isDirectory(path);
    // A folder with subfolders is walked. A plain file or a maildir is kept as chosen, with no
    // output folder. Any other folder is reported and dropped.
    if (folder && inputs.includeSubfolders) {
      AddTree(ctx, path, selection);
    } else if (!folder || IsMaildir(ctx.platform, path)) {
      selection.add(inputs.selectedMailboxes[i], DirectoryOf(inputs, i), "");
    } else {
      ctx.observer.appendStatus(NotAMailboxLine(path));
    }
  }
  inputs.selectedMailboxes = std::move(selection.names);
  inputs.mailboxDirectories = std::move(selection.directories);
  ctx.run.outputFolders = std::move(selection.outputs);
}

// The destination relative to its root, e.g. root "/out/" and dir "/out/a/b/" give "a/b/"; empty
// when there is no root or dir lies outside it.
std::string OutputFolderOf(const RunContext& ctx) {
  const std::string& root = ctx.run.destinationRoot;
  const std::string& dir = ctx.run.destinationDir;
  if (root.empty() || !dir.starts_with(root)) return "";
  return dir.substr(root.size());
}

bool EnterOutputFolder(RunContext& ctx, std::size_t index) {
  // With no output folders listed (no folder was selected), the destination stays as it is.
  if (index >= ctx.run.outputFolders.size()) return true;
  // The names found taken are those of the folder left.
  ctx.uniqueNames.nextNumber.clear();
  // Starting again from the root keeps one mailbox's folder from nesting inside the last one's.
  ctx.run.destinationDir = ctx.run.destinationRoot;
  const std::string& relative = ctx.run.outputFolders[index];
  std::size_t start = 0;
  // Each piece between slashes is made in turn, e.g. "a/b" makes root+"a" and then root+"a/b". An
  // empty relative path leaves the root.
  while (start < relative.size()) {
    std::size_t slash = std::min(relative.find('/', start), relative.size());
    const std::string name = relative.substr(start, slash - start);
    // On failure destinationDir stays at the deepest folder reached so far.
    if (int error = MakeFolder(ctx.platform, ctx.run.destinationDir, name)) {
      ctx.observer.appendStatus(
          FolderNotMadeLine(ctx.run.destinationDir + name, FailureCode(error)));
      return false;
    }
    ctx.run.destinationDir += name + "/";
    start = slash + 1;
  }
  return true;
}

}  // namespace parlune
