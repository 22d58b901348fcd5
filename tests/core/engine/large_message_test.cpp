// Messages too large for memory: past a threshold the rest of a message's
// text goes to a scratch file and the message file's body is written from
// there. Whatever the threshold, the run must leave the same files and show
// the same lines; a failed write of the spilled body is retried whole; a
// scratch file that cannot be made or written ends the mailbox as a read
// failure does. The threshold is made tiny so that small fixtures spill.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/base/failure_codes.h"
#include "core/engine/message_record.h"
#include "core/engine/run.h"
#include "core/engine/run_texts.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

using Op = FaultPlatform::Op;
namespace fs = std::filesystem;

std::string Small(const std::string& subject) {
  return CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "From: Ann Example <ann@example.org>",
               "Subject: " + subject, "Date: Tue, 5 Mar 1996 10:20:30 +0000", "",
               "Body of " + subject, ""});
}

// A message with a long header and a body of some 12 KB whose lines the
// markup changes: links, characters HTML escapes, enriched commands.
std::string Large(const std::string& subject, const std::string& contentType) {
  std::vector<std::string> lines = {
      "From a@b.c Wed Mar  6 08:00:00 1996",
      "Received: from relay.example.org by mx.example.net; Wed, 6 Mar 1996 08:00:00 +0000",
      "Received: from host.example.com by relay.example.org; Wed, 6 Mar 1996 07:59:00 +0000",
      "From: Bob Example <bob@example.com>",
      "To: Ann Example <ann@example.org>,",
      "  Cy Example <cy@example.org>",
      "Cc: Dee <dee@example.org>",
      "Subject: " + subject,
      "Date: Wed, 6 Mar 1996 08:00:00 +0000",
      "Content-Type: " + contentType,
      "Status: RO",
      ""};
  for (int i = 0; i < 150; ++i) {
    const std::string n = std::to_string(i);
    lines.push_back("Line " + n + " see http://example.org/page?a=" + n + "&b=2 or <mailto:x@y.z>");
    lines.push_back("<bold>bold " + n + "</bold> & <italic>more</italic> <<not a command>");
    if (i % 50 == 0) lines.push_back("");
  }
  lines.push_back("");
  return CrLf(lines);
}

std::string Mailbox() {
  return Small("Before") + Large("Plain large", "text/plain") +
         Large("Enriched large", "text/enriched") + Small("After");
}

// What a run left: every call to the shell, with the run's directories
// written as names, and every file with its bytes, time and mode.
struct Outcome {
  RunResult result;
  std::vector<std::string> calls;
  std::set<std::string> files;
  int scratchFiles = 0;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), to), at += to.size();
  return text;
}

Outcome Snapshot(RunFixture& f, RunResult result) {
  Outcome outcome{result, {}, {}, f.platform.calls(Op::Scratch)};
  for (const std::string& call : f.observer.calls)
    outcome.calls.push_back(Replaced(Replaced(call, f.sourceDir, "<in>"), f.destDir, "<out>"));
  // Folders (of saved parts) with their files; a folder's time is the
  // clock's when its files were made, so it is not compared.
  for (const auto& entry : fs::recursive_directory_iterator(f.destDir)) {
    struct stat st {};
    stat(entry.path().c_str(), &st);
    const std::string name = fs::relative(entry.path(), f.destDir).string();
    if (entry.is_directory()) {
      outcome.files.insert(name + " " + std::to_string(st.st_mode));
      continue;
    }
    outcome.files.insert(name + " " + std::to_string(st.st_mode) + " " +
                         std::to_string(st.st_mtime) + " " + ReadWholeFile(entry.path().string()));
  }
  return outcome;
}

struct Options {
  const char* name;
  std::function<void(RunFixture&)> arrange;
};

// A run of `mailbox` with every status line, the spill threshold and the
// line piece limit given (0: the engine's own); `arrange` sets the rest.
Outcome RunMailbox(const std::string& mailbox, std::size_t threshold, std::size_t pieceLimit,
                   RunThreads threads, const std::function<void(RunFixture&)>& arrange) {
  RunFixture f;
  f.options.set(Option::statusDetail, "Everything");
  f.addMailbox("a.mbx", mailbox);
  f.inputs.spillThreshold = threshold;
  f.inputs.linePieceLimit = pieceLimit;
  arrange(f);
  const RunResult result = f.run(threads);
  return Snapshot(f, result);
}

Outcome RunWith(const Options& options, std::size_t threshold, RunThreads threads) {
  return RunMailbox(Mailbox(), threshold, 0, threads, options.arrange);
}

struct SpillCase {
  Options options;
  RunThreads threads;
};

class SpilledRun : public testing::TestWithParam<SpillCase> {};

// 64 bytes: the spill begins in the header, so the body begins among the
// spilled lines; 1500: it begins in the body.
TEST_P(SpilledRun, LeavesTheFilesOfARunInMemory) {
  const SpillCase& c = GetParam();
  const Outcome inMemory = RunWith(c.options, kSpillThreshold, c.threads);
  ASSERT_EQ(inMemory.result, RunResult::Completed);
  EXPECT_EQ(inMemory.scratchFiles, 0);
  for (std::size_t threshold : {std::size_t{64}, std::size_t{1500}}) {
    const Outcome spilled = RunWith(c.options, threshold, c.threads);
    // At 64 bytes every message spills, at 1500 the two large ones.
    EXPECT_EQ(spilled.scratchFiles, threshold == 64 ? 4 : 2) << threshold;
    EXPECT_EQ(spilled.result, inMemory.result) << threshold;
    EXPECT_EQ(spilled.calls, inMemory.calls) << threshold;
    EXPECT_EQ(spilled.files, inMemory.files) << threshold;
  }
}

void On(RunFixture& f, Option option) { f.options.set(option, "1"); }

INSTANTIATE_TEST_SUITE_P(
    Options, SpilledRun,
    testing::Values(
        SpillCase{{"Text", [](RunFixture&) {}}, RunThreads::One},
        SpillCase{{"TextTwoThreads", [](RunFixture&) {}}, RunThreads::Two},
        SpillCase{{"Html", [](RunFixture& f) { On(f, Option::htmlOutput); }}, RunThreads::Two},
        SpillCase{{"HtmlOneThread", [](RunFixture& f) { On(f, Option::htmlOutput); }},
                  RunThreads::One},
        SpillCase{{"KeepEntireHeader", [](RunFixture& f) { On(f, Option::keepEntireHeader); }},
                  RunThreads::Two},
        SpillCase{{"HtmlEnrichedStripped",
                   [](RunFixture& f) {
                     On(f, Option::htmlOutput);
                     On(f, Option::stripEnrichedText);
                   }},
                  RunThreads::Two},
        SpillCase{{"BlankLineEndsHeaderHtml",
                   [](RunFixture& f) {
                     On(f, Option::blankLineEndsHeader);
                     On(f, Option::htmlOutput);
                   }},
                  RunThreads::One},
        SpillCase{{"IndexPagesAndEml",
                   [](RunFixture& f) {
                     On(f, Option::indexPages);
                     On(f, Option::writeEml);
                   }},
                  RunThreads::Two}),
    [](const auto& p) { return std::string(p.param.options.name); });

// Messages to be decoded, each large enough to spill at the small
// thresholds: decoding reads the header from memory and the rest from the
// scratch file, and its decoded lines spill in turn.
std::vector<std::string> Header(const std::string& subject, const std::string& contentType) {
  return {"From a@b.c Wed Mar  6 08:00:00 1996",
          "Received: from relay.example.org by mx.example.net; Wed, 6 Mar 1996 08:00:00 +0000",
          "From: =?ISO-8859-1?Q?Ren=E9?= Example <rene@example.com>",
          "To: Ann Example <ann@example.org>",
          "Subject: " + subject,
          "Date: Wed, 6 Mar 1996 08:00:00 +0000",
          "MIME-Version: 1.0",
          "Content-Type: " + contentType};
}

std::string Joined(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return CrLf(lines);
}

// Some 8 KB of text whose lines the markup changes.
std::vector<std::string> TextLines(const std::string& tag) {
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i)
    lines.push_back(tag + " line " + std::to_string(i) + " see http://example.org/?a=" +
                    std::to_string(i) + "&b=2 <x@y.z> & <tag> \"quoted\"");
  return lines;
}

std::string Base64Attachment() {
  std::vector<std::string> lines = {"", "--b1", "Content-Type: text/plain; charset=us-ascii", ""};
  for (const std::string& line : TextLines("Text")) lines.push_back(line);
  lines.insert(lines.end(), {"--b1", "Content-Type: application/octet-stream; name=\"data.bin\"",
                             "Content-Transfer-Encoding: base64",
                             "Content-Disposition: attachment; filename=\"data.bin\"", ""});
  // 76 characters a line: "AAECAwQF..." of bytes 0 to 255 over and over.
  const std::string line =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1";
  for (int i = 0; i < 150; ++i) lines.push_back(line);
  lines.insert(lines.end(), {"--b1--", ""});
  return Joined(Header("Base64 part", "multipart/mixed; boundary=\"b1\""), lines);
}

std::string QuotedPrintableBody() {
  std::vector<std::string> lines = {"Content-Transfer-Encoding: quoted-printable", ""};
  for (const std::string& line : TextLines("Qu=E9bec"))
    lines.push_back(line.substr(0, 40) + "=\r\n" + line.substr(40) + " =3D=20end");
  lines.push_back("");
  return Joined(Header("QP body", "text/plain; charset=iso-8859-1"), lines);
}

std::string NestedMultipart() {
  std::vector<std::string> lines = {
      "", "--outer", "Content-Type: multipart/alternative; boundary=inner",
      "", "--inner", "Content-Type: text/plain",
      ""};
  for (const std::string& line : TextLines("Plain")) lines.push_back(line);
  lines.insert(lines.end(), {"--inner", "Content-Type: text/html", "", "<html><body><p>"});
  for (const std::string& line : TextLines("Html")) lines.push_back(line + "<br>");
  lines.insert(lines.end(),
               {"</p></body></html>", "--inner--", "--outer", "Content-Type: message/rfc822", "",
                "From: Inner <in@example.org>", "Subject: Enclosed", "", "Enclosed text"});
  for (const std::string& line : TextLines("Enclosed")) lines.push_back(line);
  lines.insert(lines.end(), {"--outer--", ""});
  return Joined(Header("Nested", "multipart/mixed; boundary=outer"), lines);
}

std::string CharsetText() {
  std::vector<std::string> lines = {"Content-Transfer-Encoding: 8bit", ""};
  for (const std::string& line : TextLines("Caf\xE9 na\xEFve \xA3")) lines.push_back(line);
  lines.push_back("");
  return Joined(Header("=?ISO-8859-1?Q?Caf=E9?=", "text/plain; charset=iso-8859-1"), lines);
}

// Where two runs' files first part: the entry and the text around it.
std::string FirstDifference(const std::set<std::string>& a, const std::set<std::string>& b) {
  auto i = a.begin();
  auto j = b.begin();
  for (; i != a.end() && j != b.end(); ++i, ++j) {
    if (*i == *j) continue;
    std::size_t at = 0;
    while (at < i->size() && at < j->size() && (*i)[at] == (*j)[at]) ++at;
    const std::size_t from = at < 80 ? 0 : at - 80;
    return i->substr(0, i->find(' ')) + ": ..." + i->substr(from, 160) + "\n  against ..." +
           j->substr(from, 160);
  }
  return a.size() == b.size() ? std::string() : "a different number of files";
}

struct DecodedCase {
  const char* name;
  std::string (*message)();
};

Outcome RunDecoded(const DecodedCase& c, const Options& options, std::size_t threshold) {
  return RunMailbox(Small("Before") + c.message() + Small("After"), threshold, 0, RunThreads::One,
                    [&options](RunFixture& f) {
                      On(f, Option::decodeMime);
                      options.arrange(f);
                    });
}

class SpilledDecodedRun : public testing::TestWithParam<DecodedCase> {};

// 64 bytes: the spill would begin in the header, which stays in memory
// all the same; 1500: it begins in the body. The decoded body spills too.
TEST_P(SpilledDecodedRun, LeavesTheFilesOfARunInMemory) {
  const Options outputs[] = {
      {"Text", [](RunFixture&) {}},
      {"Html", [](RunFixture& f) { On(f, Option::htmlOutput); }},
      {"HtmlIndexPages",
       [](RunFixture& f) {
         On(f, Option::htmlOutput);
         On(f, Option::indexPages);
       }},
  };
  for (const Options& output : outputs) {
    const Outcome inMemory = RunDecoded(GetParam(), output, kSpillThreshold);
    ASSERT_EQ(inMemory.result, RunResult::Completed) << output.name;
    EXPECT_EQ(inMemory.scratchFiles, 0) << output.name;
    for (std::size_t threshold : {std::size_t{64}, std::size_t{1500}}) {
      const Outcome spilled = RunDecoded(GetParam(), output, threshold);
      // The stored lines and the decoded ones of the large message at least.
      EXPECT_GE(spilled.scratchFiles, 2) << output.name << " " << threshold;
      EXPECT_EQ(spilled.result, inMemory.result) << output.name << " " << threshold;
      EXPECT_EQ(spilled.calls, inMemory.calls) << output.name << " " << threshold;
      EXPECT_TRUE(spilled.files == inMemory.files)
          << output.name << " " << threshold << "\n"
          << FirstDifference(spilled.files, inMemory.files);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Messages, SpilledDecodedRun,
                         testing::Values(DecodedCase{"Base64Attachment", Base64Attachment},
                                         DecodedCase{"QuotedPrintableBody", QuotedPrintableBody},
                                         DecodedCase{"NestedMultipart", NestedMultipart},
                                         DecodedCase{"CharsetText", CharsetText}),
                         [](const auto& p) { return std::string(p.param.name); });

// A header far larger than the threshold stays in memory until it ends: the
// message is decoded as it is in memory.
TEST(LargeMessage, DecodedHeaderLargerThanTheThresholdIsDecoded) {
  auto mailbox = [] {
    std::vector<std::string> lines = Header("=?ISO-8859-1?Q?Caf=E9?=", "text/plain");
    for (int i = 0; i < 40; ++i)
      lines.push_back("X-Trace-" + std::to_string(i) + ": " + std::string(60, 't'));
    lines.push_back("");
    for (const std::string& line : TextLines("Body")) lines.push_back(line);
    lines.push_back("");
    return CrLf(lines);
  };
  const DecodedCase c{"LargeHeader", +mailbox};
  const Options text{"Text", [](RunFixture& f) { On(f, Option::keepEntireHeader); }};
  const Outcome inMemory = RunDecoded(c, text, kSpillThreshold);
  // The header's 3 KB are past 1000 bytes, within 16 times them.
  const Outcome spilled = RunDecoded(c, text, 1000);
  EXPECT_GE(spilled.scratchFiles, 2);
  EXPECT_EQ(spilled.calls, inMemory.calls);
  EXPECT_TRUE(spilled.files == inMemory.files) << FirstDifference(spilled.files, inMemory.files);
}

// Lines before the mailbox's first separator, an empty one among them, do
// not end the hold: the header after the separator is still read from
// memory.
TEST(LargeMessage, DecodedMessageAfterLeadingLinesIsDecoded) {
  auto run = [](std::size_t threshold) {
    return RunMailbox(CrLf({"Leading text", "", "more leading text"}) + CharsetText(), threshold, 0,
                      RunThreads::One, [](RunFixture& f) { On(f, Option::decodeMime); });
  };
  const Outcome inMemory = run(kSpillThreshold);
  // Past 200 bytes the header itself would spill.
  const Outcome spilled = run(200);
  EXPECT_GE(spilled.scratchFiles, 1);
  EXPECT_EQ(spilled.calls, inMemory.calls);
  EXPECT_TRUE(spilled.files == inMemory.files) << FirstDifference(spilled.files, inMemory.files);
}

// A header far past the hold's limit is not read as MIME: the message is
// written with its lines as read, whole, and its status line says why.
TEST(LargeMessage, DecodedHeaderPastTheHoldIsKeptAsRead) {
  RunFixture f;
  f.options.set(Option::statusDetail, "Everything");
  On(f, Option::decodeMime);
  std::vector<std::string> lines = Header("=?ISO-8859-1?Q?Caf=E9?=", "text/plain");
  for (int i = 0; i < 40; ++i)
    lines.push_back("X-Trace-" + std::to_string(i) + ": " + std::string(60, 't'));
  lines.push_back("");
  for (const std::string& line : TextLines("Body")) lines.push_back(line);
  lines.push_back("Last line");
  f.addMailbox("a.mbx", CrLf(lines));
  f.inputs.spillThreshold = 64;  // held up to 1 KB; the header has some 3 KB
  ASSERT_EQ(f.run(RunThreads::One), RunResult::Completed);
  EXPECT_GE(f.platform.calls(Op::Scratch), 1);
  std::vector<fs::path> files(fs::directory_iterator(f.destDir), fs::directory_iterator());
  ASSERT_EQ(files.size(), 1u);
  const std::string file = ReadWholeFile(files[0].string());
  EXPECT_NE(file.find("X-Trace-39: " + std::string(60, 't') + "\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("Body line 59 see"), std::string::npos) << file;
  EXPECT_NE(file.find("Last line\r\n"), std::string::npos) << file;
  EXPECT_NE(std::find_if(f.observer.status.begin(), f.observer.status.end(),
                         [](const std::string& line) {
                           return line.find("a header too large to read") != std::string::npos;
                         }),
            f.observer.status.end());
}

struct DecodedScratchFailure {
  const char* name;
  Op op;
};

class DecodedScratchFails : public testing::TestWithParam<DecodedScratchFailure> {};

// The second scratch file is the one the large message's decoded lines go
// to (the first holds its stored lines): failing to make or write it ends
// the mailbox as a read failure, as for the stored lines, and the message
// leaves no file.
TEST_P(DecodedScratchFails, EndsTheMailboxAsAReadFailure) {
  RunFixture f;
  On(f, Option::decodeMime);
  f.addMailbox("a.mbx", Mailbox());
  f.inputs.spillThreshold = 1500;
  f.platform.failOn(GetParam().op, ENOSPC, 2);
  EXPECT_EQ(f.run(RunThreads::One), RunResult::EndedEarly);
  EXPECT_EQ(f.platform.calls(GetParam().op), 2);
  EXPECT_EQ(f.observer.boxes,
            std::vector<std::string>{"failure: " + ReadFailureText(FailureCode(ENOSPC))});
  EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(), ReadErrorLine(kFixedNow)),
            f.observer.status.end());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(f.destDir))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Before(Ann Example).txt"});
}

INSTANTIATE_TEST_SUITE_P(Failures, DecodedScratchFails,
                         testing::Values(DecodedScratchFailure{"Create", Op::Scratch},
                                         DecodedScratchFailure{"Write", Op::ScratchWrite}),
                         [](const auto& p) { return std::string(p.param.name); });

// Only the large message: its file is written as its head, the spilled body
// and its closing, in that order (three writes).
Outcome RunLargeAlone(std::size_t threshold, const std::function<void(RunFixture&)>& arrange) {
  RunFixture f;
  f.addMailbox("a.mbx", Large("Plain large", "text/plain"));
  f.inputs.spillThreshold = threshold;
  f.options.set(Option::htmlOutput, "1");
  arrange(f);
  const RunResult result = f.run(RunThreads::One);
  return Snapshot(f, result);
}

struct RetryCase {
  const char* name;
  Op op;
  int nth;
};

class SpilledWriteRetried : public testing::TestWithParam<RetryCase> {};

// OK after the failure writes the file again from its start: the file is
// whole, not its head twice or a body cut short.
TEST_P(SpilledWriteRetried, GivesTheWholeFile) {
  const Outcome expected = RunLargeAlone(kSpillThreshold, [](RunFixture&) {});
  const RetryCase& c = GetParam();
  const Outcome retried = RunLargeAlone(1500, [&](RunFixture& f) {
    f.platform.failOn(c.op, ENOSPC, c.nth);
    f.observer.answers = {true};
  });
  EXPECT_EQ(retried.result, RunResult::Completed);
  EXPECT_EQ(retried.files, expected.files);
  EXPECT_EQ(retried.scratchFiles, 1);
  // One retry box, naming the failure of the write.
  ASSERT_NE(std::find_if(retried.calls.begin(), retried.calls.end(),
                         [](const std::string& call) { return call.starts_with("retryBox"); }),
            retried.calls.end());
}

INSTANTIATE_TEST_SUITE_P(Failures, SpilledWriteRetried,
                         testing::Values(RetryCase{"HeadWrite", Op::Write, 1},
                                         RetryCase{"SpilledBodyWrite", Op::Write, 2},
                                         RetryCase{"ClosingWrite", Op::Write, 3},
                                         RetryCase{"ScratchReadBack", Op::ScratchRead, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ScratchFailure {
  const char* name;
  Op op;
  RunThreads threads;
};

class ScratchFileFails : public testing::TestWithParam<ScratchFailure> {};

// The message cannot be read whole: the mailbox ends there with the read
// failure's box and status line, and the large message leaves no file.
TEST_P(ScratchFileFails, EndsTheMailboxAsAReadFailure) {
  const ScratchFailure& c = GetParam();
  RunFixture f;
  f.addMailbox("a.mbx", Mailbox());
  f.inputs.spillThreshold = 1500;
  f.platform.failOn(c.op, ENOSPC);
  EXPECT_EQ(f.run(c.threads), RunResult::EndedEarly);
  EXPECT_EQ(f.observer.boxes,
            std::vector<std::string>{"failure: " + ReadFailureText(FailureCode(ENOSPC))});
  EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(), ReadErrorLine(kFixedNow)),
            f.observer.status.end());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(f.destDir))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Before(Ann Example).txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ScratchFileFails,
    testing::Values(ScratchFailure{"Create", Op::Scratch, RunThreads::One},
                    ScratchFailure{"CreateTwoThreads", Op::Scratch, RunThreads::Two},
                    ScratchFailure{"Write", Op::ScratchWrite, RunThreads::One},
                    ScratchFailure{"WriteTwoThreads", Op::ScratchWrite, RunThreads::Two}),
    [](const auto& p) { return std::string(p.param.name); });

// The scratch file is made in the destination (never in a folder that may
// be memory) and leaves nothing there.
TEST(LargeMessage, ScratchFileIsMadeInTheDestinationAndLeavesNothing) {
  struct NotingDirectory : FixedClockPlatform {
    std::unique_ptr<ScratchFile> createScratchFile(const std::string& directory,
                                                   int& error) override {
      directories.push_back(directory);
      return FixedClockPlatform::createScratchFile(directory, error);
    }
    std::vector<std::string> directories;
  };
  RunFixture f;
  f.addMailbox("a.mbx", Large("Plain large", "text/plain"));
  f.inputs.spillThreshold = 64;
  NotingDirectory platform;
  EXPECT_EQ(RunExtraction(f.inputs, f.options, f.observer, platform), RunResult::Completed);
  EXPECT_EQ(platform.directories, std::vector<std::string>{f.destDir + "/"});
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(f.destDir))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Plain large(Bob Example).txt"});
}

// Long lines: read, marked up and stored in pieces of 64 bytes, they must
// give the files of lines read whole. The lines hold what the markup reaches
// across: addresses that end at a blank, " www." after one, enriched codes,
// "<<", a ">" before a "<", and lines with no blank at all. Header lines stay
// under the limit.
std::string LongLines(const std::string& subject) {
  std::string words;
  for (int i = 0; i < 40; ++i)
    words += "word" + std::to_string(i) + " http://example.org/p" + std::to_string(i) +
             " www.example.com/w  ";
  std::vector<std::string> lines = {
      "From a@b.c Wed Mar  6 08:00:00 1996", "From: Bob <bob@example.com>", "Subject: " + subject,
      "Date: Wed, 6 Mar 1996 08:00:00 +0000", "Status: RO", "", words,
      words + "<bold>late code</bold> and " + words, "<bold>early</bold> " + words,
      words + "a > b then << and <x", std::string(700, 'x'),
      words + std::string(300, 'y') + " www.z.org", words + "<", "short line",
      // A code across the first cut, and a parameter across later ones.
      std::string(60, 'a') + "<bold>b</bold>" + std::string(100, 'c'),
      std::string(60, 'd') + "<<e> f <param>" + std::string(200, 'g') + "</param> h",
      // Addresses in words with no blank around the cuts.
      std::string(57, 'u') + "http://example.org/" + std::string(300, 'v'),
      std::string(200, 'w') + "www.example.org" + std::string(300, 'w') + " ftp://a.b/" +
          std::string(200, 'f'),
      ""};
  return CrLf(lines);
}

Outcome RunPieced(const Options& options, std::size_t pieceLimit, std::size_t threshold) {
  return RunMailbox(Small("Before") + LongLines("Long one") + LongLines("Long two"), threshold,
                    pieceLimit, RunThreads::Two, options.arrange);
}

class PiecedLines : public testing::TestWithParam<Options> {};

TEST_P(PiecedLines, GiveTheFilesOfWholeLines) {
  const Outcome whole = RunPieced(GetParam(), kLinePieceLimit, kSpillThreshold);
  ASSERT_EQ(whole.result, RunResult::Completed);
  for (std::size_t threshold : {kSpillThreshold, std::size_t{1000}}) {
    const Outcome pieced = RunPieced(GetParam(), 64, threshold);
    EXPECT_EQ(pieced.result, whole.result) << threshold;
    EXPECT_EQ(pieced.calls, whole.calls) << threshold;
    EXPECT_EQ(pieced.files, whole.files) << threshold;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, PiecedLines,
    testing::Values(Options{"Text", [](RunFixture&) {}},
                    Options{"TextStripEnriched",
                            [](RunFixture& f) { On(f, Option::stripEnrichedText); }},
                    Options{"Html", [](RunFixture& f) { On(f, Option::htmlOutput); }},
                    Options{"HtmlEscapedCodes",
                            [](RunFixture& f) {
                              On(f, Option::htmlOutput);
                              f.options.set(Option::enrichedToHtml, "0");
                            }},
                    Options{"HtmlKeepEntireHeader",
                            [](RunFixture& f) {
                              On(f, Option::htmlOutput);
                              On(f, Option::keepEntireHeader);
                            }},
                    Options{"EmlAndIndexPages",
                            [](RunFixture& f) {
                              On(f, Option::writeEml);
                              On(f, Option::indexPages);
                            }},
                    Options{"Decoded", [](RunFixture& f) { On(f, Option::decodeMime); }}),
    [](const auto& p) { return std::string(p.param.name); });

// A header line longer than a piece is examined by its first piece alone:
// the kept field holds that much of it, however long the line.
TEST(LongLines, HeaderValueIsItsFirstPiece) {
  RunFixture f;
  const std::string subject(500, 's');
  f.addMailbox("a.mbx", CrLf({"From a@b.c Wed Mar  6 08:00:00 1996", "Subject: " + subject,
                              "Status: RO", "", "body", ""}));
  f.inputs.linePieceLimit = 64;
  ASSERT_EQ(f.run(), RunResult::Completed);
  std::vector<fs::path> files(fs::directory_iterator(f.destDir), fs::directory_iterator());
  ASSERT_EQ(files.size(), 1u);
  const std::string file = ReadWholeFile(files[0].string());
  EXPECT_NE(file.find("Subject: " + subject.substr(0, 55) + "\r\n"), std::string::npos) << file;
}

}  // namespace
}  // namespace parlune::test
