// Every file operation of a run, failed in turn.
//
// A fault-free run over two small mailboxes (HTML with reply threading,
// attachments of both kinds, file dates and the read-only attribute) counts
// the calls of each kind of operation. Then, for each kind and each of its
// calls, the run is repeated with that call failing once (answered OK, and
// answered Cancel) and failing from then on (OK, then Cancel), and for the
// first call with each errno kind. Every outcome must follow the failure
// modes: a write failure asks and OK goes on to the same tree as the
// fault-free run, a read failure ends the run with its box and lines, any
// other failure is ignored. Whatever happens, nothing lands outside the
// destination and every file left there is whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "core/base/numbers.h"
#include "core/engine/run.h"
#include "support/case_names.h"
#include "support/fault_platform.h"
#include "support/recording_observer.h"
#include "support/run_fixture.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using ::parlune::test::PrintTo;
using Op = FaultPlatform::Op;
using Lines = std::vector<std::string>;

const std::string kNow = kFixedNow;
const std::string kOutputError = "Output error encountered before finishing extraction on " + kNow;
const std::string kReadError = "Read error encountered before finishing extraction on " + kNow;
const std::string kFinished = "Finished Extraction, processed 2 mailbox(es) on " + kNow;

// ------------------------------------------------------------ the run

// Hands a mailbox out in small reads, so that a read can fail in the
// middle of a message.
class SmallReads : public InputFile {
 public:
  explicit SmallReads(std::unique_ptr<InputFile> inner) : inner_(std::move(inner)) {}
  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override {
    return inner_->read(buffer, std::min<std::size_t>(size, 160), error);
  }

 private:
  std::unique_ptr<InputFile> inner_;
};

// Also notes which writes and closes belong to reply links appended by
// threading (each append is one write and one close), since those run in
// the ignore mode where message files are written in the write-failure mode.
class SweepPlatform : public FixedClockPlatform {
 public:
  std::unique_ptr<InputFile> openForReading(const std::string& path, int& error) override {
    auto file = FixedClockPlatform::openForReading(path, error);
    return file ? std::make_unique<SmallReads>(std::move(file)) : nullptr;
  }
  std::unique_ptr<OutputFile> openForAppending(const std::string& path, int& error) override {
    auto file = FixedClockPlatform::openForAppending(path, error);
    if (file) {
      appendWrites.push_back(calls(Op::Write) + 1);
      appendCloses.push_back(calls(Op::Close) + 1);
    }
    return file;
  }

  std::vector<int> appendWrites, appendCloses;
};

std::string MailboxA(const std::string& source) {
  return CrLf({"From jo@x.org Tue Mar  5 10:20:30 1996",
               "From: Jo <jo@x.org>",
               "Subject: Lunch",
               "Date: Tue, 05 Mar 1996 10:20:30 -0500",
               "X-Attachments: " + source + "/att1.doc;",
               "Status: RO",
               "",
               "Where shall we eat? http://x.org/menu",
               "From ann@x.org Wed Mar  6 11:00:00 1996",
               "From: Ann <ann@x.org>",
               "Subject: Re: Lunch",
               "Date: Wed, 06 Mar 1996 11:00:00 -0500",
               "Status: RO",
               "",
               "<bold>The usual</bold> place, I <3 it.",
               "Attachment Converted: \"" + source + "/att2.gif\"",
               "From bob@x.org Thu Mar  7 12:00:00 1996",
               "Subject: Re: Lunch",
               "Status: RO",
               "",
               "Me too."});
}

std::string MailboxB() {
  return CrLf({"From cy@y.org Fri Mar  8 09:00:00 1996", "From: \"Cy\" <cy@y.org>",
               "Subject: Plans", "Status: RO", "", "Tomorrow?",
               "From di@y.org Sat Mar  9 10:00:00 1996", "Subject: Re: Plans", "Status: RO", "",
               "Yes."}) +
         "a last line without its CR";
}

struct Sweep {
  explicit Sweep(bool thread = true) {
    source = temp.file("in");
    destination = temp.file("out");
    fs::create_directory(source);
    fs::create_directory(destination);
    WriteWholeFile(source + "/a.mbx", MailboxA(source));
    WriteWholeFile(source + "/b.mbx", MailboxB());
    WriteWholeFile(source + "/att1.doc", std::string(3000, 'd'));
    WriteWholeFile(source + "/att2.gif", "GIF89a");
    inputs.sourceDirectory = source;
    inputs.destinationDirectory = destination;
    inputs.selectedMailboxes = {"a.mbx", "b.mbx"};
    inputs.copyAttachments = true;
    options.setOn(Option::htmlOutput, true);
    options.setOn(Option::enrichedToHtml, true);
    options.setOn(Option::threadReplies, thread);
    options.setOn(Option::copyTransmittedAttachments, true);
    options.setOn(Option::setFileDates, true);
    options.setOn(Option::readOnlyFiles, true);
    options.set(Option::statusDetail, "Everything");
  }

  RunResult run() { return RunExtraction(inputs, options, observer, platform); }

  TempDir temp;
  std::string source, destination;
  RunInputs inputs;
  OptionSet options;
  RecordingObserver observer;
  SweepPlatform platform;
};

// ----------------------------------------------------------- outcomes

struct FileState {
  std::string content;
  bool readOnly = false;
  std::int64_t lastWritten = 0;  // a message date; 0 for a time of the run itself
  bool operator==(const FileState&) const = default;
};
using Tree = std::map<std::string, FileState>;

// `text` with the temporary directory written as {TMP}, so that texts of
// different runs compare.
std::string WithTmp(std::string text, const std::string& tmp) {
  for (std::size_t at = text.find(tmp); at != std::string::npos; at = text.find(tmp, at))
    text.replace(at, tmp.size(), "{TMP}");
  return text;
}

Lines WithTmp(const Lines& lines, const std::string& tmp) {
  Lines out;
  for (const std::string& line : lines) out.push_back(WithTmp(line, tmp));
  return out;
}

// Every entry under `root`, by path relative to it.
Tree Snapshot(const std::string& root, const std::string& tmp) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    FileState state;
    if (S_ISREG(st.st_mode)) state.content = WithTmp(ReadWholeFile(entry.path()), tmp);
    state.readOnly = (st.st_mode & 0222) == 0;
    constexpr std::int64_t kYear2000 = 946684800;
    state.lastWritten = st.st_mtim.tv_sec < kYear2000 ? st.st_mtim.tv_sec : 0;
    tree[fs::relative(entry.path(), root).string()] = state;
  }
  return tree;
}

struct Reference {
  Tree threaded;    // the fault-free run
  Tree unthreaded;  // the same without reply links: a mailbox left early is not threaded
  Tree outside;     // everything but the destination
  Lines status;
  std::array<int, static_cast<std::size_t>(Op::Count_)> calls{};
  std::vector<int> appendWrites, appendCloses;
};

const Reference& TheReference() {
  static const Reference reference = [] {
    Reference r;
    Sweep run;
    EXPECT_EQ(run.run(), RunResult::Completed);
    r.threaded = Snapshot(run.destination, run.temp.path());
    r.outside = Snapshot(run.source, run.temp.path());
    r.status = WithTmp(run.observer.status, run.temp.path());
    for (int op = 0; op < static_cast<int>(Op::Count_); ++op)
      r.calls[static_cast<std::size_t>(op)] = run.platform.calls(static_cast<Op>(op));
    r.appendWrites = run.platform.appendWrites;
    r.appendCloses = run.platform.appendCloses;
    Sweep plain(false);
    EXPECT_EQ(plain.run(), RunResult::Completed);
    r.unthreaded = Snapshot(plain.destination, plain.temp.path());
    return r;
  }();
  return reference;
}

// The reply links appended after a file's "</HTML>" line and its empty line.
std::pair<std::string, std::string> SplitAppended(const std::string& content) {
  constexpr std::string_view kEnd = "</HTML>\r\n\r\n";
  const std::size_t end = content.find(kEnd);
  if (end == std::string::npos) return {content, ""};
  return {content.substr(0, end + kEnd.size()), content.substr(end + kEnd.size())};
}

bool IsSubsequenceOfLines(const std::string& part, const std::string& whole) {
  std::size_t at = 0;
  for (std::size_t start = 0; start < part.size();) {
    const std::size_t end = part.find("\r\n", start) + 2;
    at = whole.find(part.substr(start, end - start), at);
    if (at == std::string::npos) return false;
    at += end - start;
    start = end;
  }
  return true;
}

// A file is whole when it is what a fault-free run leaves, with or without
// its reply links; after a failed append, with some of them left out.
bool IsWhole(const std::string& name, const std::string& content, bool appendFailed) {
  const Reference& ref = TheReference();
  for (const Tree* tree : {&ref.threaded, &ref.unthreaded}) {
    auto it = tree->find(name);
    if (it == tree->end()) continue;
    if (it->second.content == content) return true;
    if (appendFailed) {
      auto [message, links] = SplitAppended(content);
      auto [refMessage, refLinks] = SplitAppended(it->second.content);
      if (message == refMessage && IsSubsequenceOfLines(links, refLinks)) return true;
    }
  }
  return false;
}

// ------------------------------------------------------------ the cases

struct ErrnoKind {
  const char* name;
  int value;
  int code;          // 0: not one of the ten kinds
  const char* text;  // the kind's text in the write failure box
};

constexpr ErrnoKind kErrnos[] = {
    {"ENOSPC", ENOSPC, 61, "Disk full."},
    {"EACCES", EACCES, 70, "Permission denied (disk may be write-protected)."},
    {"ENOENT", ENOENT, 76, "Specified destination path not found."},
    {"EMFILE", EMFILE, 67, "Too many files in destination directory."},
    {"EEXIST", EEXIST, 58, "Duplicate file exists."},
    {"ENAMETOOLONG", ENAMETOOLONG, 52, "Bad file name or number."},
    {"EBUSY", EBUSY, 55, "File already open."},
    {"ENXIO", ENXIO, 68, "Destination device unavailable."},
    {"EIO", EIO, 71, "Destination disk not ready."},
    {"EISDIR", EISDIR, 75,
     "Path/file access error (read-only file may exist in destination directory)."},
    {"EXDEV (unknown)", EXDEV, 0, ""},
};

enum class Mode { Write, Read, Ignored };

struct OpCase {
  const char* name;
  Op op;
  Mode mode;
};

// One failing call: which, how often, and the answers to the boxes.
struct Fault {
  int nth;
  bool fromThenOn;
  const ErrnoKind* kind;
  std::deque<bool> answers;

  std::string describe() const {
    std::string text = "call " + std::to_string(nth) + (fromThenOn ? " on" : " once") + ", " +
                       kind->name + ", answers";
    for (bool a : answers) text += a ? " OK" : " Cancel";
    return text;
  }
};

std::string WriteBoxText(const ErrnoKind& kind) {
  const std::string first = ": Error writing file(s) to their destination.";
  if (kind.code == 0) return first;  // preceded by a code of its own, checked apart
  return SignColumn(kind.code) + first + "\r\n\r\n" + kind.text +
         "\r\n\r\nCorrect the problem and click OK to continue, or Cancel to quit";
}

bool IsOneOfTheTenCodes(int code) {
  return std::any_of(std::begin(kErrnos), std::end(kErrnos),
                     [code](const ErrnoKind& k) { return k.code != 0 && k.code == code; });
}

void ExpectWriteBox(const std::string& box, const ErrnoKind& kind) {
  if (kind.code != 0) {
    EXPECT_EQ(box, "retry: " + WriteBoxText(kind));
    return;
  }
  // Another failure: its own code and the first line alone.
  ASSERT_TRUE(box.starts_with("retry: ") && box.ends_with(WriteBoxText(kind))) << box;
  const std::string code = box.substr(7, box.size() - 7 - WriteBoxText(kind).size());
  ASSERT_TRUE(code.size() > 1 && code[0] == ' ') << box;
  EXPECT_FALSE(IsOneOfTheTenCodes(std::stoi(code))) << box;
}

// Checks that hold however a run ends.
void ExpectNothingLostOrOutside(Sweep& run, bool appendFailed) {
  const Reference& ref = TheReference();
  const std::string& tmp = run.temp.path();
  EXPECT_EQ(Snapshot(run.source, tmp), ref.outside) << "the source directory changed";
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp)) ++entries;
  EXPECT_EQ(entries, 2u) << "an entry beside the source and the destination";
  for (const auto& [name, state] : Snapshot(run.destination, tmp))
    EXPECT_TRUE(IsWhole(name, state.content, appendFailed)) << "not whole: " << name;
  EXPECT_EQ(run.observer.status.back(), kFinished);
  EXPECT_EQ(run.observer.argsOf("clearMailboxSelection").size(), 1u);
  // Every message file saved before the last one is there; the last one only
  // when its own writing had succeeded (a failed attachment copy).
  Lines saved;
  for (const std::string& line : run.observer.status)
    if (line.starts_with("Saving '")) saved.push_back(line.substr(8, line.size() - 9));
  for (std::size_t i = 0; i + 1 < saved.size(); ++i)
    EXPECT_TRUE(fs::exists(saved[i])) << "a counted file is missing: " << saved[i];
}

void CheckWriteFailure(Sweep& run, RunResult result, const Fault& fault, Op op) {
  const Reference& ref = TheReference();
  const std::size_t failures = fault.fromThenOn ? fault.answers.size() : 1;
  ASSERT_EQ(run.observer.boxes.size(), failures);
  for (const std::string& box : run.observer.boxes) ExpectWriteBox(box, *fault.kind);
  EXPECT_EQ(std::count(run.observer.status.begin(), run.observer.status.end(), kOutputError),
            static_cast<long>(failures));
  if (!fault.fromThenOn && fault.answers.front()) {
    // OK after a single failure: the same tree as the fault-free run.
    EXPECT_EQ(result, RunResult::Completed);
    EXPECT_EQ(Snapshot(run.destination, run.temp.path()), ref.threaded);
    Lines status = WithTmp(run.observer.status, run.temp.path());
    std::erase(status, kOutputError);
    EXPECT_EQ(status, ref.status);
    return;
  }
  EXPECT_EQ(result, RunResult::EndedEarly);
  const Lines& status = run.observer.status;
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status[status.size() - 2], kOutputError);
  // Cancel: the message file being written is gone; after a failed attachment
  // copy the message file itself is whole and stays.
  std::string lastSaved;
  for (const std::string& line : status)
    if (line.starts_with("Saving '")) lastSaved = line.substr(8, line.size() - 9);
  EXPECT_EQ(fs::exists(lastSaved), op == Op::Copy) << lastSaved;
}

void CheckReadFailure(Sweep& run, RunResult result, const Fault& fault) {
  const ErrnoKind& kind = *fault.kind;
  EXPECT_EQ(result, RunResult::EndedEarly);
  ASSERT_EQ(run.observer.boxes.size(), 1u);
  const std::string& box = run.observer.boxes.front();
  if (kind.code != 0) {
    EXPECT_EQ(box, "failure: " + SignColumn(kind.code) + ": Error reading mailbox file.");
  } else {
    EXPECT_TRUE(box.starts_with("failure:  ") && box.ends_with(": Error reading mailbox file."))
        << box;
  }
  const Lines& status = run.observer.status;
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status[status.size() - 2], kReadError);
}

void CheckIgnored(Sweep& run, RunResult result, const Fault& fault, Op op) {
  const Reference& ref = TheReference();
  EXPECT_EQ(result, RunResult::Completed);
  // A message file is dated through its open descriptor, so this mode
  // shows no box at all.
  EXPECT_TRUE(run.observer.boxes.empty()) << OpName(op);
  EXPECT_EQ(WithTmp(run.observer.status, run.temp.path()), ref.status);
  const Tree tree = Snapshot(run.destination, run.temp.path());
  ASSERT_EQ(tree.size(), ref.threaded.size());
  int differing = 0;
  for (const auto& [name, state] : tree) {
    auto it = ref.threaded.find(name);
    ASSERT_NE(it, ref.threaded.end()) << name;
    differing += state == it->second ? 0 : 1;
  }
  // One failed step touches one file (a failed append also the stamp it restores).
  if (!fault.fromThenOn) {
    EXPECT_LE(differing, 1);
  }
}

bool Fails(const Fault& fault, int call) {
  return call == fault.nth || (fault.fromThenOn && call > fault.nth);
}

// Which calls of a kind run in the ignore mode although the kind as a whole
// runs in another.
std::vector<int> IgnoredCalls(Op op) {
  const Reference& ref = TheReference();
  // The size question reads each mailbox's length first; a failure there
  // only makes the total smaller.
  if (op == Op::FileLength) return {1, 2};
  if (op == Op::Write) return ref.appendWrites;
  if (op == Op::Close) return ref.appendCloses;
  return {};
}

// The mode of the first failing call that is not ignored decides.
Mode ModeOf(const OpCase& c, const Fault& fault) {
  const std::vector<int> ignored = IgnoredCalls(c.op);
  const int calls = TheReference().calls[static_cast<std::size_t>(c.op)];
  for (int call = 1; call <= calls; ++call)
    if (Fails(fault, call) && std::find(ignored.begin(), ignored.end(), call) == ignored.end())
      return c.mode;
  return Mode::Ignored;
}

bool AppendFails(const OpCase& c, const Fault& fault) {
  if (c.op == Op::Append) return true;
  if (c.op != Op::Write && c.op != Op::Close) return false;
  const std::vector<int> appends = IgnoredCalls(c.op);
  return std::any_of(appends.begin(), appends.end(), [&](int call) { return Fails(fault, call); });
}

// Returns the mode the fault's outcome was checked against.
Mode RunOne(const OpCase& c, const Fault& fault) {
  SCOPED_TRACE(fault.describe());
  Sweep run;
  run.platform.failOn(c.op, fault.kind->value, fault.nth, fault.fromThenOn ? -1 : 1);
  run.observer.answers = fault.answers;
  const RunResult result = run.run();
  const Mode mode = ModeOf(c, fault);
  switch (mode) {
    case Mode::Write:
      CheckWriteFailure(run, result, fault, c.op);
      break;
    case Mode::Read:
      CheckReadFailure(run, result, fault);
      break;
    case Mode::Ignored:
      CheckIgnored(run, result, fault, c.op);
      break;
  }
  ExpectNothingLostOrOutside(run, AppendFails(c, fault));
  return mode;
}

std::vector<Fault> FaultsFor(const OpCase& c) {
  const int calls = TheReference().calls[static_cast<std::size_t>(c.op)];
  std::vector<Fault> faults;
  const std::size_t kinds = std::size(kErrnos);
  for (int nth = 1; nth <= calls; ++nth) {
    const ErrnoKind* kind = &kErrnos[static_cast<std::size_t>(nth - 1) % kinds];
    faults.push_back({nth, false, kind, {true}});
    faults.push_back({nth, false, kind, {false}});
    faults.push_back({nth, true, kind, {true, false}});
  }
  for (const ErrnoKind& kind : kErrnos) {
    faults.push_back({1, false, &kind, {true}});
    faults.push_back({1, true, &kind, {true, false}});
  }
  return faults;
}

class FaultSweep : public testing::TestWithParam<OpCase> {};

TEST_P(FaultSweep, EveryCallFailingFollowsTheFailureModes) {
  const OpCase& c = GetParam();
  ASSERT_GT(TheReference().calls[static_cast<std::size_t>(c.op)], 0)
      << "the fault-free run makes no such call";
  std::map<Mode, int> outcomes;
  for (const Fault& fault : FaultsFor(c)) {
    ++outcomes[RunOne(c, fault)];
    if (HasFatalFailure()) return;
  }
  // The figures for the record of what was injected.
  std::printf("%s: %d runs: %d write failures, %d read failures, %d ignored\n", c.name,
              outcomes[Mode::Write] + outcomes[Mode::Read] + outcomes[Mode::Ignored],
              outcomes[Mode::Write], outcomes[Mode::Read], outcomes[Mode::Ignored]);
}

INSTANTIATE_TEST_SUITE_P(Run, FaultSweep,
                         testing::Values(OpCase{"Create", Op::Create, Mode::Write},
                                         OpCase{"Write", Op::Write, Mode::Write},
                                         OpCase{"Close", Op::Close, Mode::Write},
                                         OpCase{"Copy", Op::Copy, Mode::Write},
                                         OpCase{"OpenRead", Op::OpenRead, Mode::Read},
                                         OpCase{"Read", Op::Read, Mode::Read},
                                         OpCase{"FileLength", Op::FileLength, Mode::Read},
                                         OpCase{"SetTimes", Op::SetTimes, Mode::Ignored},
                                         OpCase{"SetReadOnly", Op::SetReadOnly, Mode::Ignored},
                                         OpCase{"GetTimes", Op::GetTimes, Mode::Ignored},
                                         OpCase{"Append", Op::Append, Mode::Ignored}),
                         [](const auto& p) { return std::string(p.param.name); });

// The sweep reaches every kind of call a run makes; the three it does not
// fail are never made by a fault-free run (a removal follows only a failure,
// and a message file is dated through its open descriptor, not checked by
// its path).
TEST(FaultSweepCoverage, ReachesEveryOperationOfARun) {
  const Reference& ref = TheReference();
  for (Op op : {Op::Remove, Op::MakeDir, Op::CheckWrite})
    EXPECT_EQ(ref.calls[static_cast<std::size_t>(op)], 0) << OpName(op);
  int total = 0;
  for (int calls : ref.calls) total += calls;
  // A run of the two mailboxes makes some fifty calls (one descriptor per
  // message file, one append per answered file); far fewer would mean the
  // sweep no longer exercises a whole run.
  EXPECT_GT(total, 45);
}

}  // namespace
}  // namespace parlune::test
