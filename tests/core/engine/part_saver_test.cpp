// Whole runs with MIME decoding on: where the parts go, what a taken folder
// name or a failing write does, and how long UTF-8 names are cut.
#include <gtest/gtest.h>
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

std::string MessageWithPart(const std::string& subject, const std::string& fileName) {
  return CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: " + subject, "MIME-Version: 1.0",
               "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
               "Content-Type: text/plain", "", "Body text.", "--b",
               "Content-Type: application/octet-stream",
               "Content-Disposition: attachment; filename=\"" + fileName + "\"",
               "Content-Transfer-Encoding: base64", "", "cGFydCBieXRlcw==", "--b--", ""});
}

std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(entry.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

struct DecodingRun : RunFixture {
  DecodingRun() {
    options.set(Option::decodemime, "1");
    options.set(Option::readonly, "0");
    options.set(Option::chanfiledate, "0");
  }
};

TEST(SavedParts, GoIntoAFolderNamedAfterTheMessageFile) {
  DecodingRun f;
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
  EXPECT_EQ(f.observer.status[2], " 1 message parts saved for a.mbx ( 0 failed)");
}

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
  f.options.set(Option::addhtml, "1");
  f.options.set(Option::extetext, "htm");
  f.addMailbox("a.mbx", MessageWithPart("Lunch #1 & 100%", "menü <1>.pdf"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  std::string html = ReadWholeFile(f.destDir + "/Lunch #1 & 100%(Unidentified Sender).htm");
  const std::string open = "<a href=\"";
  std::size_t start = html.find(open);
  ASSERT_NE(start, std::string::npos) << html;
  start += open.size();
  std::string href = html.substr(start, html.find('"', start) - start);
  EXPECT_EQ(href.find_first_of(" #&<>\""), std::string::npos) << href;
  EXPECT_EQ(ReadWholeFile(f.destDir + "/" + PercentDecoded(href)), "part bytes");
  EXPECT_NE(html.find("menü &lt;1&gt;.pdf</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("charset=UTF-8"), std::string::npos);
}

// A symbolic link where the folder would go is never written through.
TEST(SavedParts, ATakenFolderNameIsNumberedNotFollowed) {
  DecodingRun f;
  const std::string outside = f.temp.file("outside");
  fs::create_directory(outside);
  fs::create_directory_symlink(outside, f.destDir + "/Lunch(Unidentified Sender).files");
  f.addMailbox("a.mbx", MessageWithPart("Lunch", "menu.pdf"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(ReadWholeFile(f.destDir + "/Lunch(Unidentified Sender)1.files/menu.pdf"), "part bytes");
}

TEST(SavedParts, AFailedWriteIsRetriedAndCounted) {
  DecodingRun f;
  f.addMailbox("a.mbx", MessageWithPart("Lunch", "menu.pdf"));
  f.platform.failOn(Op::Write, ENOSPC, 2);  // the message file is the first write
  f.observer.answers = {true};
  EXPECT_EQ(f.run(), RunResult::Completed);
  ASSERT_EQ(f.observer.boxes.size(), 1u);
  EXPECT_EQ(ReadWholeFile(f.destDir + "/Lunch(Unidentified Sender).files/menu.pdf"), "part bytes");
  EXPECT_EQ(f.observer.status.end()[-2], " 1 message parts saved for a.mbx ( 1 failed)");
}

TEST(SavedParts, CancelAfterAFailedWriteLeavesNoPartialPart) {
  DecodingRun f;
  f.addMailbox("a.mbx", MessageWithPart("Lunch", "menu.pdf"));
  f.platform.failOn(Op::Write, ENOSPC, 2);
  f.observer.answers = {false};
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  EXPECT_FALSE(fs::exists(f.destDir + "/Lunch(Unidentified Sender).files/menu.pdf"));
}

TEST(SavedParts, AFolderThatCannotBeMadeAsksLikeAnyWrite) {
  DecodingRun f;
  f.addMailbox("a.mbx", MessageWithPart("Lunch", "menu.pdf"));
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
  for (std::size_t i = 0; i < GetParam().given.size(); ++i)
    EXPECT_EQ(ReadWholeFile(f.destDir + "/Parts(Unidentified Sender).files/" +
                            GetParam().given[i]),
              "bytes of " + GetParam().asked[i]);
}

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

// Two messages whose long UTF-8 subjects give the same capped name: both
// names stay within the cap, are valid UTF-8, and differ.
TEST(DecodedNames, LongUtf8NamesAreCutBetweenCharactersAndNumbered) {
  DecodingRun f;
  f.options.set(Option::trun, "255");
  std::string subject;
  for (int i = 0; i < 100; ++i) subject += "ü€";
  f.addMailbox("a.mbx", MessageWithPart(subject, "x") + MessageWithPart(subject, "x"));
  EXPECT_EQ(f.run(), RunResult::Completed);
  std::vector<std::string> files;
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
  f.options.set(Option::trun, "5");
  f.options.set(Option::inclsend, "0");
  f.addMailbox("a.mbx",
               CrLf({"From a@b.c Tue Mar  5 10:20:30 1996",
                     "Subject: =?utf-8?Q?=C3=9C=C3=9C=C3=9C=C3=9C=C3=9C=C3=9C?=", "", "x"}));
  EXPECT_EQ(f.run(), RunResult::Completed);
  EXPECT_TRUE(fs::exists(f.destDir + "/ÜÜÜÜÜ.txt"));
}

}  // namespace
}  // namespace parlune::test
