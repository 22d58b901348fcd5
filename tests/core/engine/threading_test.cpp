// Tests of reply threading: which files a reply is linked from, the exact
// lines appended, their numbering, the file times and attributes afterwards,
// failures passed over, and the order of the links over a large mailbox.
#include "core/engine/threading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/fault_platform.h"
#include "support/recording_observer.h"
#include "support/temp_dir.h"

namespace parlune {
namespace {

using test::FaultPlatform;
using test::RecordingObserver;
using test::TempDir;
using Op = FaultPlatform::Op;
using Lines = std::vector<std::string>;

// What the writer leaves in an HTML message file; links go after it.
const std::string kBody = "<HTML>\r\n<BODY>\r\n<p>Hello</p>\r\n</BODY>\r\n</HTML>\r\n";

// The encoded names of the reply files these tests link, worked out by
// hand; every other name holds nothing to encode.
const std::map<std::string, std::string> kEncodedNames = {
    {"RE Lunch.htm", "RE%20Lunch.htm"},        {"Re Dinner.htm", "Re%20Dinner.htm"},
    {"Re Lunch.htm", "Re%20Lunch.htm"},        {"Re Lunch1.htm", "Re%20Lunch1.htm"},
    {"Re Lunch2.htm", "Re%20Lunch2.htm"},      {"Re Lunch3.htm", "Re%20Lunch3.htm"},
    {"Re Re Lunch.htm", "Re%20Re%20Lunch.htm"}};

// The href of a file in the temporary directory, whose path holds only bytes
// that stand for themselves in a link (checked by the fixture).
std::string Href(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  const auto encoded = kEncodedNames.find(name);
  return "file://" + path.substr(0, slash + 1) +
         (encoded == kEncodedNames.end() ? name : encoded->second);
}

bool StandsForItselfInALink(const std::string& path) {
  return std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/-._~").find(c) != std::string_view::npos;
  });
}

// The link line as it must read for the reply count `n` below 10.
std::string Link(int n, const std::string& replyPath) {
  return "Reply  " + std::to_string(n) + " to this message can be found in: <a href=\"" +
         Href(replyPath) + "\" > " + replyPath + "</a><br>\r\n";
}

// A platform that also records every write to a file opened for appending,
// with the path it went to.
class AppendRecordingPlatform : public FaultPlatform {
 public:
  std::vector<std::pair<std::string, std::string>> appends;

  std::unique_ptr<OutputFile> openForAppending(const std::string& path, int& error) override {
    auto inner = FaultPlatform::openForAppending(path, error);
    if (!inner) return nullptr;
    return std::make_unique<RecordedFile>(std::move(inner), path, appends);
  }

 private:
  class RecordedFile : public OutputFile {
   public:
    RecordedFile(std::unique_ptr<OutputFile> inner, std::string path,
                 std::vector<std::pair<std::string, std::string>>& log)
        : inner_(std::move(inner)), path_(std::move(path)), log_(log) {}
    int write(std::string_view bytes) override {
      log_.emplace_back(path_, std::string(bytes));
      return inner_->write(bytes);
    }
    int close() override { return inner_->close(); }
    int getTimes(FileTimes& times) override { return inner_->getTimes(times); }
    int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) override {
      return inner_->setTimes(lastAccess, lastWritten);
    }
    int setReadOnly(bool readOnly) override { return inner_->setReadOnly(readOnly); }

   private:
    std::unique_ptr<OutputFile> inner_;
    std::string path_;
    std::vector<std::pair<std::string, std::string>>& log_;
  };
};

using test::CaseName;
using test::PrintTo;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

class ThreadingTest : public ::testing::Test {
 protected:
  // Replies are linked in HTML files only.
  ThreadingTest() {
    options.setOn(Option::readOnlyFiles, false);
    options.setOn(Option::htmlOutput, true);
    EXPECT_TRUE(StandsForItselfInALink(temp.path())) << temp.path();
  }

  // Writes a message file named `name` and lists it with `subjectLine`.
  std::size_t add(const std::string& name, const std::string& subjectLine) {
    return list(temp.write(name, kBody), subjectLine);
  }
  // Lists a file without creating it.
  std::size_t list(const std::string& path, const std::string& subjectLine) {
    ctx.box.writtenFiles.push_back({path, subjectLine, 0});
    ++ctx.box.messagesWritten;
    return ctx.box.writtenFiles.size() - 1;
  }

  const std::string& path(std::size_t pos) const { return ctx.box.writtenFiles[pos].path; }
  int count(std::size_t pos) const { return ctx.box.writtenFiles[pos].replyCount; }

  // What was appended to the file after the writer's content.
  std::string appended(std::size_t pos) const {
    std::string content = test::ReadWholeFile(path(pos));
    EXPECT_EQ(content.substr(0, kBody.size()), kBody) << path(pos);
    return content.size() < kBody.size() ? content : content.substr(kBody.size());
  }

  void startNewMailbox() { ctx.box = MailboxValues{}; }

  TempDir temp;
  RunInputs inputs;
  OptionSet options;
  RecordingObserver observer;
  AppendRecordingPlatform platform;
  RunContext ctx{inputs, options, observer, platform};
};

TEST_F(ThreadingTest, RepliesToOneFileAreNumberedInWritingOrderAfterOneSeparator) {
  auto lunch = add("Lunch.htm", "Subject: Lunch");
  auto first = add("Re Lunch.htm", "Subject: Re: Lunch");
  auto other = add("Dinner.htm", "Subject: Dinner");
  auto second = add("RE Lunch.htm", "Subject: RE: Lunch");
  auto third = add("Re Lunch1.htm", "Subject: Re: Lunch");

  ThreadReplies(ctx);

  EXPECT_EQ(appended(lunch), "<hr>\r\nReply  1 to this message can be found in: <a href=\"" +
                                 Href(path(first)) + "\" > " + path(first) + "</a><br>\r\n" +
                                 Link(2, path(second)) + Link(3, path(third)));
  EXPECT_EQ(count(lunch), 3);
  for (auto untouched : {first, other, second, third}) {
    EXPECT_EQ(appended(untouched), "") << path(untouched);
    EXPECT_EQ(count(untouched), 0) << path(untouched);
  }
  // The answered file is opened once and gets all its lines in one write.
  ASSERT_EQ(platform.appends.size(), 1u);
  EXPECT_EQ(platform.appends[0].second,
            "<hr>\r\n" + Link(1, path(first)) + Link(2, path(second)) + Link(3, path(third)));
  EXPECT_EQ(platform.calls(Op::Append), 1);
  EXPECT_EQ(platform.calls(Op::GetTimes), 1);
  EXPECT_EQ(platform.calls(Op::SetTimes), 1);
  EXPECT_EQ(observer.calls, (Lines{"setProgressNote(Threading: Re:)", "refreshProgress()",
                                   "setProgressNote(Threading: RE:)", "refreshProgress()",
                                   "setProgressNote(Threading: Re:)", "refreshProgress()"}));
}

TEST_F(ThreadingTest, EveryFileWithTheAnsweredSubjectIsLinked) {
  auto a = add("Lunch.htm", "Subject: Lunch");
  auto b = add("Lunch1.htm", "Subject: Lunch");
  auto reply = add("Re Lunch.htm", "Subject: Re: Lunch");

  ThreadReplies(ctx);

  EXPECT_EQ(appended(a), "<hr>\r\n" + Link(1, path(reply)));
  EXPECT_EQ(appended(b), "<hr>\r\n" + Link(1, path(reply)));
  EXPECT_EQ(appended(reply), "");
}

TEST_F(ThreadingTest, RepliesToRepliesChainWhateverTheWritingOrder) {
  auto second = add("Re Re Lunch.htm", "Subject: Re: Re: Lunch");
  auto first = add("Re Lunch.htm", "Subject: Re: Lunch");
  auto lunch = add("Lunch.htm", "Subject: Lunch");

  ThreadReplies(ctx);

  EXPECT_EQ(appended(first), "<hr>\r\n" + Link(1, path(second)));
  EXPECT_EQ(appended(lunch), "<hr>\r\n" + Link(1, path(first)));
  EXPECT_EQ(appended(second), "");
}

// ---------------------------------------------------- which lines are replies

struct SubjectCase {
  const char* name;
  const char* replyLine;
  const char* note;        // the progress note; "" when the line is no reply
  const char* linkedLine;  // a subject line the reply links to; "" for none
  const char* nearLine;    // a close subject line that must not be linked
};

class SubjectLineTest : public ThreadingTest, public ::testing::WithParamInterface<SubjectCase> {};

TEST_P(SubjectLineTest, LinksOnlyTheAnsweredLine) {
  const SubjectCase& c = GetParam();
  auto reply = add("reply.htm", c.replyLine);
  auto near = add("near.htm", c.nearLine);
  std::size_t linked = 0;
  if (*c.linkedLine != '\0') linked = add("linked.htm", c.linkedLine);

  ThreadReplies(ctx);

  if (*c.linkedLine != '\0') {
    EXPECT_EQ(appended(linked), "<hr>\r\n" + Link(1, path(reply)));
    EXPECT_EQ(count(linked), 1);
  }
  EXPECT_EQ(appended(near), "");
  EXPECT_EQ(count(near), 0);
  EXPECT_EQ(appended(reply), "");  // never linked to itself
  EXPECT_EQ(count(reply), 0);
  Lines notes = *c.note == '\0' ? Lines{} : Lines{c.note};
  EXPECT_EQ(observer.argsOf("setProgressNote"), notes);
}

const SubjectCase kSubjectCases[] = {
    {"ReLinksTheBareSubject", "Subject: Re: Lunch", "Threading: Re:", "Subject: Lunch",
     "Subject: lunch"},
    {"UpperCaseRe", "Subject: RE: Lunch", "Threading: RE:", "Subject: Lunch", "Subject: Lunch "},
    {"LowerCaseReIsNoReply", "Subject: re: Lunch", "", "", "Subject: Lunch"},
    {"MixedCaseReIsNoReply", "Subject: rE: Lunch", "", "", "Subject: Lunch"},
    // The cut falls at a fixed place, whatever blanks stand before the prefix.
    {"OneExtraBlankKeepsALeadingBlank", "Subject:  Re: Lunch", "Threading: Re:", "Subject:  Lunch",
     "Subject: Lunch"},
    {"TwoExtraBlanksKeepTheColon", "Subject:   Re: Lunch", "Threading: Re:", "Subject: : Lunch",
     "Subject:  Lunch"},
    {"NoBlankAfterPrefixCutsTheSubject", "Subject: Re:Lunch", "Threading: Re:", "Subject: unch",
     "Subject: Lunch"},
    {"BareReLooksForAnEmptySubject", "Subject: Re:", "Threading: Re:", "Subject: ", "No Subject"},
    {"ReInsideTheSubjectIsNoReply", "Subject: About Re: Lunch", "", "", "Subject: Lunch"},
    {"NoSubjectIsNoReply", "No Subject", "", "", "Subject: "},
};

INSTANTIATE_TEST_SUITE_P(Threading, SubjectLineTest, ::testing::ValuesIn(kSubjectCases),
                         CaseName<SubjectCase>);

// ------------------------------------------------------ attributes and times

struct AttributeCase {
  const char* name;
  bool readonlyOption;
  bool startsReadOnly;
};

class AttributeTest : public ThreadingTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeTest, LinkedFileEndsAsTheOptionSays) {
  auto lunch = add("Lunch.htm", "Subject: Lunch");
  auto reply = add("Re Lunch.htm", "Subject: Re: Lunch");
  if (GetParam().startsReadOnly) {
    ASSERT_EQ(::chmod(path(lunch).c_str(), 0444), 0);
  }
  options.setOn(Option::readOnlyFiles, GetParam().readonlyOption);

  ThreadReplies(ctx);

  EXPECT_EQ(appended(lunch), "<hr>\r\n" + Link(1, path(reply)));
  if (GetParam().readonlyOption) {
    EXPECT_EQ(ModeOf(path(lunch)) & 0222, 0u);
  } else {
    EXPECT_NE(ModeOf(path(lunch)) & S_IWUSR, 0u);
  }
  // Only linked files are touched.
  EXPECT_NE(ModeOf(path(reply)) & S_IWUSR, 0u);
}

const AttributeCase kAttributeCases[] = {
    {"ReadOnlyOnLeavesLinkedFileReadOnly", true, true},
    {"ReadOnlyOnMakesAWritableFileReadOnly", true, false},
    {"ReadOnlyOffLeavesFileWritable", false, false},
    {"ReadOnlyOffLeavesAReadOnlyFileWritable", false, true},
};

INSTANTIATE_TEST_SUITE_P(Threading, AttributeTest, ::testing::ValuesIn(kAttributeCases),
                         CaseName<AttributeCase>);

TEST_F(ThreadingTest, StampedFileKeepsItsDateAfterTheAppend) {
  options.setOn(Option::readOnlyFiles, true);
  auto lunch = add("Lunch.htm", "Subject: Lunch");
  auto reply = add("Re Lunch.htm", "Subject: Re: Lunch");
  // 1996-03-05 10:20:30 UTC, with a fraction of a second to show nothing is rounded.
  const timespec stamp[2] = {{826021230, 123456789}, {826021230, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path(lunch).c_str(), stamp, 0), 0);

  ThreadReplies(ctx);

  // The times first: reading the file may move its last-access time.
  struct stat st {};
  ASSERT_EQ(::stat(path(lunch).c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 826021230);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(st.st_atim.tv_sec, 826021230);
  EXPECT_EQ(st.st_atim.tv_nsec, 123456789);
  EXPECT_EQ(appended(lunch), "<hr>\r\n" + Link(1, path(reply)));
}

// ------------------------------------------------------------------ failures

TEST_F(ThreadingTest, MissingFileIsPassedOverButCounted) {
  auto missing = list(temp.file("gone.htm"), "Subject: Lunch");
  auto lunch = add("Lunch.htm", "Subject: Lunch");
  auto first = add("Re Lunch.htm", "Subject: Re: Lunch");
  auto second = add("Re Lunch1.htm", "Subject: Re: Lunch");

  ThreadReplies(ctx);

  EXPECT_EQ(count(missing), 2);
  EXPECT_FALSE(platform.isRegularFile(path(missing)));
  EXPECT_EQ(appended(lunch), "<hr>\r\n" + Link(1, path(first)) + Link(2, path(second)));
  EXPECT_EQ(count(lunch), 2);
  EXPECT_TRUE(observer.boxes.empty());
}

struct FaultCase {
  const char* name;
  Op op;
  bool linksAppended;
};

class FaultTest : public ThreadingTest, public ::testing::WithParamInterface<FaultCase> {};

// A step for the first answered file fails: that file's links are appended
// or lost together, its count is raised all the same, it ends read-only, and
// the next answered file still gets its link.
TEST_P(FaultTest, FailingStepIsLeftOutAndThePassGoesOn) {
  options.setOn(Option::readOnlyFiles, true);
  auto lunch = add("Lunch.htm", "Subject: Lunch");
  auto dinner = add("Dinner.htm", "Subject: Dinner");
  auto first = add("Re Lunch.htm", "Subject: Re: Lunch");
  auto second = add("Re Lunch1.htm", "Subject: Re: Lunch");
  auto toDinner = add("Re Dinner.htm", "Subject: Re: Dinner");
  platform.failOn(GetParam().op, EACCES);

  ThreadReplies(ctx);

  std::string lunchLinks = "<hr>\r\n" + Link(1, path(first)) + Link(2, path(second));
  EXPECT_EQ(appended(lunch), GetParam().linksAppended ? lunchLinks : "");
  EXPECT_EQ(count(lunch), 2);
  EXPECT_EQ(ModeOf(path(lunch)) & 0222, 0u);
  EXPECT_EQ(appended(dinner), "<hr>\r\n" + Link(1, path(toDinner)));
  EXPECT_EQ(ModeOf(path(dinner)) & 0222, 0u);
  EXPECT_TRUE(observer.boxes.empty());
}

const FaultCase kFaultCases[] = {
    {"OpenForAppending", Op::Append, false},
    {"Write", Op::Write, false},
    {"Close", Op::Close, true},
    {"MakingNormal", Op::SetReadOnly, true},
    {"ReadingTimes", Op::GetTimes, true},
    {"SettingTimes", Op::SetTimes, true},
};

INSTANTIATE_TEST_SUITE_P(Threading, FaultTest, ::testing::ValuesIn(kFaultCases),
                         CaseName<FaultCase>);

// The link line beside an index page: the reply's name, relative.
std::string RelativeLink(int n, const std::string& replyPath) {
  const std::string name = replyPath.substr(replyPath.rfind('/') + 1);
  const std::string href = Href(replyPath).substr(Href(replyPath).rfind('/') + 1);
  return "Reply  " + std::to_string(n) + " to this message can be found in: <a href=\"" + href +
         "\" > " + name + "</a><br>\r\n";
}

struct RewriteFaultCase {
  const char* name;
  Op op;
  bool replaced;  // the step fails after the new file took the old one's place
};

class RewriteFaultTest : public ThreadingTest,
                         public ::testing::WithParamInterface<RewriteFaultCase> {};

// Beside an index page the links go in by rewriting the file whole. A step
// of rewriting the first answered file fails: that file stands as it
// was (bytes, mode and times; never a half-written file) or, when only the
// report of closing failed, whole with its links; its count is raised all
// the same, and the next answered file still gets its link.
TEST_P(RewriteFaultTest, FailingStepLeavesTheOldFileAndThePassGoesOn) {
  options.setOn(Option::readOnlyFiles, true);
  options.setOn(Option::indexPages, true);
  auto lunch = add("Lunch.htm", "Subject: Lunch");
  auto dinner = add("Dinner.htm", "Subject: Dinner");
  auto first = add("Re Lunch.htm", "Subject: Re: Lunch");
  auto second = add("Re Lunch1.htm", "Subject: Re: Lunch");
  auto toDinner = add("Re Dinner.htm", "Subject: Re: Dinner");
  const timespec stamp[2] = {{826021230, 5}, {826021230, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path(lunch).c_str(), stamp, 0), 0);
  const mode_t modeBefore = ModeOf(path(lunch));
  platform.failOn(GetParam().op, EACCES);

  ThreadReplies(ctx);

  struct stat st {};
  ASSERT_EQ(::stat(path(lunch).c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 826021230);
  EXPECT_EQ(st.st_mtim.tv_nsec, 5);
  if (GetParam().replaced) {
    EXPECT_EQ(appended(lunch),
              "<hr>\r\n" + RelativeLink(1, path(first)) + RelativeLink(2, path(second)));
    EXPECT_EQ(st.st_mode & 0222, 0u);
  } else {
    EXPECT_EQ(st.st_mode, modeBefore);
    EXPECT_EQ(test::ReadWholeFile(path(lunch)), kBody);
  }
  EXPECT_EQ(count(lunch), 2);
  EXPECT_EQ(appended(dinner), "<hr>\r\n" + RelativeLink(1, path(toDinner)));
  EXPECT_EQ(ModeOf(path(dinner)) & 0222, 0u);
  // No temporary file is left beside them.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path()))
    ++entries;
  EXPECT_EQ(entries, 5u);
  EXPECT_EQ(platform.calls(Op::Append), 0);  // nothing is appended in place
  EXPECT_TRUE(observer.boxes.empty());
}

const RewriteFaultCase kRewriteFaultCases[] = {
    {"Opening", Op::OpenRead, false},       {"Reading", Op::Read, false},
    {"Creating", Op::Create, false},        {"Writing", Op::Write, false},
    {"SettingTimes", Op::SetTimes, false},  {"MakingReadOnly", Op::SetReadOnly, false},
    {"ReportingTheClose", Op::Close, true},
};

INSTANTIATE_TEST_SUITE_P(Threading, RewriteFaultTest, ::testing::ValuesIn(kRewriteFaultCases),
                         CaseName<RewriteFaultCase>);

TEST_F(ThreadingTest, TimesThatCannotBeReadAreNotWrittenBack) {
  add("Lunch.htm", "Subject: Lunch");
  add("Re Lunch.htm", "Subject: Re: Lunch");
  platform.failOn(Op::GetTimes, EIO, 1, -1);

  ThreadReplies(ctx);

  EXPECT_EQ(platform.calls(Op::Append), 1);
  EXPECT_EQ(platform.calls(Op::SetTimes), 0);
}

// ------------------------------------------------------------------ mailboxes

TEST_F(ThreadingTest, EachMailboxCountsFromOneAndLinksOnlyItsOwnFiles) {
  auto lunch = add("Lunch.htm", "Subject: Lunch");
  auto reply = add("Re Lunch.htm", "Subject: Re: Lunch");
  ThreadReplies(ctx);
  std::string afterFirst = "<hr>\r\n" + Link(1, path(reply));
  ASSERT_EQ(appended(lunch), afterFirst);
  std::string lunchPath = path(lunch);

  // A second mailbox with only a reply: the first mailbox's file is not linked.
  startNewMailbox();
  add("Re Lunch2.htm", "Subject: Re: Lunch");
  ThreadReplies(ctx);
  EXPECT_EQ(test::ReadWholeFile(lunchPath), kBody + afterFirst);

  // A mailbox listing the same file again starts its count afresh.
  startNewMailbox();
  auto again = list(lunchPath, "Subject: Lunch");
  auto later = add("Re Lunch3.htm", "Subject: Re: Lunch");
  ThreadReplies(ctx);
  EXPECT_EQ(count(again), 1);
  EXPECT_EQ(appended(again), afterFirst + "<hr>\r\n" + Link(1, path(later)));
}

TEST_F(ThreadingTest, EntriesBeyondTheWrittenCountAreLeftAlone) {
  auto lunch = add("Lunch.htm", "Subject: Lunch");
  add("Re Lunch.htm", "Subject: Re: Lunch");
  ctx.box.messagesWritten = 1;

  ThreadReplies(ctx);

  EXPECT_EQ(appended(lunch), "");
  EXPECT_TRUE(observer.calls.empty());
}

// ------------------------------------------------------------- large mailbox

// Subjects for entry k: even entries are originals, odd ones replies, a third
// of them to other replies, a third with "RE:", spread over a few topics so
// that every reply answers several files written before and after it.
std::string LargeMailboxSubject(int k) {
  std::string topic = "Topic " + std::to_string((k * 7919) % 41);
  if (k % 2 == 0) return "Subject: " + topic;
  if (k % 6 == 1) return "Subject: Re: Re: " + topic;
  return k % 6 == 3 ? "Subject: RE: " + topic : "Subject: Re: " + topic;
}

// The reply's path inside a link line.
std::string LinkedPath(const std::string& linkLines) {
  auto start = linkLines.find("file://") + 7;
  return linkLines.substr(start, linkLines.find("\" > ") - start);
}

TEST_F(ThreadingTest, LargeMailboxLinksInTheOrderOfTheNestedLoop) {
  constexpr int kEntries = 2000;
  std::map<std::string, std::size_t> positionOf;
  for (int k = 0; k < kEntries; ++k) {
    auto pos = add("m" + std::to_string(k) + ".htm", LargeMailboxSubject(k));
    positionOf[path(pos)] = pos;
  }

  // Every reply i against every entry j, the way the pass is defined.
  std::vector<std::pair<std::size_t, std::size_t>> expected;
  std::vector<int> expectedCounts(kEntries, 0);
  const auto& files = ctx.box.writtenFiles;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string rest = files[i].subjectLine.substr(9);
    rest.erase(0, rest.find_first_not_of(' '));
    if (rest.substr(0, 3) != "Re:" && rest.substr(0, 3) != "RE:") continue;
    std::string answered = "Subject: " + files[i].subjectLine.substr(13);
    for (std::size_t j = 0; j < files.size(); ++j) {
      if (files[j].subjectLine != answered) continue;
      expected.emplace_back(j, i);
      ++expectedCounts[j];
    }
  }
  ASSERT_GT(expected.size(), 10000u);

  ThreadReplies(ctx);

  // Each answered file is appended to once; its links keep the order of the
  // nested loop.
  std::vector<std::pair<std::size_t, std::size_t>> actual;
  std::set<std::size_t> appendedTo;
  for (const auto& [target, lines] : platform.appends) {
    EXPECT_TRUE(appendedTo.insert(positionOf.at(target)).second) << target;
    for (std::size_t at = 0; at < lines.size(); at = lines.find("\r\n", at) + 2) {
      std::string line = lines.substr(at, lines.find("\r\n", at) - at);
      if (line != "<hr>")
        actual.emplace_back(positionOf.at(target), positionOf.at(LinkedPath(line)));
    }
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(actual, expected);
  for (int k = 0; k < kEntries; ++k) ASSERT_EQ(count(k), expectedCounts[k]) << path(k);
  EXPECT_EQ(observer.argsOf("setProgressNote").size(), kEntries / 2u);
}

}  // namespace
}  // namespace parlune

namespace parlune {
namespace {

// Decoded mail is threaded by its identifiers: a reply answers the one file
// its References lead to, whatever its subject says, and a message naming
// nothing falls back on the subject relation.
TEST_F(ThreadingTest, DecodedMailLinksEachReplyFromTheMessageItsReferencesName) {
  options.setOn(Option::decodeMime, true);
  options.setOn(Option::indexPages, true);
  options.setOn(Option::threadReplies, true);
  auto keyed = [&](const std::string& name, const std::string& subjectLine, ThreadKeys keys) {
    auto pos = add(name, subjectLine);
    ctx.box.writtenFiles[pos].threadKeys = std::move(keys);
    return pos;
  };
  auto first = keyed("Lunch.htm", "Subject: Lunch", {"a@x", {}});
  auto second = keyed("Lunch1.htm", "Subject: Lunch", {"b@x", {}});
  auto answer = keyed("Answer.htm", "Subject: [list] Re: Lunch", {"c@x", {"b@x"}});
  auto deeper = keyed("Deeper.htm", "Subject: Re: Lunch", {"d@x", {"b@x", "c@x"}});
  auto plain = keyed("Plain.htm", "Subject: Re: Lunch", {"e@x", {}});

  ThreadReplies(ctx);

  auto relative = [&](int n, std::size_t pos) {
    const std::string name = path(pos).substr(path(pos).rfind('/') + 1);
    return "Reply  " + std::to_string(n) + " to this message can be found in: <a href=\"" + name +
           "\" > " + name + "</a><br>\r\n";
  };
  EXPECT_EQ(appended(first), "");
  EXPECT_EQ(appended(second), "<hr>\r\n" + relative(1, answer) + relative(2, plain));
  EXPECT_EQ(appended(answer), "<hr>\r\n" + relative(1, deeper));
  EXPECT_EQ(appended(deeper), "");
  EXPECT_EQ(appended(plain), "");
}

// Beside an index page the links name the reply's file alone, so that the
// folder can be moved.
TEST_F(ThreadingTest, RepliesBesideAnIndexPageAreLinkedRelatively) {
  options.setOn(Option::indexPages, true);
  auto lunch = add("Lunch.htm", "Subject: Lunch");
  add("Re Lunch.htm", "Subject: Re: Lunch");

  ThreadReplies(ctx);

  EXPECT_EQ(appended(lunch),
            "<hr>\r\nReply  1 to this message can be found in: <a href=\"Re%20Lunch.htm\" > "
            "Re Lunch.htm</a><br>\r\n");
}

}  // namespace
}  // namespace parlune
