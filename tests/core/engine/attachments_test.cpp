// Tests of attachment copying: reading references from "X-Attachments: " and
// "Attachment Converted:" lines, the checks of source and target with their
// status lines and counters, names that try to leave the destination, and
// the copies with the run's handling of write failures.
#include "core/engine/attachments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/failure_codes.h"
#include "core/engine/write_failure.h"
#include "support/case_names.h"
#include "support/fault_platform.h"
#include "support/recording_observer.h"
#include "support/temp_dir.h"

namespace parlune {
namespace {

namespace fs = std::filesystem;
using test::FaultPlatform;
using test::ReadWholeFile;
using test::RecordingObserver;
using test::TempDir;
using test::WriteWholeFile;
using Op = FaultPlatform::Op;
using Lines = std::vector<std::string>;

using test::CaseName;
using test::PrintTo;

// A run context over a temporary directory: the destination <tmp>/out, saved
// attachments in <tmp>/saved, copying switched on for both kinds.
class AttachmentsTest : public ::testing::Test {
 protected:
  // The destination given to the context ends in a slash, while Target() adds one itself. Both
  // kinds of copying start switched on, so each test switches off only what it needs.
  AttachmentsTest() {
    fs::create_directory(destination);
    fs::create_directory(saved);
    ctx.run.destinationDir = destination + "/";
    inputs.copyAttachments = true;
    options.setOn(Option::copyTransmittedAttachments, true);
    options.setOn(Option::copyReceivedAttachments, true);
    // An unexpected copy failure ends the copying instead of retrying forever.
    observer.answers = {false};
  }

  // Each line goes to both examiners, as the scanner would pass it. An examiner leaves alone lines
  // that do not begin with its own header, so one call tests either kind of reference.
  void Examine(const std::string& line) {
    ExamineTransmittedLine(ctx, line);
    ExamineReceivedLine(ctx, line);
  }

  // What the scanner does when the next message begins.
  void NextMessage() { ctx.message = MessageRecord{}; }

  // The file is written under <tmp>/saved/ and its full path is returned. Tests compare that path
  // with a queued source.
  std::string Save(const std::string& name, const std::string& content) {
    return temp.write("saved/" + name, content);
  }
  // Expected target paths: "<tmp>/out/" + name. This matches the destination "<tmp>/out/" the
  // constructor gave the context, joined to the bare name.
  std::string Target(const std::string& name) const { return destination + "/" + name; }

  // With or without the trailing slash, the directory case expects the same source
  // "<saved>/report.doc". The examiner must therefore not double the separator.
  void UseSavedDirectory(bool trailingSlash = false) {
    inputs.attachmentDirectory = saved + (trailingSlash ? "/" : "");
  }

  // Transmitted copies come first, then received ones. A test that expects a single queued entry
  // can check it without knowing which kind queued it.
  std::vector<AttachmentCopy> AllQueued() const {
    std::vector<AttachmentCopy> all = ctx.message.transmittedCopies;
    all.insert(all.end(), ctx.message.receivedCopies.begin(), ctx.message.receivedCopies.end());
    return all;
  }

  // The sum of all six counters. A test that expects exactly one counter to move checks it against
  // 1, e.g. one missing reference and nothing else.
  int AllCounters() const {
    const MailboxValues& b = ctx.box;
    return b.transmittedCopied + b.transmittedMissing + b.transmittedRepeated + b.receivedCopied +
           b.receivedMissing + b.receivedRepeated;
  }

  // Members are built in declaration order: temp first, because destination and saved are paths
  // inside it, and ctx last, after everything it is given.
  TempDir temp;
  const std::string destination = temp.file("out");
  const std::string saved = temp.file("saved");
  RunInputs inputs;
  OptionSet options;
  RecordingObserver observer;
  FaultPlatform platform;
  // Tests change inputs, options and observer answers after construction and expect the examiners
  // to see the change. The context therefore works on these members themselves.
  RunContext ctx{inputs, options, observer, platform};
};

// The subject defaults to empty, because most cases set none. The line then reads "... specified
// for '', but it could not be found".
std::string NotFound(const std::string& begin, const std::string& source,
                     const std::string& subject = "") {
  return begin + source + "' specified for '" + subject + "', but it could not be found";
}

// ------------------------------------------------------- reading references

// No attachment directory and no such files: every reference the line gives
// shows up, exactly as read, in a "could not be found" line.
struct ReferenceCase {
  // CaseName uses this to name each test instance.
  const char* name;
  const char* line;
  // The expected paths, in order, exactly as the examiner should cut them from the line. Each one
  // gives one "could not be found" line and one missing count.
  Lines transmittedPaths;
  Lines receivedPaths;
};

// No attachment directory is set and none of the paths exist, so every reference read ends as
// missing rather than queued.
class ReferenceTest : public AttachmentsTest,
                      public ::testing::WithParamInterface<ReferenceCase> {};

// Transmitted lines are expected before received ones. Each case line holds only one kind, so in
// practice this checks the order within a line.
TEST_P(ReferenceTest, GivesThePathsOfTheLine) {
  Examine(GetParam().line);
  Lines expected;
  for (const auto& p : GetParam().transmittedPaths)
    expected.push_back(NotFound("Transmitted attachment '", p));
  for (const auto& p : GetParam().receivedPaths)
    expected.push_back(NotFound("Received attachment '", p));
  EXPECT_EQ(observer.status, expected);
  EXPECT_EQ(ctx.box.transmittedMissing, static_cast<int>(GetParam().transmittedPaths.size()));
  EXPECT_EQ(ctx.box.receivedMissing, static_cast<int>(GetParam().receivedPaths.size()));
  EXPECT_TRUE(AllQueued().empty());
}

// The header must start the line exactly, with capitals and a blank after the colon. Only blanks
// are trimmed, not tabs. Semicolons split transmitted lines only. On received lines the character
// after the colon is dropped whatever it is, and quotes are removed anywhere after trimming, so
// blanks inside them survive.
const ReferenceCase kReferenceCases[] = {
    {"TwoPathsFinalSemicolonAddsNone",
     R"(X-Attachments: C:\A\one.doc; C:\A\two.xls;)",
     {R"(C:\A\one.doc)", R"(C:\A\two.xls)"},
     {}},
    {"OnePathWithoutSemicolon",
     R"(X-Attachments: C:\OLD\report.doc)",
     {R"(C:\OLD\report.doc)"},
     {}},
    {"EmptyReferenceBetweenSemicolonsIsSkipped",
     "X-Attachments: a.doc;; b.doc",
     {"a.doc", "b.doc"},
     {}},
    {"BlankAfterLastSemicolonIsSkipped", "X-Attachments: a.doc; ", {"a.doc"}, {}},
    {"SemicolonAloneGivesNothing", "X-Attachments: ;", {}, {}},
    {"BlanksAroundPathsAreTrimmed", "X-Attachments:    a.doc   ;b.doc  ", {"a.doc", "b.doc"}, {}},
    {"TabsAreNotTrimmed", "X-Attachments: \ta.doc", {"\ta.doc"}, {}},
    {"HeaderNameAloneIsNotExamined", "X-Attachments: ", {}, {}},
    {"HeaderNameWithoutBlankIsNotExamined", "X-Attachments:a.doc", {}, {}},
    {"LowerCaseHeaderNameIsNotExamined", "x-attachments: a.doc", {}, {}},
    {"IndentedHeaderNameIsNotExamined", " X-Attachments: a.doc", {}, {}},
    {"QuotedReceivedPath",
     R"(Attachment Converted: "C:\MAIL\ATTACH\pic.gif")",
     {},
     {R"(C:\MAIL\ATTACH\pic.gif)"}},
    {"QuotesInsideReceivedPathAreRemoved",
     R"(Attachment Converted: C:\"MY MAIL"\pic.gif)",
     {},
     {R"(C:\MY MAIL\pic.gif)"}},
    {"CharacterAfterColonIsPassedOver", "Attachment Converted:Xpic.gif", {}, {"pic.gif"}},
    {"BlanksAreTrimmedBeforeQuotesGo",
     R"(Attachment Converted:   " pic.gif "  )",
     {},
     {" pic.gif "}},
    {"ReceivedLineIsNotSplit", "Attachment Converted: a.doc; b.doc", {}, {"a.doc; b.doc"}},
    {"ReceivedLineWithoutPath", "Attachment Converted:", {}, {}},
    {"LowerCaseReceivedLineIsNotExamined", "Attachment converted: pic.gif", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Attachments, ReferenceTest, ::testing::ValuesIn(kReferenceCases),
                         CaseName<ReferenceCase>);

// The subject comes from whatever the message record holds when the line is examined; here it was
// set before either line.
TEST_F(AttachmentsTest, MissingSourceNamesTheSubjectCapturedSoFar) {
  ctx.message.subjectText = "Budget";
  Examine(R"(X-Attachments: C:\OLD\report.doc)");
  Examine(R"(Attachment Converted: "C:\OLD\pic.gif")");
  EXPECT_EQ(
      observer.status,
      (Lines{
          R"(Transmitted attachment 'C:\OLD\report.doc' specified for 'Budget', but it could not be found)",
          R"(Received attachment 'C:\OLD\pic.gif' specified for 'Budget', but it could not be found)"}));
}

// ------------------------------------------------------- switching on and off

struct SwitchCase {
  const char* name;
  // These mirror inputs.copyAttachments and the two options. copyAttachments off switches off both
  // kinds even when both options are on.
  bool copyAttachments, copyxatt, copyrecatt;
  // The expected missing counts. A kind that is switched on counts its one missing reference; a
  // kind that is off counts nothing.
  int transmittedExamined, receivedExamined;
};

class SwitchTest : public AttachmentsTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, ExaminesOnlyTheKindsSwitchedOn) {
  inputs.copyAttachments = GetParam().copyAttachments;
  // At least one kind stays on at any time, so the "off" is set last.
  options.setOn(Option::copyTransmittedAttachments, GetParam().copyxatt);
  options.setOn(Option::copyReceivedAttachments, GetParam().copyrecatt);
  // These confirm that both option values were accepted. A failure further down is then the
  // examiners' and not the setup's.
  ASSERT_EQ(options.isOn(Option::copyTransmittedAttachments), GetParam().copyxatt);
  ASSERT_EQ(options.isOn(Option::copyReceivedAttachments), GetParam().copyrecatt);

  // Neither file exists and no directory is set. Each kind that is switched on therefore adds
  // exactly one missing count and one status line.
  Examine("X-Attachments: a.doc");
  Examine("Attachment Converted: b.doc");
  EXPECT_EQ(ctx.box.transmittedMissing, GetParam().transmittedExamined);
  EXPECT_EQ(ctx.box.receivedMissing, GetParam().receivedExamined);
  EXPECT_EQ(observer.status.size(),
            static_cast<std::size_t>(GetParam().transmittedExamined + GetParam().receivedExamined));
}

const SwitchCase kSwitchCases[] = {
    {"BothKinds", true, true, true, 1, 1},
    {"CopyAttachmentsOff", false, true, true, 0, 0},
    {"TransmittedOff", true, false, true, 0, 1},
    {"ReceivedOff", true, true, false, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Attachments, SwitchTest, ::testing::ValuesIn(kSwitchCases),
                         CaseName<SwitchCase>);

// --------------------------------------------------- attachment directory

struct DirectoryCase {
  const char* name;
  // Selects an "Attachment Converted:" line (quoted) instead of an "X-Attachments:" line.
  bool received;
  // The POSIX path is the decoy's real, existing path. This shows that the file at the given path
  // is not used once a directory is chosen.
  bool posixPath;
  bool trailingSlash;
};

class DirectoryTest : public AttachmentsTest,
                      public ::testing::WithParamInterface<DirectoryCase> {};

// The file at the message's own path is a decoy: the chosen directory wins.
TEST_P(DirectoryTest, TakesTheFileByNameFromTheChosenDirectory) {
  fs::create_directory(temp.file("old"));
  std::string decoy = temp.write("old/report.doc", "the old copy");
  std::string source = Save("report.doc", "the moved copy");
  UseSavedDirectory(GetParam().trailingSlash);

  // Only the last name of the path matters: "C:\OLD\report.doc" and the decoy's path both give
  // "report.doc".
  std::string path = GetParam().posixPath ? decoy : R"(C:\OLD\report.doc)";
  Examine(GetParam().received ? "Attachment Converted: \"" + path + "\""
                              : "X-Attachments: " + path);

  const auto& queue =
      GetParam().received ? ctx.message.receivedCopies : ctx.message.transmittedCopies;
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].source, source);
  EXPECT_EQ(queue[0].target, Target("report.doc"));
  // The copied count goes up when the reference is queued, before any copy is made.
  EXPECT_EQ(GetParam().received ? ctx.box.receivedCopied : ctx.box.transmittedCopied, 1);
  EXPECT_EQ(AllCounters(), 1);
  EXPECT_TRUE(observer.status.empty());  // copying lines only when tracing everything

  // CopyQueuedAttachments returns true when every queued copy was handled without a cancelled
  // failure.
  EXPECT_TRUE(CopyQueuedAttachments(ctx));
  EXPECT_EQ(ReadWholeFile(Target("report.doc")), "the moved copy");
  EXPECT_EQ(ReadWholeFile(decoy), "the old copy");
}

const DirectoryCase kDirectoryCases[] = {
    {"TransmittedWindowsPath", false, false, false},
    {"TransmittedPosixPath", false, true, false},
    {"ReceivedWindowsPathDirectoryWithSlash", true, false, true},
    {"ReceivedPosixPath", true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Attachments, DirectoryTest, ::testing::ValuesIn(kDirectoryCases),
                         CaseName<DirectoryCase>);

TEST_F(AttachmentsTest, WithoutAttachmentDirectoryTheSourceIsThePathAsGiven) {
  // Without an attachment directory, the source must exist at the path given, so the test needs a
  // file known to exist.
  if (!fs::is_regular_file("/etc/passwd")) GTEST_SKIP() << "no /etc/passwd here";
  Examine("X-Attachments: /etc/passwd");
  ASSERT_EQ(ctx.message.transmittedCopies.size(), 1u);
  EXPECT_EQ(ctx.message.transmittedCopies[0].source, "/etc/passwd");
  // Only the bare name "passwd" goes into the destination; the directories of the source path are
  // dropped.
  EXPECT_EQ(ctx.message.transmittedCopies[0].target, Target("passwd"));
  EXPECT_TRUE(CopyQueuedAttachments(ctx));
  EXPECT_EQ(ReadWholeFile(Target("passwd")), ReadWholeFile("/etc/passwd"));
}

TEST_F(AttachmentsTest, SourceThatIsNoRegularFileIsNotFound) {
  std::string pipe = temp.file("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string dangling = temp.file("dangling");
  fs::create_symlink(temp.file("nowhere"), dangling);

  // A directory, a character device, a FIFO and a dangling symlink: none is a regular file, so
  // each must count as missing.
  for (const std::string& source : {saved, std::string("/dev/null"), pipe, dangling}) {
    SCOPED_TRACE(source);
    // Counters and status are reset each round, so each round checks one line and one count.
    ctx.box = MailboxValues{};
    observer.status.clear();
    Examine("Attachment Converted: " + source);
    EXPECT_EQ(observer.status, Lines{NotFound("Received attachment '", source)});
    EXPECT_EQ(ctx.box.receivedMissing, 1);
    EXPECT_EQ(AllCounters(), 1);
    EXPECT_TRUE(AllQueued().empty());
  }
}

// The system would read the path only up to the NUL, i.e. saved/a.doc.
TEST_F(AttachmentsTest, PathWithNulByteIsNotFound) {
  Save("a.doc", "a");
  UseSavedDirectory();
  // The explicit length of 25 keeps the NUL and ".txt" in the string; built from the literal
  // alone, it would end at the NUL.
  Examine(std::string("X-Attachments: a.doc\0.txt", 25));
  EXPECT_EQ(ctx.box.transmittedMissing, 1);
  EXPECT_TRUE(AllQueued().empty());
}

// ------------------------------------------- names that try to leave the destination

struct NameCase {
  const char* name;
  const char* line;
  // For names that do resolve, this is the bare name expected both in saved/ and in the
  // destination.
  const char* fileName;  // nullptr: skipped without a line or a count
};

class NameTest : public AttachmentsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, TargetIsTheBareNameInsideTheDestination) {
  // Files named x and passwd exist in saved/, so the names the traversal cases resolve to are
  // found there and queued.
  Save("x", "attachment x");
  Save("passwd", "not the system's");
  UseSavedDirectory();

  Examine(GetParam().line);
  // Names without a usable last part are dropped silently: no status line, no count, nothing
  // queued.
  if (GetParam().fileName == nullptr) {
    EXPECT_TRUE(observer.status.empty());
    EXPECT_EQ(AllCounters(), 0);
    EXPECT_TRUE(AllQueued().empty());
    return;
  }
  std::string name = GetParam().fileName;
  auto queued = AllQueued();
  ASSERT_EQ(queued.size(), 1u);
  // The source is the last part after any "/" or "\" separator, looked up in the chosen directory.
  EXPECT_EQ(queued[0].source, saved + "/" + name);
  EXPECT_EQ(queued[0].target, Target(name));

  EXPECT_TRUE(CopyQueuedAttachments(ctx));
  EXPECT_EQ(ReadWholeFile(Target(name)), ReadWholeFile(saved + "/" + name));
  // Nothing new beside the two directories of the fixture.
  std::vector<std::string> top;
  // A traversal such as "../x" would land in <tmp> itself. The check that <tmp> holds only "out"
  // and "saved" shows every copy stayed in the destination.
  for (const auto& entry : fs::directory_iterator(temp.path()))
    top.push_back(entry.path().filename().string());
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (Lines{"out", "saved"}));
}

// "." and "..", names ending in a separator, and paths ending in "." or ".." are dropped. For the
// rest the last part is taken, e.g. "a/../../x" gives "x" and "/etc/passwd" gives "passwd".
const NameCase kNameCases[] = {
    {"DotDot", "X-Attachments: ..", nullptr},
    {"Dot", "X-Attachments: .", nullptr},
    {"WindowsDirectoryOnly", R"(X-Attachments: C:\A\)", nullptr},
    {"PosixDirectoryOnly", "X-Attachments: /tmp/", nullptr},
    {"DotDotAfterDirectory", "X-Attachments: sub/..", nullptr},
    {"WindowsDotDot", R"(X-Attachments: C:\..)", nullptr},
    {"ReceivedDotDot", R"(Attachment Converted: "..")", nullptr},
    {"ReceivedDotAfterDirectory", R"(Attachment Converted: C:\MAIL\.)", nullptr},
    {"PosixTraversal", "X-Attachments: a/../../x", "x"},
    {"WindowsTraversal", R"(X-Attachments: a\..\..\x)", "x"},
    {"MixedSeparators", R"(Attachment Converted: ..\../x)", "x"},
    {"AbsolutePath", "X-Attachments: /etc/passwd", "passwd"},
};

INSTANTIATE_TEST_SUITE_P(Attachments, NameTest, ::testing::ValuesIn(kNameCases),
                         CaseName<NameCase>);

TEST_F(AttachmentsTest, SymlinkAtTheTargetCountsAsExistingAndIsNotFollowed) {
  Save("report.doc", "attachment");
  UseSavedDirectory();
  std::string victim = temp.write("victim.doc", "keep me");
  const std::pair<std::string, std::string> links[] = {{"report.doc", temp.file("nowhere.doc")},
                                                       {"other.doc", victim}};
  // One link dangles and one points at a real file outside the destination. Both sit where the
  // copies would go.
  for (const auto& [name, pointsTo] : links) fs::create_symlink(pointsTo, Target(name));
  Save("other.doc", "attachment");

  // A link counts as an existing target even when it dangles. Both references are repeated and
  // nothing is queued.
  Examine("X-Attachments: report.doc; other.doc");
  EXPECT_EQ(
      observer.status,
      (Lines{"Transmitted attachment '" + Target("report.doc") + "' already exists, not copied",
             "Transmitted attachment '" + Target("other.doc") + "' already exists, not copied"}));
  EXPECT_EQ(ctx.box.transmittedRepeated, 2);
  EXPECT_EQ(ctx.box.transmittedCopied, 0);
  EXPECT_TRUE(CopyQueuedAttachments(ctx));
  // The dangling link's target was not created, so the copy did not write through the link.
  EXPECT_FALSE(fs::exists(temp.file("nowhere.doc")));
  EXPECT_EQ(ReadWholeFile(victim), "keep me");
}

// A link that appears between the scan and the copy makes the copy fail; it
// is never written through.
TEST_F(AttachmentsTest, SymlinkPlantedAfterTheScanIsNotWrittenThrough) {
  Save("report.doc", "attachment");
  UseSavedDirectory();
  Examine("X-Attachments: report.doc");
  std::string victim = temp.write("victim.doc", "keep me");
  // The link appears after the reference was queued, so the scan's existence check could not see
  // it.
  fs::create_symlink(victim, Target("report.doc"));

  observer.answers = {false};
  EXPECT_FALSE(CopyQueuedAttachments(ctx));
  // One message box shows the copy failed once and asked; the answer false cancelled it.
  EXPECT_EQ(observer.boxes.size(), 1u);
  EXPECT_EQ(ReadWholeFile(victim), "keep me");
}

// ------------------------------------------------- repeated references

TEST_F(AttachmentsTest, SameAttachmentInTwoMessagesIsCopiedThenRepeated) {
  Save("report.doc", "attachment");
  UseSavedDirectory();
  // The first message's copy is made before the next message is examined. Its target then exists
  // on disk.
  Examine("X-Attachments: report.doc");
  ASSERT_TRUE(CopyQueuedAttachments(ctx));
  // Only the message record is reset; ctx.box counters carry over from one message to the next.
  NextMessage();
  Examine(R"(Attachment Converted: C:\OTHER\report.doc)");

  EXPECT_EQ(observer.status,
            Lines{"Received attachment '" + Target("report.doc") + "' already exists, not copied"});
  EXPECT_EQ(ctx.box.transmittedCopied, 1);
  EXPECT_EQ(ctx.box.receivedRepeated, 1);
  EXPECT_EQ(AllCounters(), 2);
  EXPECT_TRUE(AllQueued().empty());
}

TEST_F(AttachmentsTest, SameAttachmentTwiceInOneMessageIsQueuedAndCopiedTwice) {
  Save("report.doc", "attachment");
  UseSavedDirectory();
  // During the scan neither reference finds the target on disk, so both are queued and counted as
  // copied.
  Examine(R"(X-Attachments: report.doc; C:\OTHER\report.doc)");
  EXPECT_EQ(ctx.message.transmittedCopies.size(), 2u);
  EXPECT_EQ(ctx.box.transmittedCopied, 2);
  EXPECT_TRUE(observer.status.empty());

  EXPECT_TRUE(CopyQueuedAttachments(ctx));
  // Both queued copies run, the second over the first, with the same content.
  EXPECT_EQ(platform.calls(Op::Copy), 2);
  EXPECT_EQ(ReadWholeFile(Target("report.doc")), "attachment");
}

// The message file is named after the scan checked the targets, so it may
// take an attachment's name; the attachment must not replace it.
TEST_F(AttachmentsTest, MessageFileJustWrittenIsNotReplaced) {
  Save("notes.txt", "attachment");
  UseSavedDirectory();
  Examine("X-Attachments: notes.txt");
  ASSERT_EQ(ctx.box.transmittedCopied, 1);
  WriteWholeFile(Target("notes.txt"), "the message");
  // Recording the message file as written is what lets the copy step recognise the name as taken.
  ctx.box.writtenFiles.push_back({Target("notes.txt"), "Subject: notes", 0});

  EXPECT_TRUE(CopyQueuedAttachments(ctx));
  EXPECT_EQ(ReadWholeFile(Target("notes.txt")), "the message");
  EXPECT_EQ(platform.calls(Op::Copy), 0);
  EXPECT_EQ(observer.status, Lines{"Transmitted attachment '" + Target("notes.txt") +
                                   "' already exists, not copied"});
  EXPECT_EQ(ctx.box.transmittedCopied, 0);
  // The copy step moves the count from copied to repeated when it skips a queued copy.
  EXPECT_EQ(ctx.box.transmittedRepeated, 1);
}

// ----------------------------------------------------------- status lines

TEST_F(AttachmentsTest, CopyingLinesOnlyWhenTracingEverything) {
  Save("a.doc", "a");
  Save("b.gif", "b");
  UseSavedDirectory();
  // With this level, each queued copy adds a line naming source and target.
  options.set(Option::statusDetail, "Everything");
  Examine(R"(X-Attachments: C:\A\a.doc)");
  Examine(R"(Attachment Converted: "C:\B\b.gif")");
  EXPECT_EQ(
      observer.status,
      (Lines{
          "Copying transmitted attachment from '" + saved + "/a.doc' to '" + Target("a.doc") + "'",
          "Copying received attachment from '" + saved + "/b.gif' to '" + Target("b.gif") + "'"}));
  EXPECT_EQ(ctx.box.transmittedCopied, 1);
  EXPECT_EQ(ctx.box.receivedCopied, 1);
}

// ------------------------------------------------- copying and failures

// Three references to one target: transmitted t1, t2, then received r. A
// Cancel at the nth copy removes the target: a copy that broke off may have
// cut it short, and must not be left looking whole.
struct OrderCase {
  const char* name;
  // The copy call that fails, counting from 1, through failOn. The answer false makes the failure
  // a Cancel.
  int cancelAtCopy;  // 0: no failure
  // An empty string goes with the target being absent, checked just below.
  const char* finalContent;
  bool result;
};

class OrderTest : public AttachmentsTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderTest, CopiesTransmittedInOrderThenReceived) {
  for (const char* dir : {"t1", "t2", "r"}) {
    fs::create_directory(temp.file(dir));
    temp.write(std::string(dir) + "/same.doc", dir);
  }
  // Examined first but copied last. The content "r" in the full run shows that copies go
  // transmitted before received, not in the order they were examined.
  Examine("Attachment Converted: " + temp.file("r/same.doc"));  // queued before the others
  Examine("X-Attachments: " + temp.file("t1/same.doc") + "; " + temp.file("t2/same.doc"));
  ASSERT_EQ(AllQueued().size(), 3u);

  if (GetParam().cancelAtCopy != 0) {
    platform.failOn(Op::Copy, ENOSPC, GetParam().cancelAtCopy);
    observer.answers = {false};
  }
  EXPECT_EQ(CopyQueuedAttachments(ctx), GetParam().result);
  EXPECT_EQ(ReadWholeFile(Target("same.doc")), GetParam().finalContent);
  EXPECT_EQ(fs::exists(Target("same.doc")), GetParam().result);
  // Copying stops at the cancelled call. With a cancel at copy 2, t1 was written, then the target
  // was removed.
  EXPECT_EQ(platform.calls(Op::Copy), GetParam().cancelAtCopy == 0 ? 3 : GetParam().cancelAtCopy);
}

const OrderCase kOrderCases[] = {
    {"AllCopied", 0, "r", true},
    {"CancelAtSecond", 2, "", false},
    {"CancelAtThird", 3, "", false},
};

INSTANTIATE_TEST_SUITE_P(Attachments, OrderTest, ::testing::ValuesIn(kOrderCases),
                         CaseName<OrderCase>);

TEST_F(AttachmentsTest, FailedCopyAnsweredOkIsCopiedAgain) {
  // A 100000-byte file shows the retried copy wrote the whole content, not a cut-short part.
  std::string content(100000, 'x');
  Save("big.doc", content);
  UseSavedDirectory();
  Examine("X-Attachments: big.doc");
  // Without a count, only the first copy fails here. The retry after the answer true is the second
  // call and succeeds.
  platform.failOn(Op::Copy, ENOSPC);
  observer.answers = {true};

  EXPECT_TRUE(CopyQueuedAttachments(ctx));
  EXPECT_EQ(ReadWholeFile(Target("big.doc")), content);
  EXPECT_EQ(platform.calls(Op::Copy), 2);
  EXPECT_EQ(observer.boxes, Lines{"retry: " + WriteFailureText(FailureCode(ENOSPC))});
  EXPECT_EQ(observer.beeps, 1);
  ASSERT_EQ(observer.status.size(), 1u);
  // rfind from position 0 tests only whether the status line starts with the prefix.
  EXPECT_EQ(observer.status[0].rfind("Output error encountered before finishing extraction on ", 0),
            0u);
}

TEST_F(AttachmentsTest, FailedCopyAnsweredCancelEndsAtOnce) {
  Save("a.doc", "a");
  Save("b.doc", "b");
  Save("c.gif", "c");
  UseSavedDirectory();
  Examine("X-Attachments: a.doc; b.doc");
  Examine("Attachment Converted: c.gif");
  platform.failOn(Op::Copy, ENOSPC);
  // Cancel on the first failure ends the whole queue. b.doc and the received c.gif are never
  // attempted, and the failed a.doc target is removed.
  observer.answers = {false};

  EXPECT_FALSE(CopyQueuedAttachments(ctx));
  EXPECT_EQ(platform.calls(Op::Copy), 1);
  EXPECT_EQ(observer.boxes, Lines{"retry: " + WriteFailureText(61)});
  for (const char* name : {"a.doc", "b.doc", "c.gif"}) EXPECT_FALSE(fs::exists(Target(name)));
}

}  // namespace
}  // namespace parlune
