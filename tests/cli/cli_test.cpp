// parlune-extract: arguments, exit statuses, the streams and the console shell.
#include "cli/cli.h"
#include "cli/option_values.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>

#include "core/base/version.h"
#include "store/qsettings_store.h"
#include "support/case_names.h"
#include "support/fault_platform.h"
#include "support/run_fixture.h"
#include "support/shared_corpus.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

using ::parlune::test::PrintTo;

// Root of the shared test corpus, fixed at build time. The corpus test skips when its file is not
// there.
const std::string kCorpus = PARLUNE_CORPUS_DIR;

// One in-process run of the tool: its exit status and all it wrote to each stream.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Calls the tool's entry point in this process with string streams in place of stdout and stderr,
// so a test compares exact text without starting a process. Under the default environment the size
// question is cancelled and no progress is drawn, as the tests below expect.
CliRun RunTool(const std::vector<std::string>& args, cli::CliEnvironment env = {}) {
  std::ostringstream out, err;
  CliRun r;
  r.status = cli::RunCli(args, out, err, env);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Splits at '\n' and drops the separators. A last line without '\n' is kept, and no empty line
// follows a final '\n'.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A mailbox of `messages` messages, each built by CrLf from the same separator line and body. The
// subjects M0, M1, ... differ, so each message gets a file name of its own.
std::string Mailbox(int messages) {
  std::string box;
  for (int i = 0; i < messages; ++i)
    box += CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: M" + std::to_string(i),
                 "Status: RO", "", "body"});
  return box;
}

// One usage fault: the arguments and a fragment that the error output must contain.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // "DEST" stands for an existing empty directory
  const char* messagePart;
};

class CliUsage : public testing::TestWithParam<UsageCase> {};

// Every argument that starts with "DEST", "DEST/new" included, has that prefix replaced by the
// temporary directory. Exit 2, an empty stdout and an untouched destination show that the fault is
// found before anything is written.
TEST_P(CliUsage, IsExitTwoWithAMessageNamingTheFault) {
  TempDir dir;
  std::vector<std::string> args = GetParam().args;
  // rfind with position 0 tests only for the prefix.
  for (auto& a : args)
    if (a.rfind("DEST", 0) == 0) a.replace(0, 4, dir.path());
  CliRun r = RunTool(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().messagePart), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The cases cover flag parsing, destination checks, and mailbox checks, where a missing mailbox
// listed after an existing file is still reported. They also cover option keys, which match
// case-sensitively, and value checks for each kind of option. Several cases need /etc/hostname to
// exist as a regular file.
INSTANTIATE_TEST_SUITE_P(
    Faults, CliUsage,
    testing::Values(
        UsageCase{"UnknownFlag", {"--bogus", "-d", "DEST", "x.mbx"}, "--bogus"},
        UsageCase{"NoDest", {"x.mbx"}, "destination"},
        UsageCase{"DestNotADirectory", {"-d", "/etc/hostname", "x.mbx"}, "/etc/hostname"},
        UsageCase{"DestUnderAFile",
                  {"-d", "/etc/hostname/out", "/etc/hostname"},
                  "destination '/etc/hostname/out' cannot be made a directory: Not a directory"},
        UsageCase{"MailboxMissing",
                  {"-d", "DEST/new", "/no/such/box.mbx"},
                  "mailbox '/no/such/box.mbx' does not exist"},
        UsageCase{"LaterMailboxMissing",
                  {"-d", "DEST/new", "/etc/hostname", "no-such.mbx"},
                  "mailbox 'no-such.mbx' does not exist"},
        UsageCase{"MailboxIsADirectory",
                  {"-d", "DEST", "/etc/hostname", "/etc/"},
                  "mailbox '/etc/' is a directory: give the mailbox files inside it, or -r to take "
                  "every mailbox in it"},
        UsageCase{"UnknownKey", {"-d", "DEST", "-o", "colour=red", "x.mbx"}, "colour"},
        UsageCase{"KeyCaseMatters", {"-d", "DEST", "-o", "etftohtml=1", "x.mbx"}, "etftohtml"},
        UsageCase{"CheckNotZeroOrOne",
                  {"-d", "DEST", "-o", "inclsend=7", "x.mbx"},
                  "value '7' does not fit option 'inclsend', which takes 0 or 1 (or true/false, "
                  "yes/no, on/off)"},
        UsageCase{"CheckWordMisspelt", {"-d", "DEST", "-o", "addhtml=ture", "x.mbx"}, "0 or 1"},
        UsageCase{
            "FlagNotAWord", {"-d", "DEST", "-o", "saveonexit=maybe", "x.mbx"}, "True or False"},
        UsageCase{"ChoiceNotInList",
                  {"-d", "DEST", "--option", "sendencl=round", "x.mbx"},
                  "sendencl', which takes one of '(nothing)', 'parenthesis', "},
        UsageCase{"NotKeyValue", {"-d", "DEST", "-o", "inclsend", "x.mbx"}, "KEY=VALUE"},
        UsageCase{"MissingValue", {"x.mbx", "-d"}, "-d"}),
    [](const auto& p) { return std::string(p.param.name); });

// `converted` is nullopt where the value must be refused.
struct ValueCase {
  const char* name;
  Option option;
  const char* value;
  std::optional<std::string> converted;
};

class CliOptionValue : public testing::TestWithParam<ValueCase> {};

// As the cases show, check options take the words true/yes/on and false/no/off in any case and
// store "1" or "0". Flags store "True" or "False", choices refuse these words, and free text keeps
// the word as typed.
TEST_P(CliOptionValue, Converts) {
  EXPECT_EQ(cli::ConvertOptionValue(GetParam().option, GetParam().value), GetParam().converted);
}

// The words must match whole: a trailing blank, an empty value and any number other than 0 or 1
// are refused for a check option.
INSTANTIATE_TEST_SUITE_P(
    Values, CliOptionValue,
    testing::Values(ValueCase{"CheckTrue", Option::htmlOutput, "True", "1"},
                    ValueCase{"CheckUpperYes", Option::htmlOutput, "YES", "1"},
                    ValueCase{"CheckOn", Option::unixSeparators, "on", "1"},
                    ValueCase{"CheckFalse", Option::htmlOutput, "false", "0"},
                    ValueCase{"CheckNo", Option::htmlOutput, "No", "0"},
                    ValueCase{"CheckOff", Option::htmlOutput, "oFF", "0"},
                    ValueCase{"CheckNumber", Option::htmlOutput, "1", "1"},
                    ValueCase{"CheckTwo", Option::htmlOutput, "2", std::nullopt},
                    ValueCase{"CheckWordWithBlank", Option::htmlOutput, "yes ", std::nullopt},
                    ValueCase{"CheckEmpty", Option::htmlOutput, "", std::nullopt},
                    ValueCase{"FlagYes", Option::saveSettingsOnExit, "yes", "True"},
                    ValueCase{"FlagOff", Option::saveSettingsOnExit, "OFF", "False"},
                    ValueCase{"FlagAsStored", Option::saveSettingsOnExit, "True", "True"},
                    ValueCase{"ChoiceIsNotAWord", Option::senderEnclosure, "on", std::nullopt},
                    ValueCase{"FreeTextKeepsTheWord", Option::userField0, "yes", "yes"}),
    [](const auto& p) { return std::string(p.param.name); });

// inclsend=Off must take effect as "0": the saved name is then "M0.txt", without the
// "(Unidentified Sender)" part that default runs add. With stattext=Everything the run reports
// each file with a "Saving" line.
TEST(Cli, CheckValueWordsTakeEffect) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(1));
  CliRun r = RunTool({"-d", dest.path(), "-o", "inclsend=Off", "-o", "stattext=Everything", box});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Saving '" + dest.path() + "/M0.txt'"), std::string::npos) << r.out;
}

// The mailbox is given as a relative path with a ".." step, and the destination ends in "/.". The
// opening line must name the mailbox by its normalized absolute path. The last three lines are the
// count of extracted messages, the MIME hint and the closing line. 53 and 20 are counts of this
// corpus file.
TEST(Cli, RunsACorpusMailboxWithAbsoluteNormalPaths) {
  PARLUNE_SKIP_WITHOUT_CORPUS_FILE(SharedCorpusFile("notmuch-default.mbx"));
  TempDir dest;
  // The path goes into the corpus directory, back up and in again through "corpus", so it names
  // the same file only if that directory is itself called "corpus".
  std::string relative =
      std::filesystem::relative(kCorpus).string() + "/../corpus/notmuch-default.mbx";
  CliRun r = RunTool({"--dest", dest.path() + "/.", relative});
  EXPECT_EQ(r.status, 0) << r.err;
  auto lines = SplitLines(r.out);
  ASSERT_GE(lines.size(), 3u);
  std::string absolute =
      std::filesystem::weakly_canonical(kCorpus + "/notmuch-default.mbx").string();
  EXPECT_EQ(lines[0].rfind("Extracting messages from '" + absolute + "' on ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[lines.size() - 3].rfind(" 53 messages extracted from notmuch-default.mbx at ", 0),
            0u);
  EXPECT_EQ(lines[lines.size() - 2].rfind("Mailbox notmuch-default.mbx has 20 MIME messages: ", 0),
            0u);
  EXPECT_EQ(lines.back().rfind("Finished Extraction, processed 1 mailbox(es) on ", 0), 0u);
  EXPECT_EQ(r.err, "");
}

// trun=0 is refused by the option's own rule, and its message goes to stderr. The run still
// succeeds and keeps the previous value, so the sender part stays in the name, and later options
// still apply.
TEST(Cli, OptionsApplyInOrderThroughTheRules) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(1));
  CliRun r = RunTool({"-d", dest.path(), "-o", "trun=0", "-o", "stattext=Everything", box});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Value must be a number between 1 and 255\n");
  EXPECT_NE(r.out.find("Saving '" + dest.path() + "/M0(Unidentified Sender).txt'"),
            std::string::npos)
      << r.out;
}

// Status 1 marks a refused run, unlike the 2 of a usage error.
TEST(Cli, NoMailboxIsARefusedRun) {
  TempDir dest;
  CliRun r = RunTool({"-d", dest.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "No source mailbox(es) selected.\n");
}

// Every open for reading fails with EACCES. The mailbox is checked before the destination "new" is
// made, so the destination stays empty and the error begins stderr.
TEST(Cli, UnreadableMailboxIsAUsageError) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(1));
  FaultPlatform platform;
  platform.failOn(FaultPlatform::Op::OpenRead, EACCES);
  cli::CliEnvironment env;
  env.platform = &platform;
  CliRun r = RunTool({"-d", dest.path() + "/new", box}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err.rfind("parlune-extract: mailbox '" + box + "' cannot be read: Permission denied\n", 0),
      0u)
      << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(dest.path()));
}

// The missing directories a, b and c are all created, and Mailbox(2) leaves exactly two files in
// the deepest one.
TEST(Cli, DestinationIsMadeWithItsParents) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(2));
  const std::string deep = dest.path() + "/a/b/c";
  CliRun r = RunTool({"-d", deep, box});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(std::filesystem::is_directory(deep));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(deep)) ++files;
  EXPECT_EQ(files, 2u);
}

// Only the second directory creation fails, so "a" may remain. The check is that "a/b" does not
// exist and that the error names the system's reason.
TEST(Cli, DestinationThatCannotBeMadeIsAUsageError) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(1));
  FaultPlatform platform;
  platform.failOn(FaultPlatform::Op::MakeDir, ENOSPC, 2);  // "b", after "a" was made
  cli::CliEnvironment env;
  env.platform = &platform;
  CliRun r = RunTool({"-d", dest.path() + "/a/b", box}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("destination '" + dest.path() +
                       "/a/b' cannot be made a directory: No space left on device"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dest.path() + "/a/b"));
}

// ------------------------------------------------------------ --modern

// Two messages as Thunderbird keeps them: "From - " separators, MIME with an
// encoded sender and subject.
std::string ModernMailbox() {
  // Here the separators start with "From - ", unlike the "From address date" lines Mailbox writes.
  // The sender and subject are RFC 2047 encoded words, one in B and one in Q encoding.
  return "From - Sat Jan 03 16:46:09 2004\n"
         "From: =?UTF-8?B?SsO8cmdlbg==?= <j@example.org>\n"
         "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\n"
         "Date: Sat, 03 Jan 2004 16:46:09 +0100\n"
         "MIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=UTF-8\n"
         "\n"
         "Hallo.\n"
         "From - Sun Jan 04 10:00:00 2004\n"
         "From: Ann <ann@example.org>\n"
         "Subject: Second\n"
         "Date: Sun, 04 Jan 2004 10:00:00 +0100\n"
         "MIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=UTF-8\n"
         "\n"
         "Two.\n";
}

// The files a run wrote, by kind. Only `messages` is sorted.
struct Written {
  std::vector<std::string> messages;  // .txt names
  std::vector<std::string> indexPages;
};

// Files that are neither index pages nor .txt messages are ignored. Sorting makes the message
// order follow the names.
Written WrittenIn(const std::string& dir) {
  Written w;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.ends_with(".index.htm"))
      w.indexPages.push_back(name);
    else if (name.ends_with(".txt"))
      w.messages.push_back(name);
  }
  std::sort(w.messages.begin(), w.messages.end());
  return w;
}

// Message names begin with the decoded subject and then the decoded sender in parentheses.
// --modern also writes one index page named after the mailbox, and the report prints no hint
// because the options the hints suggest are already in force.
TEST(CliModern, SplitsUnixMailDecodesNamesAndWritesTheIndexPage) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("Inbox", ModernMailbox());
  CliRun r = RunTool({"--modern", "-d", dest.path(), box});
  EXPECT_EQ(r.status, 0) << r.err;
  Written w = WrittenIn(dest.path());
  ASSERT_EQ(w.messages.size(), 2u) << r.out;
  EXPECT_EQ(w.messages[0].rfind("Grüße(Jürgen)", 0), 0u) << w.messages[0];
  EXPECT_EQ(w.messages[1].rfind("Second(Ann)", 0), 0u) << w.messages[1];
  EXPECT_EQ(w.indexPages, std::vector<std::string>{"Inbox.index.htm"});
  EXPECT_EQ(r.out.find("Mailbox Inbox has"), std::string::npos) << r.out;  // no hint
  EXPECT_EQ(r.err, "");
}

// The presets of --modern never override an explicit -o, whether the -o comes before or after the
// flag.
TEST(CliModern, EachOptionCanStillBeChangedWhereverTheFlagStands) {
  for (const auto& args : {std::vector<std::string>{"--modern", "-o", "makeindex=0"},
                           std::vector<std::string>{"-o", "makeindex=0", "--modern"}}) {
    TempDir dest;
    TempDir src;
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-d", dest.path(), src.write("Inbox", ModernMailbox())});
    CliRun r = RunTool(all);
    EXPECT_EQ(r.status, 0) << r.err;
    Written w = WrittenIn(dest.path());
    EXPECT_EQ(w.messages.size(), 2u) << args[0];
    EXPECT_TRUE(w.indexPages.empty()) << args[0];
  }
}

// The exact stderr line printed when the Unix-separator hint applies.
constexpr const char* kUnixFlagHint =
    "parlune-extract: to split such a mailbox at its Unix separator lines, run again with -o "
    "unixfrom=1 (or --modern)\n";

// Without --modern the run still exits 0. The two hints are the two lines before the last, and
// stderr gives the command-line form of the Unix one.
TEST(CliModern, WithoutItBothHintsAndTheCommandLineForm) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("Inbox", ModernMailbox());
  CliRun r = RunTool({"-d", dest.path(), box});
  EXPECT_EQ(r.status, 0) << r.err;
  auto lines = SplitLines(r.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 3],
            "Mailbox Inbox has 2 Unix separator lines but 0 separator lines: the option \"Unix "
            "mailbox separators\" may split it as intended.");
  EXPECT_EQ(lines[lines.size() - 2],
            "Mailbox Inbox has 2 MIME messages: the option \"Decode MIME\" may decode their "
            "text, names and attachments.");
  EXPECT_EQ(r.err, kUnixFlagHint);
}

// The stderr line comes only with the Unix hint. A MIME-only hint, or a mailbox with no hint at
// all, leaves stderr empty.
TEST(CliModern, NoCommandLineFormWithoutTheUnixHint) {
  TempDir dest;
  TempDir src;
  std::string mime = src.write("mime.mbx", ModernMailbox());
  std::string plain = src.write("plain.mbx", Mailbox(3));
  // The MIME hint alone, the Unix rule in force, a mailbox with neither hint.
  for (const auto& args :
       {std::vector<std::string>{"-o", "unixfrom=1", mime}, std::vector<std::string>{plain}}) {
    // Both runs share one destination. Only stderr and status are checked here.
    std::vector<std::string> all = {"-d", dest.path()};
    all.insert(all.end(), args.begin(), args.end());
    CliRun r = RunTool(all);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << args[0];
  }
}

// A folder of mailboxes: a usage error without -r, walked with it, each mailbox written to its own
// folder and named relative to the folder given; a trailing "/" on the folder changes nothing.
TEST(Cli, FoldersAreSkippedOrWalkedWithRecursive) {
  // A folder of mailboxes with a ".sbd" subfolder. In the output, "Work.sbd" becomes the folder
  // "Work", while the report keeps the path "Work.sbd/Projects" relative to the folder given.
  TempDir src;
  std::filesystem::create_directories(src.file("mail/Work.sbd"));
  src.write("mail/Inbox", Mailbox(2));
  src.write("mail/Work.sbd/Projects", Mailbox(1));
  for (bool recursive : {false, true}) {
    TempDir dest;
    std::vector<std::string> args = {"-d", dest.path(), src.file("mail") + "/"};
    // The flag is put before the other arguments, with the same trailing "/" folder.
    if (recursive) args.insert(args.begin(), "--recursive");
    CliRun r = RunTool(args);
    if (!recursive) {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("or -r to take every mailbox in it"), std::string::npos) << r.err;
      EXPECT_TRUE(std::filesystem::is_empty(dest.path()));
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" 2 messages extracted from Inbox at "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 1 messages extracted from Work.sbd/Projects at "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dest.file("Inbox/M1(Unidentified Sender).txt")));
    EXPECT_TRUE(std::filesystem::exists(dest.file("Work/Projects/M0(Unidentified Sender).txt")));
  }
}

// With warnconv=1 the run asks before converting. Without a terminal the answer is cancel: exit 1,
// an empty stdout and the question on stderr. -y answers yes. The double space before "3K" is part
// of the expected text.
TEST(Cli, SizeQuestionIsCancelWithoutATerminalAndOkWithYes) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(40));
  CliRun cancelled = RunTool({"-d", dest.path(), "-o", "warnconv=1", box});
  EXPECT_EQ(cancelled.status, 1);
  EXPECT_EQ(cancelled.out, "");
  EXPECT_NE(cancelled.err.find("You are about to convert  3K bytes worth of mailbox files.\n\n"
                               "OK to continue?"),
            std::string::npos)
      << cancelled.err;
  CliRun accepted = RunTool({"-d", dest.path(), "-o", "warnconv=1", "-y", box});
  EXPECT_EQ(accepted.status, 0);
  EXPECT_NE(accepted.out.find("Finished Extraction"), std::string::npos);
}

TEST(Cli, SizeQuestionIsAskedOnATerminal) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(40));
  // Input read from a terminal: "ok" lets the run finish with 0, and "c" cancels with 1.
  for (const auto& [answer, status] : {std::pair{"ok\n", 0}, std::pair{"c\n", 1}}) {
    std::istringstream in(answer);
    cli::CliEnvironment env;
    env.in = &in;
    env.inIsTerminal = true;
    EXPECT_EQ(RunTool({"-d", dest.path(), "-o", "warnconv=1", box}, env).status, status) << answer;
  }
}

// One interrupt is already pending. The run writes one message, prints its quit line and exits 1,
// and it takes the interrupt off the counter, which ends at 0.
TEST(Cli, InterruptCancelsAfterTheNextMessage) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(5));
  std::atomic<int> interrupts{1};
  cli::CliEnvironment env;
  env.interrupts = &interrupts;
  CliRun r = RunTool({"-d", dest.path(), "-o", "stattext=Everything", box}, env);
  EXPECT_EQ(r.status, 1);
  auto lines = SplitLines(r.out);
  // Exactly three lines: the opening line, the single "Saving" line and the quit line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Saving '" + dest.path() + "/M0(Unidentified Sender).txt'");
  EXPECT_EQ(lines[2].rfind("Quit before finishing extraction on ", 0), 0u);
  EXPECT_EQ(interrupts.load(), 0);
}

// Progress goes to stderr only when stderr is a terminal and --no-progress is not given.
TEST(Cli, ProgressOnlyOnATerminalAndNotWithNoProgress) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(3));
  cli::CliEnvironment terminal;
  terminal.errIsTerminal = true;
  EXPECT_NE(RunTool({"-d", dest.path(), box}, terminal).err.find("Mailbox 1 of 1"),
            std::string::npos);
  EXPECT_EQ(RunTool({"-d", dest.path(), "--no-progress", box}, terminal).err, "");
  EXPECT_EQ(RunTool({"-d", dest.path(), box}).err, "");
}

// Threading refreshes the progress display for every reply; on a terminal
// the line is drawn again only as often as while messages are written, not
// once per reply (a list archive's thousands of replies flooded it).
TEST(Cli, ThreadingDoesNotRedrawTheProgressLineForEveryReply) {
  // 301 messages: one message and 300 replies with the same subject, threaded because thread=1.
  TempDir dest;
  TempDir src;
  std::string box = CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Plan", "", "body"});
  for (int i = 0; i < 300; ++i)
    box += CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Re: Plan", "", "body"});
  cli::CliEnvironment terminal;
  terminal.errIsTerminal = true;
  const std::string err =
      RunTool({"-d", dest.path(), "-o", "addhtml=1", "-o", "thread=1", src.write("a.mbx", box)},
              terminal)
          .err;
  // Each "Mailbox 1 of 1" label marks one redraw. Fewer than 50 for 301 messages shows that
  // redraws are limited.
  std::size_t draws = 0;
  for (auto at = err.find("Mailbox 1 of 1"); at != std::string::npos;
       at = err.find("Mailbox 1 of 1", at + 1))
    ++draws;
  EXPECT_GE(draws, 1u);
  EXPECT_LT(draws, 50u);
}

// The version output must match exactly: the name, the version, a newline and then the licence
// notice.
TEST(Cli, HelpAndVersion) {
  CliRun help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: parlune-extract"), std::string::npos);
  CliRun version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("parlune-extract ") + kProgramVersion + "\n" + kLicenceNotice);
  EXPECT_NE(version.out.find("License GPL-3.0-or-later"), std::string::npos);
  EXPECT_EQ(version.err, "");
}

// The desktop program's saved options are read, never written. The store
// lives under XDG_CONFIG_HOME, pointed at a temporary directory before the
// first store is opened in this process.
TEST(Cli, SavedOptionsAreReadAndLeftAsTheyWere) {
  TempDir config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  {
    // A writable store, the default, seeds the defaults and two changed values before any run.
    auto store = OpenUserSettingsStore();
    WriteDefaultOptions(*store);
    store->write("inclsend", "0");
    store->write("stattext", "Everything");
  }
  // The native-format file for the organization and application, both "Parlune", under
  // XDG_CONFIG_HOME.
  std::string storeFile = config.path() + "/Parlune/Parlune.conf";
  std::string before = ReadWholeFile(storeFile);
  ASSERT_NE(before, "");
  TempDir dest;
  TempDir src;
  std::string box = src.write("a.mbx", Mailbox(1));
  // Without --saved-options the stored values are ignored, so no "Saving" lines appear.
  CliRun plain = RunTool({"-d", dest.path(), box});
  EXPECT_EQ(plain.out.find("Saving"), std::string::npos);
  CliRun saved = RunTool({"-d", dest.path(), "--saved-options", box});
  EXPECT_EQ(saved.status, 0);
  EXPECT_NE(saved.out.find("Saving '" + dest.path() + "/M0.txt'"), std::string::npos) << saved.out;
  // The file is unchanged byte for byte after a run that read it.
  EXPECT_EQ(ReadWholeFile(storeFile), before);

  // A store that does not load is reported, and still not written.
  {
    // An invalid choice value makes the saved options fail to load. The run reports the fallback
    // to defaults on stderr, still exits 0 and leaves the file as it was.
    auto store = OpenUserSettingsStore();
    store->write("sendencl", "round");
  }
  before = ReadWholeFile(storeFile);
  CliRun broken = RunTool({"-d", dest.path(), "--saved-options", box});
  EXPECT_EQ(broken.status, 0);
  EXPECT_NE(broken.err.find("Option settings have been set to pre-programmed defaults."),
            std::string::npos);
  EXPECT_EQ(ReadWholeFile(storeFile), before);
}

// The real binary: exit statuses as a shell sees them.
int RunBinary(const std::string& args) {
  // All output is thrown away, and only the status is checked. The arguments pass through the
  // shell unquoted, so the paths must hold no blanks or shell characters.
  std::string command = std::string(PARLUNE_EXTRACT_BINARY) + " " + args + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  // -1 when the process did not exit normally, for example when a signal killed it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 2 for a usage error or a missing mailbox, 0 for success with one file per message, and 1 for a
// refused run.
TEST(CliBinary, ExitStatuses) {
  TempDir src;
  TempDir dest;
  const std::string box = src.write("tiny.mbx", Mailbox(2));
  EXPECT_EQ(RunBinary("--bogus"), 2);
  EXPECT_EQ(RunBinary("-d " + dest.path() + " " + box), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dest.path()),
                          std::filesystem::directory_iterator()),
            2);  // a file for each message
  EXPECT_EQ(RunBinary("-d " + dest.path() + " " + src.path() + "/missing.mbx"), 2);
  EXPECT_EQ(RunBinary("-d " + dest.path()), 1);  // no mailbox: the run refuses
}

// Ctrl+C on the real process: the first SIGINT ends the run after the next
// written message, with its closing line and status 1; so do a request to
// terminate and the end of the terminal session.
class CliSignal : public testing::TestWithParam<int> {};

// A mailbox large enough that the run is still writing when the signal arrives.
TEST_P(CliSignal, EndsTheRunWithTheQuitLine) {
  TempDir dest;
  TempDir src;
  std::string box = src.write("big.mbx", Mailbox(200000));
  std::string out = src.file("out.txt");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child points stdout at a file and then execs the tool. 99 and 98 mark a failed redirect or
  // exec, and the parent sees them as a wrong exit status.
  if (child == 0) {
    FILE* redirected = freopen(out.c_str(), "w", stdout);
    if (redirected == nullptr) _exit(99);
    // -y skips the size question so that the run starts writing at once.
    execl(PARLUNE_EXTRACT_BINARY, PARLUNE_EXTRACT_BINARY, "-y", "-o", "chanfiledate=0", "-o",
          "readonly=0", "-d", dest.path().c_str(), box.c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  // Wait until the run is writing files, then interrupt it.
  auto written = [&] {
    std::error_code ec;
    auto it = std::filesystem::directory_iterator(dest.path(), ec);
    return !ec && it != std::filesystem::directory_iterator();
  };
  // Polls up to 2000 times at 5 ms, about ten seconds, for the first file in the destination.
  for (int i = 0; i < 2000 && !written(); ++i) usleep(5000);
  ASSERT_TRUE(written());
  kill(child, GetParam());
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  auto lines = SplitLines(ReadWholeFile(out));
  ASSERT_FALSE(lines.empty());
  // The quit line must be the last thing written to stdout.
  EXPECT_EQ(lines.back().rfind("Quit before finishing extraction on ", 0), 0u) << lines.back();
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dest.path())) ++files;
  // Fewer files than messages shows that the run stopped early.
  EXPECT_LT(files, 200000u);
}

// Each case is named by glibc's sigabbrev_np, which gives the signal's abbreviation without the
// "SIG" prefix.
INSTANTIATE_TEST_SUITE_P(CliBinary, CliSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

}  // namespace
}  // namespace parlune::test
