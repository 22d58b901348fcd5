// A whole extraction run against a temporary directory: mailboxes written
// into <tmp>/in, the destination <tmp>/out, a recording observer, a platform
// that can fail any operation and whose clock stands still.
#pragma once

#include <string>
#include <vector>

#include "core/engine/run.h"
#include "support/fault_platform.h"
#include "support/recording_observer.h"
#include "support/temp_dir.h"

namespace parlune::test {

// The text form of the fixed clock of RunFixture's platform.
inline constexpr const char* kFixedNow = "2026-01-02 03:04:05";

class FixedClockPlatform : public FaultPlatform {
 public:
  LocalDateTime now() override { return {2026, 1, 2, 3, 4, 5}; }
};

// Joins lines with CR LF after each, the way mailboxes end their lines.
std::string CrLf(const std::vector<std::string>& lines);

struct RunFixture {
  RunFixture();

  // Writes a mailbox into the source directory and selects it.
  std::string addMailbox(const std::string& name, const std::string& content);
  RunResult run(RunThreads threads = RunThreads::Two);

  TempDir temp;
  std::string sourceDir;
  std::string destDir;
  RunInputs inputs;
  OptionSet options;
  RecordingObserver observer;
  FixedClockPlatform platform;
};

}  // namespace parlune::test
