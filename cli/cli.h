// parlune-extract as a function, so tests can run it in-process.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/platform/platform.h"

namespace parlune::cli {

struct CliEnvironment {
  std::istream* in = nullptr;
  bool inIsTerminal = false;
  bool errIsTerminal = false;
  std::atomic<int>* interrupts = nullptr;  // SIGINT count kept by the caller
  Platform* platform = nullptr;            // null: the system's
};

// Runs the batch front end with `args` (without the program name). Returns
// the exit status: 0 done, 1 refused or ended early, 2 usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& env);

}  // namespace parlune::cli
