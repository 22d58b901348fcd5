// The command line of parlune-extract, parsed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace parlune::cli {

struct Arguments {
  bool modern = false;  // --modern: the options of today's Unix mail, before every -o
  std::optional<std::string> destination;
  std::vector<std::pair<std::string, std::string>> options;  // KEY, VALUE in the order given
  bool savedOptions = false;
  bool copyAttachments = false;
  std::optional<std::string> attachmentDirectory;
  bool yes = false;
  bool noProgress = false;
  bool recursive = false;  // a folder among the mailboxes is walked for the mailboxes in it
  std::optional<std::string> manifest;  // --manifest FILE
  bool help = false;
  bool version = false;
  std::vector<std::string> mailboxes;
};

// Parses `args` (without the program name). On a usage error returns
// nothing and sets `error` to a message that names the fault.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args, std::string& error);

// --help: the flags, then every option key with its values and default.
std::string UsageText();

}  // namespace parlune::cli
