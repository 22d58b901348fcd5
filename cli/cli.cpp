// parlune-extract: parses the command line, builds the option set and the
// run inputs, and runs one extraction with a console in the shell's place.
#include "cli/cli.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/arguments.h"
#include "cli/console_observer.h"
#include "cli/option_values.h"
#include "core/base/version.h"
#include "core/engine/run.h"
#include "core/filetime/file_times.h"
#include "core/options/option_set.h"
#include "core/options/option_store.h"
#include "store/qsettings_store.h"

namespace parlune::cli {
namespace {

// Absolute and lexically normal, without a trailing "/" (but "/" itself).
std::string NormalPath(const std::string& path) {
  std::string p = std::filesystem::absolute(path).lexically_normal().string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool ApplyOptions(const Arguments& args, OptionSet& options, std::string& error) {
  for (const auto& [key, value] : args.options) {
    auto option = OptionByKey(key);
    if (!option) {
      error = "unknown option key '" + key + "'";
      return false;
    }
    auto converted = ConvertOptionValue(*option, value);
    if (!converted) {
      error = "value '" + value + "' does not fit option '" + key + "', which takes " +
              AcceptedValues(*option);
      return false;
    }
    options.set(*option, *converted);
  }
  return true;
}

// Checks every KEY=VALUE before anything changes, so a usage error changes nothing.
bool ValidateOptions(const Arguments& args, std::string& error) {
  OptionSet scratch;
  return ApplyOptions(args, scratch, error);
}

RunInputs MakeInputs(const Arguments& args, const std::string& destination) {
  RunInputs inputs;
  for (const auto& mailbox : args.mailboxes) {
    std::filesystem::path path(NormalPath(mailbox));
    inputs.selectedMailboxes.push_back(path.filename().string());
    inputs.mailboxDirectories.push_back(path.parent_path().string());
  }
  if (!inputs.mailboxDirectories.empty()) inputs.sourceDirectory = inputs.mailboxDirectories[0];
  inputs.destinationDirectory = destination == "/" ? "/" : destination;
  inputs.copyAttachments = args.copyAttachments;
  inputs.includeSubfolders = args.recursive;
  if (args.attachmentDirectory) inputs.attachmentDirectory = NormalPath(*args.attachmentDirectory);
  return inputs;
}

// Tells the load's message on standard error, like any other message box.
class ConsoleLoadNotifier : public LoadNotifier {
 public:
  explicit ConsoleLoadNotifier(OptionAlerts& console) : console_(console) {}
  void showOptionsInformation(const std::string& text) override { console_.showOptionError(text); }

 private:
  OptionAlerts& console_;
};

int UsageError(std::ostream& err, const std::string& message) {
  err << "parlune-extract: " << message << "\n"
      << "Try 'parlune-extract --help' for more information.\n";
  return 2;
}

}  // namespace

int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
           const CliEnvironment& env) {
  std::string error;
  auto args = ParseArguments(argv, error);
  if (!args) return UsageError(err, error);
  if (args->help) {
    out << kUsageText;
    return 0;
  }
  if (args->version) {
    out << "parlune-extract " << kProgramVersion << "\n";
    return 0;
  }
  if (!args->destination) return UsageError(err, "no destination directory given (-d DIR)");
  Platform& platform = env.platform != nullptr ? *env.platform : SystemPlatform();
  std::string destination = NormalPath(*args->destination);
  if (!platform.isDirectory(destination))
    return UsageError(err, "destination '" + *args->destination + "' is not a directory");
  if (!ValidateOptions(*args, error)) return UsageError(err, error);
  std::unique_ptr<ManifestWriter> manifest;
  if (args->manifest) {
    int manifestError = 0;
    manifest = ManifestWriter::Create(platform, NormalPath(*args->manifest), manifestError);
    if (!manifest)
      return UsageError(
          err, "cannot create manifest '" + *args->manifest + "': " + std::strerror(manifestError));
  }

  ConsoleObserver console({out, err, env.in, env.inIsTerminal,
                           env.errIsTerminal && !args->noProgress, args->yes, env.interrupts,
                           manifest.get()});
  CaptureTimeZone(platform);
  OptionSet options;
  options.setAlerts(&console);
  if (args->savedOptions) {
    auto store = OpenUserSettingsStore(/*readOnly=*/true);
    ConsoleLoadNotifier notifier(console);
    LoadOptions(options, *store, notifier);
  }
  ApplyOptions(*args, options, error);
  RunResult result = RunExtraction(MakeInputs(*args, destination), options, console, platform);
  out.flush();
  if (manifest) {
    // A manifest that misses rows must not pass for a complete one.
    if (int manifestError = manifest->finish(); manifestError != 0) {
      err << "parlune-extract: manifest '" << *args->manifest
          << "' is incomplete: " << std::strerror(manifestError) << "\n";
      return 1;
    }
  }
  return result == RunResult::Completed ? 0 : 1;
}

}  // namespace parlune::cli
