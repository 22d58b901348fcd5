// Whole runs with MIME decoding on: where the parts go, what a taken folder
// name or a failing write does, and how long UTF-8 names are cut.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/utf8.h"
#include "core/engine/run.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using Op = FaultPlatform::Op;

// An mbox message with a MIME multipart body: a text part, then one base64 attachment whose
// Content-Disposition asks for fileName.
std::string MessageWithPart(const std::string& subject, const std::string& fileName) {
  return CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: " + subject, "MIME-Version: 1.0",
               "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
               "Content-Type: text/plain", "", "Body text.", "--b",
               "Content-Type: application/octet-stream",
               "Content-Disposition: attachment; filename=\"" + fileName + "\"",
               "Content-Transfer-Encoding: base64", "", "cGFydCBieXRlcw==", "--b--", ""});
}

// Every entry below dir, directories too, as relative paths, sorted so the comparison does not
// depend on directory order.
std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(entry.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Decoding is on; read-only files and file dates are off unless a test sets them again.
struct DecodingRun : RunFixture {
  DecodingRun() {
    options.set(Option::decodeMime, "1");
    options.set(Option::readOnlyFiles, "0");
    options.set(Option::setFileDates, "0");
  }
};

TEST(SavedParts, GoIntoAFolderNamedAfterTheMessageFile) {
  DecodingRun f;
  // The asked-for name climbs out with ../../, but the part lands as menu.pdf inside the message's
  // folder; with no From line, the sender is Unidentified Sender.
  f.addMailbox("a.mbx", MessageWithPart("Lunch", "../../menu.pdf"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(Tree(f.destDir), (std::vector<std::string>{"Lunch(Unidentified Sender).files",
                                                       "Lunch(Unidentified Sender).files/menu.pdf",
                                                       "Lunch(Unidentified Sender).txt"}));
  EXPECT_EQ(ReadWholeFile(f.destDir + "/Lunch(Unidentified Sender).files/menu.pdf"), "part bytes");
  std::string text = ReadWholeFile(f.destDir + "/Lunch(Unidentified Sender).txt");
  EXPECT_NE(text.find("Body text.\r\n"), std::string::npos);
  EXPECT_NE(text.find("Lunch(Unidentified Sender).files/menu.pdf (application/octet-stream, 10 "
                      "bytes)\r\n"),
            std::string::npos);
  // The third status line: the parts summary for the mailbox.
  EXPECT_EQ(f.observer.status[2], " 1 message parts saved for a.mbx ( 0 failed)");
}

// Turns each %XX into the byte its two hex digits give; a % without two characters after it is
// copied as it is.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The list's link, read as a browser reads a relative link, leads to the part.
TEST(SavedParts, HtmlLinksLeadToTheSavedParts) {
  DecodingRun f;
  f.options.set(Option::htmlOutput, "1");
  f.options.set(Option::fileExtension, "htm");
  f.addMailbox("a.mbx", MessageWithPart("Lunch #1 & 100%", "menü <1>.pdf"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  std::string html = ReadWholeFile(f.destDir + "/Lunch #1 & 100%(Unidentified Sender).htm");
  const std::string open = "<a href=\"";
  std::size_t start = html.find(open);
  ASSERT_NE(start, std::string::npos) << html;
  start += open.size();
  std::string href = html.substr(start, html.find('"', start) - start);
  // Space, #, &, <, > and the quote must all be percent-encoded, so a browser reads the href as a
  // plain relative path.
  EXPECT_EQ(href.find_first_of(" #&<>\""), std::string::npos) << href;
  // Decoding the href and following it from the message file's directory reaches the saved part.
  EXPECT_EQ(ReadWholeFile(f.destDir + "/" + PercentDecoded(href)), "part bytes");
  // The link text keeps ü and escapes < and >.
  EXPECT_NE(html.find("menü &lt;1&gt;.pdf</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("charset=UTF-8"), std::string::npos);
}

// A symbolic link where the folder would go is never written through.
TEST(SavedParts, ATakenFolderNameIsNumberedNotFollowed) {
  DecodingRun f;
  const std::string outside = f.temp.file("outside");
  fs::create_directory(outside);
  // A link under the exact folder name the message would take, pointing outside the destination.
  fs::create_directory_symlink(outside, f.destDir + "/Lunch(Unidentified Sender).files");
  f.addMailbox("a.mbx", MessageWithPart("Lunch", "menu.pdf"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_TRUE(fs::is_empty(outside));
  // The folder is numbered like a taken file name: the 1 goes before .files.
  EXPECT_EQ(ReadWholeFile(f.destDir + "/Lunch(Unidentified Sender)1.files/menu.pdf"), "part bytes");
}

TEST(SavedParts, AFailedWriteIsRetriedAndCounted) {
  DecodingRun f;
  f.addMailbox("a.mbx", MessageWithPart("Lunch", "menu.pdf"));
  f.platform.failOn(Op::Write, ENOSPC, 2);  // the message file is the first write
  // The one answer is to retry, so the part is saved on the second try and no further box is
  // shown.
  f.observer.answers = {true};
  EXPECT_EQ(f.run(), RunResult::Completed);
  ASSERT_EQ(f.observer.boxes.size(), 1u);
  EXPECT_EQ(ReadWholeFile(f.destDir + "/Lunch(Unidentified Sender).files/menu.pdf"), "part bytes");
  // The second-to-last status line: the retried write still counts as a failure.
  EXPECT_EQ(f.observer.status.end()[-2], " 1 message parts saved for a.mbx ( 1 failed)");
}

TEST(SavedParts, CancelAfterAFailedWriteLeavesNoPartialPart) {
  DecodingRun f;
  f.addMailbox("a.mbx", MessageWithPart("Lunch", "menu.pdf"));
  f.platform.failOn(Op::Write, ENOSPC, 2);
  // Answering no ends the run early.
  f.observer.answers = {false};
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  // The failed part is not left behind half written.
  EXPECT_FALSE(fs::exists(f.destDir + "/Lunch(Unidentified Sender).files/menu.pdf"));
}

TEST(SavedParts, AFolderThatCannotBeMadeAsksLikeAnyWrite) {
  DecodingRun f;
  f.addMailbox("a.mbx", MessageWithPart("Lunch", "menu.pdf"));
  // The first directory creation fails; after a yes the folder is made and the part saved.
  f.platform.failOn(Op::MakeDir, EACCES, 1);
  f.observer.answers = {true};
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(f.observer.boxes.size(), 1u);
  EXPECT_TRUE(fs::exists(f.destDir + "/Lunch(Unidentified Sender).files/menu.pdf"));
}

// One message whose parts ask for the given names, in order.
std::string MessageWithParts(const std::vector<std::string>& names) {
  std::vector<std::string> lines = {"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Parts",
                                    "MIME-Version: 1.0",
                                    "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
                                    "Content-Type: text/plain", "", "Body text."};
  // Each part's body is "bytes of " followed by its name, so a file's content shows which
  // asked-for name it came from.
  for (const std::string& name : names)
    lines.insert(lines.end(), {"--b", "Content-Type: application/octet-stream",
                               "Content-Disposition: attachment; filename=\"" + name + "\"", "",
                               "bytes of " + name});
  lines.insert(lines.end(), {"--b--", ""});
  return CrLf(lines);
}

// The parts' files, in the order the message file lists them.
std::vector<std::string> ListedParts(const std::string& messageFile) {
  std::vector<std::string> names;
  const std::string text = ReadWholeFile(messageFile);
  const std::string folder = "Parts(Unidentified Sender).files/";
  // Each listed name runs from the folder prefix up to the " (" that opens its type and size.
  for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
    at += folder.size();
    names.push_back(text.substr(at, text.find(" (", at) - at));
  }
  return names;
}

struct PartNameCase {
  const char* name;
  std::vector<std::string> asked, given;
};

class PartNames : public ::testing::TestWithParam<PartNameCase> {};

// Names asked for more than once are numbered with the first number free
// among the message's parts, a name that looks numbered already included.
TEST_P(PartNames, AreUniqueWithinTheMessage) {
  DecodingRun f;
  f.addMailbox("a.mbx", MessageWithParts(GetParam().asked));
  ASSERT_EQ(f.run(), RunResult::Completed);
  const std::string file = f.destDir + "/Parts(Unidentified Sender).txt";
  EXPECT_EQ(ListedParts(file), GetParam().given);
  // given[i] must hold the bytes of asked[i]: renaming never swaps contents between parts.
  for (std::size_t i = 0; i < GetParam().given.size(); ++i)
    EXPECT_EQ(ReadWholeFile(f.destDir + "/Parts(Unidentified Sender).files/" +
                            GetParam().given[i]),
              "bytes of " + GetParam().asked[i]);
}

// In NumberedNameAskedFor, a.txt and a1.txt are kept; the next two a.txt become a2 and a3, since
// a1 is taken; a second a1.txt becomes a11.txt, its number added to its own stem. In
// NumberTakenBeforeItsTurn, a2.txt is asked for early, so the repeats of a.txt get 1, then 3 and
// 4.
INSTANTIATE_TEST_SUITE_P(
    SavedParts, PartNames,
    ::testing::Values(
        PartNameCase{"Distinct", {"a.txt", "b.txt"}, {"a.txt", "b.txt"}},
        PartNameCase{"Repeated", {"a.txt", "a.txt", "a.txt"}, {"a.txt", "a1.txt", "a2.txt"}},
        PartNameCase{"NumberedNameAskedFor",
                     {"a.txt", "a1.txt", "a.txt", "a.txt", "a1.txt"},
                     {"a.txt", "a1.txt", "a2.txt", "a3.txt", "a11.txt"}},
        PartNameCase{"NumberTakenBeforeItsTurn",
                     {"a.txt", "a2.txt", "a.txt", "a.txt", "a.txt"},
                     {"a.txt", "a2.txt", "a1.txt", "a3.txt", "a4.txt"}},
        PartNameCase{"Interleaved",
                     {"x", "y", "x", "y", "x"},
                     {"x", "y", "x1", "y1", "x2"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A message whose parts carry the given Content-Disposition lines.
std::string MessageWithDispositions(const std::vector<std::string>& dispositions) {
  std::vector<std::string> lines = {"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Parts",
                                    "MIME-Version: 1.0",
                                    "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
                                    "Content-Type: text/plain", "", "Body text."};
  // Each part's body is just "bytes", and its disposition line is given whole.
  for (const std::string& disposition : dispositions)
    lines.insert(lines.end(), {"--b", "Content-Type: application/octet-stream",
                               "Content-Disposition: " + disposition, "", "bytes"});
  lines.insert(lines.end(), {"--b--", ""});
  return CrLf(lines);
}

struct ControlCase {
  const char* name;
  std::string disposition;
  std::string given;
};

class PartNameControls : public ::testing::TestWithParam<ControlCase> {};

// NUL and the other control characters are dropped from a part's name; the
// rest of the name is kept, after a NUL too.
TEST_P(PartNameControls, AreDroppedAndTheRestKept) {
  DecodingRun f;
  f.addMailbox("a.mbx", MessageWithDispositions({GetParam().disposition}));
  ASSERT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(ListedParts(f.destDir + "/Parts(Unidentified Sender).txt"),
            std::vector<std::string>{GetParam().given});
  EXPECT_EQ(ReadWholeFile(f.destDir + "/Parts(Unidentified Sender).files/" + GetParam().given),
            "bytes");
}

// The names use RFC 2231 forms: filename* with a charset and percent-encoding, and numbered
// sections joined in order. A name that is only a NUL falls back to part1.bin.
INSTANTIATE_TEST_SUITE_P(
    SavedParts, PartNameControls,
    ::testing::Values(
        ControlCase{"Nul", "attachment; filename*=utf-8''a%00b.txt", "ab.txt"},
        ControlCase{"NulInLatin1", "attachment; filename*=iso-8859-1''caf%E9%00s.txt",
                    "cafés.txt"},
        ControlCase{"NulInSections",
                    "attachment; filename*0*=utf-8''x%00; filename*1=y.txt", "xy.txt"},
        ControlCase{"OnlyNul", "attachment; filename*=utf-8''%00", "part1.bin"},
        ControlCase{"OtherControls", "attachment; filename*=utf-8''a%01b%09c%7Fd%1B.txt",
                    "abcd.txt"},
        ControlCase{"PlainName", "attachment; filename=\"plain name.txt\"", "plain name.txt"}),
    [](const auto& p) { return std::string(p.param.name); });

// The disk fills while the parts are saved and the user ends the run: the
// box names the part, the message file stands finished and says which
// parts are missing and why, a status line names the message file and the
// part, and the mailbox's summary lines are still written.
TEST(SavedParts, PartsLeftUnsavedAreListedAsMissing) {
  DecodingRun f;
  // Turned back on to check that a run which ends early still finishes the message file.
  f.options.set(Option::setFileDates, "1");
  f.options.set(Option::readOnlyFiles, "1");
  // The second message is never extracted, because the run ends during the first.
  f.addMailbox("a.mbx", MessageWithParts({"one.txt", "two.txt", "three.txt"}) +
                            MessageWithPart("Never", "x.txt"));
  f.platform.failOn(Op::Write, ENOSPC, 3);  // message file, one.txt, then two.txt
  // The one box is answered no, so the run ends at the failed part.
  f.observer.answers = {false};
  EXPECT_EQ(f.run(), RunResult::EndedEarly);

  const std::string folder = f.destDir + "/Parts(Unidentified Sender).files";
  const std::string file = f.destDir + "/Parts(Unidentified Sender).txt";
  ASSERT_EQ(f.observer.boxes.size(), 1u);
  EXPECT_NE(f.observer.boxes[0].find(folder + "/two.txt"), std::string::npos)
      << f.observer.boxes[0];
  // Only one.txt was written; two.txt left no partial file and three.txt was never made.
  EXPECT_EQ(Tree(f.destDir), (std::vector<std::string>{"Parts(Unidentified Sender).files",
                                                       "Parts(Unidentified Sender).files/one.txt",
                                                       "Parts(Unidentified Sender).txt"}));
  const std::string text = ReadWholeFile(file);
  // Sizes are the lengths of the part bodies: "bytes of one.txt" is 16 characters and "bytes of
  // three.txt" is 18.
  EXPECT_NE(text.find("files/one.txt (application/octet-stream, 16 bytes)\r\n"), std::string::npos);
  EXPECT_NE(text.find("files/two.txt (application/octet-stream, 16 bytes) not saved: 61: Disk "
                      "full.\r\n"),
            std::string::npos)
      << text;
  // three.txt was never tried, so it is listed with the end of the run as the reason.
  EXPECT_NE(text.find("files/three.txt (application/octet-stream, 18 bytes) not saved: the run "
                      "ended before it\r\n"),
            std::string::npos)
      << text;
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);         // finished: read-only
  EXPECT_LT(st.st_mtim.tv_sec, 900000000);  // finished: dated 1996

  const std::vector<std::string>& status = f.observer.status;
  ASSERT_GE(status.size(), 4u);
  // Four lines from the end: the failure line, then the extraction and parts summaries.
  EXPECT_EQ(status.end()[-4], "Saving part '" + folder + "/two.txt' of '" + file +
                                  "' failed (61: Disk full.): 2 of its 3 parts not saved, listed "
                                  "as missing in the message file");
  EXPECT_EQ(status.end()[-3], " 1 messages extracted from a.mbx at " + std::string(kFixedNow));
  EXPECT_EQ(status.end()[-2], " 1 message parts saved for a.mbx ( 1 failed)");
}

// A message nested deeper than the walk goes keeps its deepest content as
// text, and says so whatever the status setting.
TEST(SavedParts, ContentNestedTooDeepIsKeptAsText) {
  DecodingRun f;
  std::vector<std::string> lines = {"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Deep",
                                    "MIME-Version: 1.0"};
  constexpr int kLevels = 40;
  // Forty multipart levels, each opening with its own boundary b0, b1 and so on, with the text
  // part at the bottom.
  for (int i = 0; i < kLevels; ++i)
    lines.insert(lines.end(),
                 {"Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"", "",
                  "--b" + std::to_string(i)});
  lines.insert(lines.end(), {"Content-Type: text/plain", "", "deepest words"});
  // Closed innermost first, b39 down to b0, so every boundary is properly nested.
  for (int i = kLevels - 1; i >= 0; --i) lines.push_back("--b" + std::to_string(i) + "--");
  f.addMailbox("a.mbx", CrLf(lines));
  ASSERT_EQ(f.run(), RunResult::Completed);
  const std::string file = f.destDir + "/Deep(Unidentified Sender).txt";
  EXPECT_NE(ReadWholeFile(file).find("deepest words"), std::string::npos) << ReadWholeFile(file);
  EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(),
                      "Parts nested too deep in '" + file +
                          "': the deepest are kept as text in the message file"),
            f.observer.status.end());
}

// Two messages whose long UTF-8 subjects give the same capped name: both
// names stay within the cap, are valid UTF-8, and differ.
TEST(DecodedNames, LongUtf8NamesAreCutBetweenCharactersAndNumbered) {
  DecodingRun f;
  // With 255, the subject-length option does not cut the 200 characters, so the name cap alone
  // does the cutting.
  f.options.set(Option::subjectLength, "255");
  std::string subject;
  // 100 pairs of ü (2 bytes) and € (3 bytes): 200 characters and 500 bytes, far over a 253-byte
  // name.
  for (int i = 0; i < 100; ++i) subject += "ü€";
  f.addMailbox("a.mbx", MessageWithPart(subject, "x") + MessageWithPart(subject, "x"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  std::vector<std::string> files;
  // Regular files only, so the .files folders of the parts are left out.
  for (const auto& entry : fs::directory_iterator(f.destDir))
    if (entry.is_regular_file()) files.push_back(entry.path().filename());
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& name : files) {
    EXPECT_LE(name.size(), 253u) << name;
    EXPECT_TRUE(IsValidUtf8(name)) << name;
  }
  EXPECT_NE(files[0], files[1]);
}

TEST(DecodedNames, TrunCountsCharacters) {
  DecodingRun f;
  // Five characters: the expected name holds five Ü, ten bytes in UTF-8, so the length counts
  // characters, not bytes.
  f.options.set(Option::subjectLength, "5");
  f.options.set(Option::includeSender, "0");
  f.addMailbox("a.mbx",
               CrLf({"From a@b.c Tue Mar  5 10:20:30 1996",
                     "Subject: =?utf-8?Q?=C3=9C=C3=9C=C3=9C=C3=9C=C3=9C=C3=9C?=", "", "x"}));
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_TRUE(fs::exists(f.destDir + "/ÜÜÜÜÜ.txt"));
}

}  // namespace
}  // namespace parlune::test
