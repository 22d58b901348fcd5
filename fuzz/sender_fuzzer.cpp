// TakeSender over arbitrary "From: " lines, under every combination of the
// two options that steer it (the first byte chooses them).
//
// Properties: no fault; the relay mark is set exactly when the line holds
// "by way of"; the From value is the end of the line with no leading blank;
// the sender's name is a piece of the From value; with the domain option on,
// the name holds no "@".
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "core/engine/sender_date.h"
#include "fuzz_check.h"
#include "support/memory_platform.h"
#include "support/recording_observer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlune;
  using fuzz::Require;
  FuzzedDataProvider input(data, size);
  const auto bits = input.ConsumeIntegral<std::uint8_t>();
  const std::string line = "From: " + input.ConsumeRemainingBytesAsString();

  OptionSet options;
  options.setOn(Option::useFriendlyName, (bits & 1) != 0);
  options.setOn(Option::deleteDomain, (bits & 2) != 0);
  RunInputs inputs;
  test::RecordingObserver observer;
  test::MemoryPlatform platform;
  RunContext ctx(inputs, options, observer, platform);
  TakeSender(ctx, line);

  const MessageRecord& message = ctx.message;
  Require(message.viaRelay == (line.find("by way of") != std::string::npos), "the relay mark");
  Require(line.ends_with(message.fromValue) && !message.fromValue.starts_with(' '),
          "the From value ends the line", message.fromValue);
  Require(message.fromValue.find(message.senderName) != std::string::npos,
          "the name is a piece of the From value", message.senderName);
  if (options.isOn(Option::deleteDomain))
    Require(message.senderName.find('@') == std::string::npos, "no domain left",
            message.senderName);
  return 0;
}
