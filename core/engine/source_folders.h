// Folders among the chosen mailboxes: a Maildir folder is a mailbox; with
// subfolders included any folder stands for the mailboxes found in it, each
// written to a folder of its own under the destination.
#pragma once

#include <cstddef>

#include "core/engine/run_context.h"

namespace parlune {

// Replaces every folder among the run's mailboxes by what it holds, saying
// in the status list what was skipped. Leaves a run without folders as it is.
// `inputs` is the run's own copy, the one ctx.inputs refers to.
void ExpandSourceFolders(RunContext& ctx, RunInputs& inputs);

// Makes mailbox `index`'s output folder the run's destination folder,
// creating it as needed. False (said in the status list) when it cannot be
// made or something other than a folder stands in its way.
bool EnterOutputFolder(RunContext& ctx, std::size_t index);

// The open mailbox's output folder relative to the destination, ending with
// "/" ("" when its files go to the destination itself).
std::string OutputFolderOf(const RunContext& ctx);

}  // namespace parlune
