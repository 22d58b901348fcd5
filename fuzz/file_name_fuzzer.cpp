// ChooseFileName over arbitrary subjects, sender names and date texts, under
// every choice of the naming options, with a destination in which the first
// few candidate names are already taken.
//
// Properties: the name is printable ASCII, holds no "/", is 1 to 253
// characters long and is neither "." nor ".."; a taken name gets one
// "already exists" status line, however many candidates were tried; the
// saving line names the chosen file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/engine/naming.h"
#include "fuzz_check.h"
#include "support/memory_platform.h"
#include "support/output_checks.h"
#include "support/recording_observer.h"

namespace {

using namespace parlune;

// A destination in which the first `taken` names tried exist.
class CrowdedDestination : public test::MemoryPlatform {
 public:
  explicit CrowdedDestination(int taken) : taken_(taken) {}
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override {
    taken = asked_++ < taken_;
    return taken ? nullptr : test::MemoryPlatform::createNewFile(path, taken, error);
  }

 private:
  int taken_;
  int asked_ = 0;
};

void ChooseItem(OptionSet& options, Option option, FuzzedDataProvider& input) {
  const auto items = InfoOf(option).items;
  options.set(option, items[input.ConsumeIntegralInRange<std::size_t>(0, items.size() - 1)]);
}

void ChooseOptions(OptionSet& options, FuzzedDataProvider& input) {
  for (Option check : {Option::includeDate, Option::dateFirst, Option::includeSender,
                       Option::senderFirst, Option::collapseIllegal})
    options.setOn(check, input.ConsumeBool());
  for (Option choice :
       {Option::illegalCharSubstitute, Option::dateEnclosure, Option::senderEnclosure})
    ChooseItem(options, choice, input);
  // A suggested extension, or any typed text (the option's rule blanks what
  // may not stand in one).
  const auto extensions = ExtensionSuggestions();
  if (input.ConsumeBool())
    options.set(Option::fileExtension,
                extensions[input.ConsumeIntegralInRange<std::size_t>(0, extensions.size() - 1)]);
  else
    options.set(Option::fileExtension, input.ConsumeRandomLengthString(300));
  options.set(Option::statusDetail, "Everything");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzz::Require;
  FuzzedDataProvider input(data, size);
  OptionSet options;
  ChooseOptions(options, input);
  const int taken = input.ConsumeIntegralInRange<int>(0, 120);

  RunInputs inputs;
  test::RecordingObserver observer;
  CrowdedDestination platform(taken);
  RunContext ctx(inputs, options, observer, platform);
  TakeNamingValues(options, ctx.run);
  ctx.run.destinationDir = "/out/";
  ctx.message.subjectText = input.ConsumeRandomLengthString(400);
  ctx.message.senderName = input.ConsumeRandomLengthString(400);
  ctx.message.dateText = input.ConsumeRemainingBytesAsString();

  const std::string name = ChooseFileName(ctx);
  Require(test::BadFileName(name).empty(), "a sound file name",
          test::BadFileName(name) + ": " + name);
  std::size_t existing = 0;
  for (const std::string& line : observer.status)
    existing += line.ends_with("' already exists, creating a unique name ...") ? 1 : 0;
  Require(existing == (taken > 0 ? 1u : 0u), "one line for a taken name");
  Require(!observer.status.empty() && observer.status.back() == "Saving '/out/" + name + "'",
          "the saving line names the file");
  return 0;
}
