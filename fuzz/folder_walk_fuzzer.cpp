// A folder tree described by the input, on an in-memory file system (no real
// files): folders, mailbox files, message files, symbolic links, pipes and
// long chains of folders, under names of any bytes but "/". The tree is
// walked for its mailboxes, then a whole run takes it as a folder source.
//
// Properties, beyond running to its end without a fault:
// - the walk names only what the tree holds, each mailbox once, and never
//   goes below a symbolic link;
// - every output folder is a chain of safe names (no control character, no
//   "/", never hidden, "." or "..") no deeper than the walk's bound;
// - the run writes only inside the destination, through such names, and
//   leaves the tree as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/engine/mailbox_tree.h"
#include "core/engine/run.h"
#include "fuzz_check.h"
#include "support/memory_platform.h"
#include "support/recording_observer.h"

namespace parlune::fuzz {
namespace {

using test::MemoryPlatform;

constexpr const char* kRoot = "/in/tree";
constexpr const char* kDestination = "/out";

const char* const kContents[] = {
    ("From ann@example.org Tue Nov 17 15:28:37 2009\n"
     "From: Ann <ann@example.org>\nSubject: a\n\nbody\n"),
    "From: Bob <bob@example.org>\nSubject: b\n\nbody\n",
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n",
    "",
};

std::string EntryName(FuzzedDataProvider& input) {
  std::string name = input.ConsumeRandomLengthString(24);
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  if (name.empty() || name == "." || name == "..") name = "n" + name;
  return name;
}

void BuildTree(FuzzedDataProvider& input, MemoryPlatform& platform) {
  std::vector<std::string> folders{kRoot};
  platform.addDirectory(kRoot);
  while (input.remaining_bytes() > 0 && folders.size() < 5000) {
    const int kind = input.ConsumeIntegralInRange(0, 5);
    const std::string parent =
        folders[input.ConsumeIntegralInRange<std::size_t>(0, folders.size() - 1)];
    std::string path = parent + "/" + EntryName(input);
    if (platform.directories.count(path) || platform.files.count(path) ||
        platform.links.count(path) || platform.others.count(path))
      continue;
    switch (kind) {
      case 0:  // a folder
        platform.addDirectory(path);
        folders.push_back(path);
        break;
      case 1:  // a chain of folders, deeper than the walk goes
        for (int depth = input.ConsumeIntegralInRange(1, 100); depth > 0; --depth) {
          platform.addDirectory(path);
          folders.push_back(path);
          path += "/d";
        }
        break;
      case 2:
        platform.links.insert(path);
        break;
      case 3:
        platform.others.insert(path);
        break;
      default: {  // a file: mailbox, message, index, empty, or bytes of the input
        const int content = input.ConsumeIntegralInRange(0, 4);
        platform.addFile(path,
                         content < 4 ? kContents[content] : input.ConsumeRandomLengthString(200));
      }
    }
  }
}

bool SafeName(const std::string& name) {
  return !name.empty() && SafeFolderName(name) == name && name != "." && name != "..";
}

// The components of a "/"-joined path, none of them empty.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool InTree(const MemoryPlatform& platform, const std::string& relative) {
  const std::string path = relative.empty() ? kRoot : std::string(kRoot) + "/" + relative;
  return platform.directories.count(path) || platform.files.count(path) ||
         platform.links.count(path) || platform.others.count(path);
}

void CheckWalk(MemoryPlatform& platform) {
  const MailboxTree tree = WalkMailboxTree(platform, kRoot);
  std::set<std::string> names;
  for (const FoundMailbox& found : tree.mailboxes) {
    Require(InTree(platform, found.name), "a mailbox the tree holds", found.name);
    Require(names.insert(found.name).second, "each mailbox once", found.name);
    if (found.outputFolder.empty()) continue;
    const auto parts = Components(found.outputFolder);
    Require(parts.size() <= static_cast<std::size_t>(kMaxFolderDepth) + 1,
            "output within the depth bound", found.outputFolder);
    for (const std::string& part : parts)
      Require(SafeName(part), "a safe output folder", found.outputFolder);
    // Never below a link: every folder on the way is a real one.
    std::string path = kRoot;
    const auto steps = Components(found.name);
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
      path += "/" + steps[i];
      Require(platform.directories.count(path) != 0, "walked through real folders only",
              found.name);
    }
  }
  for (const PassedOver& skip : tree.passedOver)
    Require(InTree(platform, skip.path), "a skip the tree holds", skip.path);
}

void CheckRun(MemoryPlatform& platform) {
  const auto before = platform.files;
  test::RecordingObserver observer;
  observer.keepCalls = false;
  OptionSet options;
  options.setAlerts(&observer);
  options.setOn(Option::allDates, true);
  RunInputs inputs;
  inputs.selectedMailboxes = {"tree"};
  inputs.sourceDirectory = "/in";
  inputs.destinationDirectory = kDestination;
  inputs.includeSubfolders = true;
  Require(RunExtraction(inputs, options, observer, platform) == RunResult::Completed,
          "the run completes");
  const std::string prefix = std::string(kDestination) + "/";
  for (const std::string& path : platform.writtenPaths) {
    Require(path.starts_with(prefix), "written inside the destination", path);
    const auto parts = Components(path.substr(prefix.size()));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
      Require(SafeName(parts[i]), "written through safe folder names", path);
    Require(!parts.back().empty() && parts.back() != "." && parts.back() != "..",
            "a file with a name", path);
  }
  for (const auto& [path, file] : before)
    Require(platform.files.at(path).content == file.content, "the tree is left alone", path);
}

}  // namespace
}  // namespace parlune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlune;
  FuzzedDataProvider input(data, size);
  test::MemoryPlatform platform;
  platform.addDirectory(fuzz::kDestination);
  fuzz::BuildTree(input, platform);
  fuzz::CheckWalk(platform);
  fuzz::CheckRun(platform);
  return 0;
}
