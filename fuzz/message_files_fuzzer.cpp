// A whole run over messages kept one to a file: a Maildir folder (cur/ and
// new/, names with delivery times and flags), a folder of message files, or
// a single message file, each built from the input on an in-memory file
// system. The first byte chooses the layout and the options; then come
// entries of a name, a place and the file's bytes.
//
// Properties, beyond running to its end without a fault:
// - message files and their .eml files go straight into the destination
//   under sound names (a plain folder is walked, its loose messages written
//   at the top), and the message files are left as they were;
// - every message is written once: the .eml files are exactly the bytes of
//   the message files read (the non-empty ones; in a plain folder those
//   that open with a header field), neither unquoted nor trimmed.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/compressed_input.h"
#include "core/engine/mailbox_kinds.h"
#include "core/engine/run.h"
#include "fuzz_check.h"
#include "support/memory_platform.h"
#include "support/output_checks.h"
#include "support/recording_observer.h"

namespace parlune::fuzz {
namespace {

using test::MemoryPlatform;

constexpr const char* kDestination = "/out";

enum class Layout { Maildir, Folder, Single };

// A name a folder can hold: no "/", never empty, "." or "..".
std::string EntryName(FuzzedDataProvider& input) {
  std::string name = input.ConsumeRandomLengthString(40);
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  if (name.empty() || name == "." || name == "..") name = "m" + name;
  return name;
}

struct Built {
  std::string mailbox;                // the name selected, in /in
  std::vector<std::string> messages;  // the bytes each message file should give
  bool compressed = false;            // some file reads through a decompressor
  bool mailboxFile = false;           // the single file is read as a mailbox
};

bool OpensWithAHeaderField(const std::string& content) {
  return !content.empty() && KindOfHead(content.substr(0, kHeadBytes)) == FirstLine::HeaderField;
}

// Printable, within a file name's length, no "/", never "." or "..".
bool SoundName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

Built BuildSource(FuzzedDataProvider& input, Layout layout, MemoryPlatform& platform) {
  Built built;
  platform.addDirectory("/in");
  if (layout == Layout::Single) {
    built.mailbox = "one.eml";
    platform.addFile("/in/one.eml", input.ConsumeRemainingBytesAsString());
  } else {
    built.mailbox = layout == Layout::Maildir ? "Maildir" : "messages";
    const std::string root = "/in/" + built.mailbox;
    platform.addDirectory(root);
    if (layout == Layout::Maildir) {
      platform.addDirectory(root + "/cur");
      platform.addDirectory(root + "/new");
      platform.addDirectory(root + "/tmp");
    }
    while (input.remaining_bytes() > 0) {
      // In a plain folder, names that could be taken for index or lock files
      // are left to the walk's own tests.
      std::string name = EntryName(input);
      if (layout == Layout::Folder) name = "m" + name + ".eml";
      const int place = input.ConsumeIntegralInRange(0, 2);
      std::string content = input.ConsumeRandomLengthString(2048);
      const std::string folder = layout != Layout::Maildir ? root
                                                           : root + (place == 0   ? "/cur"
                                                                     : place == 1 ? "/new"
                                                                                  : "/tmp");
      const std::string path = folder + "/" + name;
      if (platform.files.count(path) != 0) continue;
      // A mailbox file in a plain folder would be a mailbox of its own, its
      // files in a folder of its name: the folder_walk target's ground.
      if (layout == Layout::Folder &&
          (CompressionOf(content) != Compression::None ||
           KindOfHead(content.substr(0, kHeadBytes)) == FirstLine::Separator))
        content.insert(0, "X");
      platform.addFile(path, content);
    }
  }
  for (const auto& [path, file] : platform.files) {
    if (CompressionOf(file.content) != Compression::None) built.compressed = true;
    const bool inMaildirTmp = path.find("/tmp/") != std::string::npos;
    const std::string name = path.substr(path.rfind('/') + 1);
    const bool taken = layout == Layout::Maildir
                           ? !inMaildirTmp && !name.starts_with('.') && !file.content.empty()
                           : OpensWithAHeaderField(file.content);
    if (taken) built.messages.push_back(file.content);
    if (layout == Layout::Single) built.mailboxFile = !file.content.empty() && !taken;
  }
  return built;
}

}  // namespace
}  // namespace parlune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlune;
  FuzzedDataProvider input(data, size);
  const auto bits = input.ConsumeIntegral<std::uint8_t>();
  const auto layout = static_cast<fuzz::Layout>(bits % 3);

  test::MemoryPlatform platform;
  platform.addDirectory(fuzz::kDestination);
  const fuzz::Built built = fuzz::BuildSource(input, layout, platform);
  const auto sources = platform.files;

  test::RecordingObserver observer;
  observer.keepCalls = false;
  OptionSet options;
  options.setAlerts(&observer);
  options.setOn(Option::allDates, true);
  options.setOn(Option::writeEml, true);
  options.setOn(Option::htmlOutput, (bits >> 2 & 1) != 0);
  options.setOn(Option::useFriendlyName, (bits >> 3 & 1) != 0);
  options.setOn(Option::keepEntireHeader, (bits >> 4 & 1) != 0);
  options.setOn(Option::threadReplies, (bits >> 5 & 1) != 0);
  RunInputs inputs;
  inputs.selectedMailboxes = {built.mailbox};
  inputs.sourceDirectory = "/in";
  inputs.destinationDirectory = fuzz::kDestination;
  inputs.includeSubfolders = layout == fuzz::Layout::Folder;  // a plain folder is walked

  const RunResult result = RunExtraction(inputs, options, observer, platform);
  if (!built.compressed) fuzz::Require(result == RunResult::Completed, "the run completes");

  const std::string prefix = std::string(fuzz::kDestination) + "/";
  std::vector<std::string> emls;
  for (const std::string& path : platform.writtenPaths) {
    const std::string name = path.starts_with(prefix) ? path.substr(prefix.size()) : "";
    fuzz::Require(fuzz::SoundName(name), "written straight into the destination under a sound name",
                  path);
    if (name.ends_with(".eml")) emls.push_back(platform.files.at(path).content);
  }
  for (const auto& [path, file] : sources)
    fuzz::Require(platform.files.at(path).content == file.content, "the sources are left alone",
                  path);
  // Their .eml files hold the decompressed bytes, or a mailbox's messages.
  if (built.compressed || built.mailboxFile) return 0;
  std::vector<std::string> expected = built.messages;
  std::sort(expected.begin(), expected.end());
  std::sort(emls.begin(), emls.end());
  std::string said;
  for (const std::string& line : observer.status) said += line + "\n";
  fuzz::Require(emls == expected, "each message file's bytes in one .eml file",
                std::to_string(emls.size()) + " written, " + std::to_string(expected.size()) +
                    " expected; status lines:\n" + said);
  return 0;
}
