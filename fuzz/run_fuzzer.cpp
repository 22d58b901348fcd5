// A whole extraction run over arbitrary mailbox bytes, on an in-memory file
// system. The last four bytes choose the options; the rest is the mailbox.
//
// Properties, beyond running to its end without a fault:
// - nothing is written outside the destination, and the mailbox and the
//   attachment sources are left as they were;
// - every message file has a sound name and every HTML file holds only the
//   markup the program writes;
// - with text output, the entire header kept, no stripping and no date
//   filter, the message files in writing order give back every byte of the
//   mailbox (line ends normalised to CR LF).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "core/base/numbers.h"
#include "core/engine/run.h"
#include "fuzz_check.h"
#include "support/memory_platform.h"
#include "support/output_checks.h"
#include "support/recording_observer.h"
#include "support/strict_html.h"

namespace parlune::fuzz {
namespace {

using test::MemoryPlatform;

constexpr const char* kDestination = "/out";
constexpr const char* kMailbox = "/in/box.mbx";

// One option bit each; the rest of the options keep their defaults.
struct OptionBit {
  Option option;
  int bit;
};

constexpr OptionBit kOptionBits[] = {
    {Option::stripEnrichedText, 2},
    {Option::htmlOutput, 0},
    {Option::enrichedToHtml, 1},
    {Option::keepEntireHeader, 3},
    {Option::blankLineEndsHeader, 4},
    {Option::threadReplies, 5},
    {Option::allDates, 7},
    {Option::setFileDates, 8},
    {Option::readOnlyFiles, 9},
    {Option::useFriendlyName, 10},
    {Option::deleteDomain, 11},
    {Option::includeDate, 12},
    {Option::collapseIllegal, 13},
    {Option::keepTo, 16},
    {Option::keepCc, 17},
};

// Bit 6: copy attachments; bit 14: with an attachment directory; bit 15: no
// extension; bit 18: the conserving options, whatever the bits above say.
constexpr int kCopyAttachments = 6;
constexpr int kAttachmentDirectory = 14;
constexpr int kNoExtension = 15;
constexpr int kConserving = 18;

bool Bit(std::uint32_t bits, int bit) { return (bits >> bit & 1) != 0; }

void ChooseOptions(OptionSet& options, std::uint32_t bits) {
  options.set(Option::statusDetail, "Everything");
  options.setOn(Option::copyTransmittedAttachments, true);  // both kinds of attachment reference
  for (const OptionBit& b : kOptionBits) options.setOn(b.option, Bit(bits, b.bit));
  if (Bit(bits, kNoExtension)) options.set(Option::fileExtension, "(no extension)");
  if (Bit(bits, kConserving)) test::SetConservingOptions(options);
}

bool Conserving(const OptionSet& options) {
  return !options.isOn(Option::htmlOutput) && !options.isOn(Option::stripEnrichedText) &&
         options.isOn(Option::keepEntireHeader) && options.isOn(Option::allDates);
}

void CheckNothingOutside(const MemoryPlatform& platform, const std::string& mailbox) {
  const std::string prefix = std::string(kDestination) + "/";
  for (const std::string& path : platform.writtenPaths) {
    const std::string name = path.starts_with(prefix) ? path.substr(prefix.size()) : "";
    Require(path.starts_with(prefix) && !name.empty() && name != "." && name != ".." &&
                name.find('/') == std::string::npos,
            "written only straight into the destination", path);
  }
  Require(platform.files.at(kMailbox).content == mailbox, "the mailbox is left as it was");
  Require(platform.files.at("/att/a.doc").content == "attachment a", "a source is left alone");
}

void CheckMessageFiles(const MemoryPlatform& platform, const OptionSet& options,
                       const std::vector<std::string>& saved, const std::string& mailbox) {
  const std::string prefix = std::string(kDestination) + "/";
  std::string concatenated;
  for (const std::string& path : saved) {
    Require(path.starts_with(prefix), "a message file in the destination", path);
    const std::string name = path.substr(prefix.size());
    Require(test::BadFileName(name).empty(), "a sound file name", test::BadFileName(name));
    auto file = platform.files.find(path);
    Require(file != platform.files.end(), "every saved message file exists", path);
    const std::string& content = file->second.content;
    if (options.isOn(Option::htmlOutput)) {
      const std::string foreign =
          test::ForeignMarkupInFile(content, options.isOn(Option::enrichedToHtml));
      Require(foreign.empty(), "only the program's own markup", foreign + "\n" + content);
    }
    concatenated += content;
  }
  if (Conserving(options)) {
    Require(concatenated == test::ConservedMailbox(mailbox),
            "the message files give back the whole mailbox", concatenated);
  }
}

}  // namespace
}  // namespace parlune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlune;
  FuzzedDataProvider input(data, size);
  const auto bits = input.ConsumeIntegral<std::uint32_t>();
  const std::string mailbox = fuzz::Uncompressed(input.ConsumeRemainingBytesAsString());

  test::MemoryPlatform platform;
  platform.addDirectory(fuzz::kDestination);
  platform.addFile(fuzz::kMailbox, mailbox);
  platform.addFile("/att/a.doc", "attachment a");
  platform.addFile("/in/b.gif", "attachment b");

  test::RecordingObserver observer;
  observer.keepCalls = false;  // the checks read the status lines and boxes only
  OptionSet options;
  options.setAlerts(&observer);
  fuzz::ChooseOptions(options, bits);
  RunInputs inputs;
  inputs.selectedMailboxes = {"box.mbx"};
  inputs.sourceDirectory = "/in";
  inputs.destinationDirectory = fuzz::kDestination;
  inputs.copyAttachments = fuzz::Bit(bits, fuzz::kCopyAttachments);
  if (fuzz::Bit(bits, fuzz::kAttachmentDirectory)) inputs.attachmentDirectory = "/att";

  const RunResult result = RunExtraction(inputs, options, observer, platform);
  fuzz::Require(result == RunResult::Completed, "the run completes");
  for (const std::string& box : observer.boxes)
    fuzz::Require(box.starts_with("ask: "), "no box but the size question", box);
  fuzz::CheckNothingOutside(platform, mailbox);
  const std::vector<std::string> saved = test::SavedPaths(observer.status);
  fuzz::CheckMessageFiles(platform, options, saved, mailbox);
  const std::string count = SignColumn(static_cast<std::int64_t>(saved.size()));
  bool counted = false;
  for (const std::string& line : observer.status)
    counted = counted || line.starts_with(count + " messages extracted from box.mbx at ");
  fuzz::Require(counted, "every saved file is counted");
  return 0;
}
