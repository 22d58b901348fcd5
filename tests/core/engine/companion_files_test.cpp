// The .eml and PDF files beside message files: their names, the message's
// own bytes, and how a run writes them (dated and protected like the message
// file, counted, with the run's handling of write failures).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/engine/companion_files.h"
#include "core/engine/eml_file.h"
#include "core/engine/run.h"
#include "support/case_names.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

using Op = FaultPlatform::Op;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string kNow = kFixedNow;

struct NameCase {
  const char* name;
  std::string fileName;
  const char* extension;
  const char* companion;
  std::string expected;
};

class CompanionNames : public testing::TestWithParam<NameCase> {};

// CompanionName builds the companion's name from the message file's name, the extension that name
// was given with, and the companion's own extension.
TEST_P(CompanionNames, ShareTheMessageFilesBaseName) {
  const NameCase& c = GetParam();
  EXPECT_EQ(CompanionName(c.fileName, c.extension, c.companion), c.expected);
}

// "SameExtension" shows the companion's extension is appended rather than swapped in when the two
// match, so the companion never takes the message file's own name. "LongestName" shows a 253-byte
// name whose extension was cut off: it is shortened to 251 bytes so that with ".eml" it makes 255.
// In "LongestUtf8Name" the name is 248 + 4 + 1 = 253 bytes. Cutting to 251 would split the second
// two-byte character, so the cut falls back to 250 bytes and the result is 254.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionNames,
    testing::Values(NameCase{"Text", "One(Sender).txt", "txt", "eml", "One(Sender).eml"},
                    NameCase{"Numbered", "One(Sender)3.htm", "htm", "pdf", "One(Sender)3.pdf"},
                    NameCase{"NoExtension", "One(Sender)", "", "eml", "One(Sender).eml"},
                    NameCase{"DotInSubject", "v1.2 notes.txt", "txt", "pdf", "v1.2 notes.pdf"},
                    NameCase{"SameExtension", "One.eml", "eml", "eml", "One.eml.eml"},
                    NameCase{"SameExtensionOtherCase", "One.EML", "EML", "eml", "One.EML.eml"},
                    NameCase{"OnlyExtension", ".txt", "txt", "eml", ".txt.eml"},
                    // A name cut to 253 bytes lost its extension; 255 is the most a folder takes.
                    NameCase{"LongestName", std::string(253, 'a'), "txt", "eml",
                             std::string(251, 'a') + ".eml"},
                    NameCase{"LongestUtf8Name", std::string(248, 'a') + "\xC3\xA9\xC3\xA9" + "b",
                             "txt", "eml", std::string(248, 'a') + "\xC3\xA9.eml"}),
    [](const auto& p) { return std::string(p.param.name); });

// line is one mailbox line without its end, lineEnd is the exact bytes that ended it (empty for a
// last line with none), and expected is what gets appended.
struct OwnLineCase {
  const char* name;
  const char* line;
  const char* lineEnd;
  const char* expected;
};

class OwnLines : public testing::TestWithParam<OwnLineCase> {};

TEST_P(OwnLines, AreTheMailboxLinesWithQuotedFromLinesUnquoted) {
  const OwnLineCase& c = GetParam();
  // Starting from "x" shows that AppendOwnLine appends to what is already there instead of
  // replacing it.
  std::string bytes = "x";
  AppendOwnLine(bytes, c.line, c.lineEnd);
  EXPECT_EQ(bytes, std::string("x") + c.expected);
}

// Only one leading '>' is removed, and only when "From " follows the quotes. ">>From" keeps one
// quote, while ">Fromage", "> From" and a line of quotes alone stay as they are. Each line end is
// kept byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnLines,
    testing::Values(OwnLineCase{"Plain", "Subject: hi", "\r\n", "Subject: hi\r\n"},
                    OwnLineCase{"LoneCr", "body", "\r", "body\r"},
                    OwnLineCase{"LastLineWithoutEnd", "end", "", "end"},
                    OwnLineCase{"QuotedFrom", ">From here", "\n", "From here\n"},
                    OwnLineCase{"TwiceQuotedFrom", ">>From here", "\n", ">From here\n"},
                    OwnLineCase{"QuotedOther", ">Fromage", "\n", ">Fromage\n"},
                    OwnLineCase{"QuoteOnly", ">>>", "\n", ">>>\n"},
                    OwnLineCase{"QuotedReply", "> From here", "\n", "> From here\n"},
                    OwnLineCase{"UnquotedFrom", "From here", "\n", "From here\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SeparatorBlankLine, OnlyAnEmptyLastLineIsCut) {
  // The second argument is where the last line starts, just after "a" and its end. The trailing
  // line is cut only when it holds nothing but a line end, whichever of the three ends it uses.
  for (std::string end : {"\r\n", "\n", "\r"}) {
    std::string bytes = "a" + end + end;
    CutSeparatorBlankLine(bytes, 1 + end.size());
    EXPECT_EQ(bytes, "a" + end);
    bytes = "a" + end + "b" + end;
    CutSeparatorBlankLine(bytes, 1 + end.size());
    EXPECT_EQ(bytes, "a" + end + "b" + end);
  }
}

// With true the input is taken as HTML. Tags go, and the contents of title and style go with them.
// Named and decimal or hex entities become their characters in UTF-8, while an unknown entity or a
// lone '&' stays. CRLF becomes LF.
TEST(PlainText, HtmlLosesTagsHiddenElementsAndEntities) {
  EXPECT_EQ(PlainTextOf("<html><head><TITLE>t &amp; t</TITLE><style>p{}</style></head>\r\n"
                        "<body><p>A &lt;b&gt; &amp; &quot;c&quot; &#233;&#x263A; &bogus; &</p>\r\n",
                        true),
            "\nA <b> & \"c\" \xC3\xA9\xE2\x98\xBA &bogus; &\n");
  // With false, markup and entities stay as written and CRLF still becomes LF. The byte \xE9 comes
  // out as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(PlainTextOf("a <b> &amp;\r\nc\xE9", false), "a <b> &amp;\nc\xC3\xA9");
}

// One mailbox message with CRLF lines, opened by its From_ separator; the sender's name Ann is
// what shows up as "(Ann)" in the file names below.
std::string Message(const std::string& subject, const std::string& body) {
  return CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "From: Ann <a@b.c>", "Subject: " + subject,
               "Date: Tue, 5 Mar 1996 10:20:30 +0100", "", body});
}

// Sorted, so that comparisons do not depend on the order the directory lists its entries in.
Lines FilesIn(const std::string& dir) {
  Lines names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A failed stat is reported with its path and leaves the zero-filled struct, so later field checks
// fail plainly instead of reading garbage.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(EmlRun, WritesTheOwnBytesDatedAndProtectedLikeTheMessageFile) {
  RunFixture f;
  f.options.set(Option::writeEml, "1");
  // The first message mixes LF and CRLF ends and carries quoted From lines. Its .eml must drop the
  // From_ line, keep every line's own end, unquote each From line once, and lose the "\n" blank
  // line that separates it from the next message.
  f.addMailbox("a.mbx",
               "From a@b.c Tue Mar  5 10:20:30 1996\nFrom: Ann <a@b.c>\r\n"
               "Subject: One\nDate: Tue, 5 Mar 1996 10:20:30 +0100\n\n"
               ">From the top\n>>From deeper\r\n\n" +
                   Message("Two", "last"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  const std::string one = f.destDir + "/One(Ann).";
  EXPECT_EQ(ReadWholeFile(one + "eml"),
            "From: Ann <a@b.c>\r\nSubject: One\nDate: Tue, 5 Mar 1996 10:20:30 +0100\n\n"
            "From the top\n>From deeper\r\n");
  EXPECT_EQ(ReadWholeFile(f.destDir + "/Two(Ann).eml"),
            CrLf({"From: Ann <a@b.c>", "Subject: Two", "Date: Tue, 5 Mar 1996 10:20:30 +0100", "",
                  "last"}));
  const struct stat txt = StatOf(one + "txt"), eml = StatOf(one + "eml");
  EXPECT_EQ(eml.st_mtim.tv_sec, txt.st_mtim.tv_sec);
  // The .eml shares the message file's time, and that time is not the mailbox's. It is set by the
  // run, not copied from the source.
  EXPECT_NE(eml.st_mtim.tv_sec, StatOf(f.sourceDir + "/a.mbx").st_mtim.tv_sec);
  // With readOnlyFiles left at its default, both files end with no write bits for anyone.
  EXPECT_EQ(eml.st_mode & 0222, 0u);
  EXPECT_EQ(txt.st_mode & 0222, 0u);
  EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(),
                      " 2 .eml files written for a.mbx"),
            f.observer.status.end());
}

TEST(EmlRun, ATakenCompanionNameNumbersTheMessageFileAndIsLeftAlone) {
  RunFixture f;
  f.options.set(Option::writeEml, "1");
  f.options.set(Option::readOnlyFiles, "0");
  f.addMailbox("a.mbx", Message("One", "body"));
  { std::ofstream(f.destDir + "/One(Ann).eml") << "someone else's"; }
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(FilesIn(f.destDir), (Lines{"One(Ann).eml", "One(Ann)1.eml", "One(Ann)1.txt"}));
  EXPECT_EQ(ReadWholeFile(f.destDir + "/One(Ann).eml"), "someone else's");
}

TEST(EmlRun, OffWritesNoCompanionAndNoLine) {
  RunFixture f;
  // writeEml is left unset and PDFs are turned off, so only the message file appears.
  f.options.set(Option::writePdf, "0");
  f.addMailbox("a.mbx", Message("One", "body"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(FilesIn(f.destDir), Lines{"One(Ann).txt"});
  for (const std::string& line : f.observer.status)
    EXPECT_EQ(line.find("written for"), std::string::npos);
}

// The exact text of the retry box shown after a failed write, where the answer true stands for OK
// and false for Cancel.
const std::string kDiskFullBox =
    "retry:  61: Error writing file(s) to their destination.\r\n\r\nDisk full.\r\n\r\n"
    "Correct the problem and click OK to continue, or Cancel to quit";

struct FailureCase {
  const char* name;
  Op op;
  // Create and Write fail on their second call, since the message file's call comes first. Close
  // fails on its first call, because the companion is closed before the message file.
  int nth;  // the companion's call: the message file is created first and closed last
};

class CompanionWriteFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CompanionWriteFailure, OkWritesItWhole) {
  RunFixture f;
  f.options.set(Option::writeEml, "1");
  f.options.set(Option::readOnlyFiles, "0");
  f.addMailbox("a.mbx", Message("One", "body"));
  f.platform.failOn(GetParam().op, ENOSPC, GetParam().nth);
  // One answer, OK, so the run retries once; the box list then proves the failure was met exactly
  // once and the companion still came out whole.
  f.observer.answers = {true};
  EXPECT_EQ(f.run(RunThreads::One), RunResult::Completed);
  EXPECT_EQ(f.observer.boxes, Lines{kDiskFullBox});
  EXPECT_EQ(ReadWholeFile(f.destDir + "/One(Ann).eml"),
            CrLf({"From: Ann <a@b.c>", "Subject: One", "Date: Tue, 5 Mar 1996 10:20:30 +0100", "",
                  "body"}));
}

TEST_P(CompanionWriteFailure, CancelEndsTheRunWithoutTheIncompleteFile) {
  RunFixture f;
  f.options.set(Option::writeEml, "1");
  f.options.set(Option::readOnlyFiles, "0");
  // Two messages, so that a Cancel is seen to stop the run before the second message's files are
  // written at all.
  f.addMailbox("a.mbx", Message("One", "body") + Message("Two", "body"));
  f.platform.failOn(GetParam().op, EIO, GetParam().nth);
  f.observer.answers = {false};
  EXPECT_EQ(f.run(RunThreads::One), RunResult::EndedEarly);
  EXPECT_EQ(FilesIn(f.destDir), Lines{"One(Ann).txt"});
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, CompanionWriteFailure,
                         testing::Values(FailureCase{"Create", Op::Create, 2},
                                         FailureCase{"Write", Op::Write, 2},
                                         FailureCase{"Close", Op::Close, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// Records what the run hands it; fails when told to.
class RecordingDocumentWriter : public DocumentWriter {
 public:
  // Every message is recorded, including those that fail, which is why messages is mutable under a
  // const write. On failure out stays untouched and error carries the reason. On success the
  // output holds the title, so a test can tell whose PDF a file is.
  bool write(const DocumentMessage& message, std::string& out, std::string& error) const override {
    messages.push_back(message);
    if (fail) {
      error = "no fonts";
      return false;
    }
    out = "%PDF " + message.title;
    return true;
  }
  mutable std::vector<DocumentMessage> messages;
  bool fail = false;
};

TEST(PdfRun, HandsTheWriterTheMessageAndWritesWhatItMade) {
  RunFixture f;
  RecordingDocumentWriter writer;
  f.inputs.documentWriter = &writer;
  f.options.set(Option::writePdf, "1");
  f.options.set(Option::htmlOutput, "1");
  f.options.set(Option::fileExtension, "htm");
  // A subject length of 3 shortens the file names, which lets the test show the writer still gets
  // the whole subject.
  f.options.set(Option::subjectLength, "3");
  f.addMailbox("a.mbx", Message("Longer subject", "a < b & c"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  ASSERT_EQ(writer.messages.size(), 1u);
  const DocumentMessage& m = writer.messages[0];
  EXPECT_EQ(m.title, "Longer subject");  // whole, though the file name is cut
  EXPECT_EQ(m.author, "Ann");
  EXPECT_EQ(m.date.year, 1996);
  EXPECT_EQ(m.date.hour, 10);
  // The writer gets plain text: HTML characters stay unescaped, and there is no "<br>" and no CR,
  // even though the message file is an HTML page.
  EXPECT_NE(m.text.find("\na < b & c\n"), std::string::npos) << m.text;
  EXPECT_EQ(m.text.find("<br>"), std::string::npos) << m.text;
  EXPECT_EQ(m.text.find('\r'), std::string::npos);
  const Lines files = FilesIn(f.destDir);
  ASSERT_EQ(files.size(), 2u);
  // Sorted names put the .htm page before the PDF, which sits beside it under the same base name.
  EXPECT_EQ(files[0].substr(files[0].size() - 4), ".htm");
  EXPECT_EQ(ReadWholeFile(f.destDir + "/" + files[1]), "%PDF Longer subject");
  EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(),
                      " 1 PDF files written for a.mbx ( 0 failed)"),
            f.observer.status.end());
}

TEST(PdfRun, ADocumentNotMadeIsCountedAndTheRunGoesOn) {
  RunFixture f;
  RecordingDocumentWriter writer;
  // Both messages fail, so the run is seen to go on after the first failure. The status gives a
  // count and one line per failure, naming the message file and the writer's error.
  writer.fail = true;
  f.inputs.documentWriter = &writer;
  f.options.set(Option::writePdf, "1");
  f.addMailbox("a.mbx", Message("One", "body") + Message("Two", "body"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(FilesIn(f.destDir), (Lines{"One(Ann).txt", "Two(Ann).txt"}));
  EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(),
                      " 0 PDF files written for a.mbx ( 2 failed)"),
            f.observer.status.end());
  EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(),
                      "No PDF made for '" + f.destDir + "/One(Ann).txt': no fonts"),
            f.observer.status.end());
}

TEST(PdfRun, DecodedImagePartsReachTheWriter) {
  RunFixture f;
  RecordingDocumentWriter writer;
  f.inputs.documentWriter = &writer;
  f.options.set(Option::writePdf, "1");
  f.options.set(Option::decodeMime, "1");
  // Only the image/png part must reach the writer, decoded from base64 to its four bytes; the zip
  // part must not appear among the images, and the text part's words stay in the text.
  f.addMailbox("a.mbx", CrLf({"From a@b.c Tue Mar  5 10:20:30 1996",
                              "From: Ann <a@b.c>",
                              "Subject: Pictures",
                              "MIME-Version: 1.0",
                              "Content-Type: multipart/mixed; boundary=\"b\"",
                              "",
                              "--b",
                              "Content-Type: text/plain",
                              "",
                              "see",
                              "--b",
                              "Content-Type: image/png",
                              "Content-Transfer-Encoding: base64",
                              "",
                              "iVBORw==",
                              "--b",
                              "Content-Type: application/zip",
                              "Content-Transfer-Encoding: base64",
                              "",
                              "UEsDBA==",
                              "--b--"}));
  EXPECT_EQ(f.run(), RunResult::Completed);
  ASSERT_EQ(writer.messages.size(), 1u);
  ASSERT_EQ(writer.messages[0].images.size(), 1u);
  EXPECT_EQ(writer.messages[0].images[0].contentType, "image/png");
  EXPECT_EQ(writer.messages[0].images[0].bytes, std::string("\x89PNG", 4));
  EXPECT_NE(writer.messages[0].text.find("see"), std::string::npos);
}

}  // namespace
}  // namespace parlune::test
