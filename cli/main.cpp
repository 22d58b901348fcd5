// parlune-extract: the batch front end over the extraction engine.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>

#include "cli/cli.h"

namespace {

std::atomic<int> gInterrupts{0};

// The first Ctrl+C cancels the run after the next written message; the
// second ends at once. A request to terminate (SIGTERM) and the end of the
// terminal session (SIGHUP) cancel the run the same way, so that it closes
// with its status lines; a file being written when the program is ended at
// once is never left under its name.
void OnInterrupt(int signal) {
  if (gInterrupts.fetch_add(1) >= 1) _exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);

  parlune::cli::CliEnvironment env;
  env.in = &std::cin;
  env.inIsTerminal = isatty(STDIN_FILENO) != 0;
  env.errIsTerminal = isatty(STDERR_FILENO) != 0;
  env.interrupts = &gInterrupts;
  std::vector<std::string> args(argv + 1, argv + argc);
  return parlune::cli::RunCli(args, std::cout, std::cerr, env);
}
