// parlune-extract: parses the command line, builds the option set and the
// run inputs, and runs one extraction with a console in the shell's place.
#include "cli/cli.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "cli/arguments.h"
#include "cli/console_observer.h"
#include "cli/option_values.h"
#include "core/base/version.h"
#include "core/engine/run.h"
#include "core/filetime/file_times.h"
#include "core/options/option_set.h"
#include "core/options/option_store.h"
#include "pdf/pdf_writer.h"
#include "store/qsettings_store.h"

namespace parlune::cli {
namespace {

// Absolute and lexically normal, without a trailing "/" (but "/" itself).
std::string NormalPath(const std::string& path) {
  std::string p = std::filesystem::absolute(path).lexically_normal().string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// --modern's options come first, so that any -o can still change them.
std::vector<std::pair<std::string, std::string>> OptionsInOrder(const Arguments& args) {
  std::vector<std::pair<std::string, std::string>> all;
  if (args.modern) all = {{"unixfrom", "1"}, {"decodemime", "1"}, {"makeindex", "1"}};
  all.insert(all.end(), args.options.begin(), args.options.end());
  return all;
}

bool ApplyOptions(const Arguments& args, OptionSet& options, std::string& error) {
  for (const auto& [key, value] : OptionsInOrder(args)) {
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
  static const PdfWriter pdfWriter;  // paper by the locale
  inputs.documentWriter = &pdfWriter;
  return inputs;
}

// A mailbox that cannot be read is a fault of the command line, found
// before anything is read or written: the message names it as given.
bool CheckMailboxes(const Arguments& args, Platform& platform, std::string& error) {
  for (const std::string& mailbox : args.mailboxes) {
    const std::string path = NormalPath(mailbox);
    if (platform.isDirectory(path)) {
      // A Maildir folder is a mailbox; with -r any folder stands for those in it.
      if (args.recursive || IsMaildirFolder(platform, path)) continue;
      error =
          "mailbox '" + mailbox +
          "' is a directory: give the mailbox files inside it, or -r to take every mailbox in it";
      return false;
    }
    int code = 0;
    if (!platform.openForReading(path, code)) {
      error = code == ENOENT ? "mailbox '" + mailbox + "' does not exist"
                             : "mailbox '" + mailbox + "' cannot be read: " + std::strerror(code);
      return false;
    }
  }
  return true;
}

// Makes the destination and any missing parents. Zero, or the error of the
// directory that could not be made.
int MakeDirectories(Platform& platform, const std::string& destination) {
  std::filesystem::path made;
  for (const auto& part : std::filesystem::path(destination)) {
    made /= part;
    if (platform.isDirectory(made.string())) continue;
    int error = platform.makeDirectory(made.string());
    // A file on the way: the path cannot lead through it.
    if (error == EEXIST) error = platform.isDirectory(made.string()) ? 0 : ENOTDIR;
    if (error != 0) return error;
  }
  return 0;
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
    out << UsageText();
    return 0;
  }
  if (args->version) {
    out << "parlune-extract " << kProgramVersion << "\n" << kLicenceNotice;
    return 0;
  }
  if (!args->destination) return UsageError(err, "no destination directory given (-d DIR)");
  Platform& platform = env.platform != nullptr ? *env.platform : SystemPlatform();
  std::string destination = NormalPath(*args->destination);
  const bool destinationExists = platform.isDirectory(destination);
  if (!destinationExists && platform.isRegularFile(destination))
    return UsageError(err, "destination '" + *args->destination + "' is not a directory");
  if (!ValidateOptions(*args, error)) return UsageError(err, error);
  if (!CheckMailboxes(*args, platform, error)) return UsageError(err, error);
  if (!destinationExists) {
    if (int makeError = MakeDirectories(platform, destination); makeError != 0)
      return UsageError(err, "destination '" + *args->destination +
                                 "' cannot be made a directory: " + std::strerror(makeError));
  }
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
  if (console.sawUnixSeparatorHint())
    err << "parlune-extract: to split such a mailbox at its Unix separator lines, run again "
           "with -o unixfrom=1 (or --modern)\n";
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
