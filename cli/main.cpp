// parlune-extract: the batch front end over the extraction engine.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>

#include "cli/cli.h"

namespace {

std::atomic<int> gInterrupts{0};

// The first Ctrl+C cancels the run after the next written message; the second ends at once.
void OnInterrupt(int) {
  if (gInterrupts.fetch_add(1) >= 1) _exit(130);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  parlune::cli::CliEnvironment env;
  env.in = &std::cin;
  env.inIsTerminal = isatty(STDIN_FILENO) != 0;
  env.errIsTerminal = isatty(STDERR_FILENO) != 0;
  env.interrupts = &gInterrupts;
  std::vector<std::string> args(argv + 1, argv + argc);
  return parlune::cli::RunCli(args, std::cout, std::cerr, env);
}
