// --version and --help of the desktop program. Every other argument is left
// to the toolkit (-platform, -style, ...) and otherwise ignored, as before.
#include "desktop/command_line.h"

#include "core/base/version.h"

namespace parlune {
namespace {

constexpr const char* kDesktopUsage =
    "Usage: parlune [TOOLKIT-OPTIONS]\n"
    "Starts the Parlune desktop program, which turns mailbox files into one\n"
    "plain-text or HTML file per message.\n"
    "\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "\n"
    "Qt's own options, such as -platform NAME and -style NAME, are accepted.\n"
    "The batch front end is parlune-extract (see parlune-extract --help).\n";

}  // namespace

std::optional<int> AnswerInformationFlags(const std::vector<std::string>& args, std::ostream& out) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--version") {
      out << "parlune " << kProgramVersion << "\n" << kLicenceNotice;
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      out << kDesktopUsage;
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace parlune
