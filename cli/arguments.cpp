// Command-line parsing for parlune-extract: short and long options, option
// values given as the next argument or after "=", "--" ending the options.
#include "cli/arguments.h"

#include "cli/option_help.h"

#include <string_view>

namespace parlune::cli {

// The flag help is one fixed text; the key list from OptionKeysHelpText follows it after a blank
// line. Adding that std::string to the joined literal is what turns the result into a std::string.
std::string UsageText() {
  return "Usage: parlune-extract [OPTIONS] -d DIR MAILBOX...\n"
         "Turns every message of each MAILBOX into one file in DIR. A MAILBOX is a\n"
         "mailbox file (also gzip, xz or zstd compressed), a single message file or\n"
         "a Maildir folder; with -r, any folder, searched for the mailboxes in it.\n"
         "\n"
         "      --modern              read mail as today's Unix mail programs write it:\n"
         "                            -o unixfrom=1 -o decodemime=1 -o makeindex=1\n"
         "                            (each -o may still change one), for example\n"
         "                            parlune-extract --modern -d out ~/mail/inbox\n"
         "  -d, --dest DIR            destination directory (made when missing)\n"
         "  -o, --option KEY=VALUE    set one option by its settings key (repeatable;\n"
         "                            the keys are listed below)\n"
         "      --saved-options       start from the desktop program's saved options\n"
         "  -a, --copy-attachments    copy the attachments that messages name\n"
         "      --attachment-dir DIR  take attachment files from DIR by their names\n"
         "  -y, --yes                 answer OK to the size and root-directory questions\n"
         "      --no-progress         no progress display on standard error\n"
         "      --manifest FILE       write one CSV row per message file written to FILE\n"
         "  -r, --recursive           take the mailboxes in folders and their subfolders,\n"
         "                            each written to a folder of its name in DIR\n"
         "  -h, --help                show this help\n"
         "      --version             show the version and the licence\n"
         "\n"
         "Status lines go to standard output; messages, questions and progress to\n"
         "standard error. Exit status: 0 done, 1 refused or ended early, 2 usage error.\n"
         "\n" +
         OptionKeysHelpText();
}

namespace {

// One value for each row of kFlags. Unknown belongs to no row, so Lookup never returns it, and
// Apply does nothing for it.
enum class Flag {
  Modern,
  Dest,
  Option,
  Saved,
  Attach,
  AttachDir,
  Yes,
  NoProgress,
  Manifest,
  Recursive,
  Help,
  Version,
  Unknown
};

// shortName is "" for the flags that have only a long form. An empty argument never reaches
// Lookup, because ParseArguments takes it as a mailbox first.
struct FlagName {
  std::string_view shortName, longName;
  Flag flag;
  bool takesValue;
};

// Lookup searches these rows in order and returns the first match. Only -d, -o, --attachment-dir
// and --manifest take a value.
constexpr FlagName kFlags[] = {
    {"", "--modern", Flag::Modern, false},
    {"-d", "--dest", Flag::Dest, true},
    {"-o", "--option", Flag::Option, true},
    {"", "--saved-options", Flag::Saved, false},
    {"-a", "--copy-attachments", Flag::Attach, false},
    {"", "--attachment-dir", Flag::AttachDir, true},
    {"-y", "--yes", Flag::Yes, false},
    {"", "--no-progress", Flag::NoProgress, false},
    {"", "--manifest", Flag::Manifest, true},
    {"-r", "--recursive", Flag::Recursive, false},
    {"-h", "--help", Flag::Help, false},
    {"", "--version", Flag::Version, false},
};

// Finds the flag of `arg`; a long flag may carry its value after "=".
const FlagName* Lookup(std::string_view arg, std::optional<std::string>& inlineValue) {
  // An exact match of either name wins. Otherwise a flag that takes a value also matches
  // "LONG=VALUE". For example, in "--dest=out" the 6 characters "--dest" are followed by '=', so
  // the value is "out". "--dest=" gives an empty value. Short flags never carry an inline value,
  // and they cannot be bundled, so "-dout" and "-ay" are unknown options.
  for (const auto& f : kFlags) {
    if (arg == f.shortName || arg == f.longName) return &f;
    if (f.takesValue && arg.size() > f.longName.size() &&
        arg.substr(0, f.longName.size()) == f.longName && arg[f.longName.size()] == '=') {
      // `inlineValue` is set only here. After any other match it stays empty, and the caller then
      // takes the next argument.
      inlineValue = std::string(arg.substr(f.longName.size() + 1));
      return &f;
    }
  }
  // Null tells ParseArguments to report the argument as an unknown option.
  return nullptr;
}

// Writes one flag into `a`. A repeated -d, --attachment-dir or --manifest keeps only the last
// value, while each -o is added. Flags without a value get "" and ignore it. Returns false only
// for a malformed -o.
bool Apply(Arguments& a, Flag flag, const std::string& value, std::string& error) {
  switch (flag) {
    case Flag::Modern:
      a.modern = true;
      break;
    case Flag::Dest:
      a.destination = value;
      break;
    case Flag::Option: {
      // The first '=' splits the text, so "a=b=c" gives key "a" and value "b=c", and "a=" gives an
      // empty value. A text with no '=', or one starting with "=", has no key and is refused.
      auto eq = value.find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "option '" + value + "' is not of the form KEY=VALUE";
        return false;
      }
      // The key is not checked here; RunCli checks every key before the run starts. The order is
      // kept because a later -o for the same key overrides an earlier one.
      a.options.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      break;
    }
    case Flag::Saved:
      a.savedOptions = true;
      break;
    case Flag::Attach:
      a.copyAttachments = true;
      break;
    case Flag::AttachDir:
      a.attachmentDirectory = value;
      break;
    case Flag::Yes:
      a.yes = true;
      break;
    case Flag::NoProgress:
      a.noProgress = true;
      break;
    case Flag::Manifest:
      a.manifest = value;
      break;
    case Flag::Recursive:
      a.recursive = true;
      break;
    case Flag::Help:
      a.help = true;
      break;
    case Flag::Version:
      a.version = true;
      break;
    case Flag::Unknown:
      break;
  }
  return true;
}

}  // namespace

// One pass from left to right, so mailboxes may come before, between or after the flags. The first
// fault ends parsing with `error` set. Whether -d was given is left for RunCli to check.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args, std::string& error) {
  Arguments result;
  // Once "--" has been seen, every later argument is a mailbox, even "-x" or another "--".
  bool onlyMailboxes = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument, one not starting with '-', or a lone "-" is taken as a mailbox name.
    if (onlyMailboxes || arg.empty() || arg[0] != '-' || arg == "-") {
      result.mailboxes.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyMailboxes = true;
      continue;
    }
    std::optional<std::string> value;
    const FlagName* f = Lookup(arg, value);
    if (f == nullptr) {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    }
    // The value is the next argument whatever it looks like: "-d --yes" makes "--yes" the
    // destination. A value-taking flag at the very end is a usage error.
    if (f->takesValue && !value) {
      if (i + 1 >= args.size()) {
        error = "option '" + arg + "' needs a value";
        return std::nullopt;
      }
      // Incrementing i here makes the loop skip the argument that was used as the value.
      value = args[++i];
    }
    // Flags without a value get "", which Apply ignores for them.
    if (!Apply(result, f->flag, value.value_or(""), error)) return std::nullopt;
  }
  return result;
}

}  // namespace parlune::cli
