// The hostile corpus: mailboxes and destinations built to make a run write
// outside its destination, follow a planted link, hang on a device, lose
// text, or let mail text become markup. Each case lives in
// tests/data/hostile/<case>/, in the format that tests/support/case_runner.h
// describes (the "#" lines of case.txt say what must come of it).
//
// Beyond its own expectations every case must: complete; leave every entry
// planted in or beside the destination as it was; write nothing outside the
// destination; give every message file a sound name; and, in HTML, pass the
// strict scanner. The huge cases (a 100 MB line, a million-line message) are
// generated here rather than kept as files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/engine/run.h"
#include "support/case_names.h"
#include "support/case_runner.h"
#include "support/output_checks.h"
#include "support/run_fixture.h"
#include "support/strict_html.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using ::parlune::test::PrintTo;
using Lines = std::vector<std::string>;

const fs::path kCorpus = fs::path(PARLUNE_TEST_DATA_DIR) / "hostile";

class Hostile : public testing::TestWithParam<CaseFolder> {};

TEST_P(Hostile, OutcomeAsStated) {
  CaseRun run;
  RunCase(GetParam(), run);
  if (HasFatalFailure()) return;
  const RunFixture& f = run.f;
  EXPECT_EQ(run.result, RunResult::Completed);
  EXPECT_TRUE(f.observer.boxes.empty()) << f.observer.boxes.front();

  // What every case must hold.
  EXPECT_EQ(OutsideDestination(f), run.outsideBefore)
      << "something outside the destination changed";
  for (const Planted& p : run.planted) {
    const auto st = fs::symlink_status(p.path);
    switch (p.kind) {
      case Planted::Link:
        EXPECT_TRUE(fs::is_symlink(st) && fs::read_symlink(p.path) == p.target) << p.path;
        break;
      case Planted::Fifo:
        EXPECT_TRUE(fs::is_fifo(st)) << p.path;
        break;
      case Planted::Directory:
        EXPECT_TRUE(fs::is_directory(st) && fs::is_empty(p.path)) << p.path;
        break;
    }
  }
  const bool html = f.options.isOn(Option::htmlOutput);
  for (const std::string& path : SavedPaths(f.observer.status)) {
    const std::string name = fs::path(path).filename();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(f.destDir)) << path;
    EXPECT_EQ(BadFileName(name), "") << name;
    if (html) {
      EXPECT_EQ(ForeignMarkupInFile(ReadWholeFile(path), f.options.isOn(Option::enrichedToHtml)),
                "")
          << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, Hostile, testing::ValuesIn(CaseFoldersIn(kCorpus)), CaseTestName);

// ------------------------------------------------------------ huge input

// A line of 100 MB, in text with the entire header kept: the line comes
// out whole, and the message after it is untouched.
TEST(HostileHuge, LineOf100Megabytes) {
  RunFixture f;
  SetConservingOptions(f.options);
  std::string mailbox = "From a@b.c Tue Mar  5 10:20:30 1996\r\nSubject: Big\r\n\r\n";
  static constexpr char kPiece[] = "<script>x</script> \t\0\xff http://h.org/ ";
  const std::string piece(kPiece, sizeof kPiece - 1);
  const std::size_t pieces = (100u << 20) / piece.size();
  mailbox.reserve(mailbox.size() + pieces * piece.size() + 200);
  for (std::size_t i = 0; i < pieces; ++i) mailbox += piece;
  mailbox += "\r\nFrom a@b.c Wed Mar  6 10:20:30 1996\r\nSubject: After\r\n\r\nsmall\r\n";
  f.addMailbox("big.mbx", mailbox);
  ASSERT_EQ(f.run(), RunResult::Completed);
  const Lines saved = SavedPaths(f.observer.status);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(ReadWholeFile(saved[0]) + ReadWholeFile(saved[1]) == mailbox);
}

// A long line of hostile markup (2 MB) in HTML with enriched text converted:
// every piece of it comes out marked up the same way, with no foreign markup.
TEST(HostileHuge, LongHostileLineInHtml) {
  RunFixture f;
  f.options.setOn(Option::htmlOutput, true);
  f.options.setOn(Option::enrichedToHtml, true);
  f.options.set(Option::statusDetail, "Everything");
  const std::string piece = "<bold>a</bold> <script>x http://h.org/\"y <<z> ";
  std::string line;
  while (line.size() + piece.size() <= (2u << 20)) line += piece;
  const std::size_t pieces = line.size() / piece.size();
  f.addMailbox("big.mbx", CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Big", "Status: RO",
                                "", line}));
  ASSERT_EQ(f.run(), RunResult::Completed);
  const Lines saved = SavedPaths(f.observer.status);
  ASSERT_EQ(saved.size(), 1u);
  const std::string html = ReadWholeFile(saved[0]);
  EXPECT_EQ(ForeignMarkupInFile(html, true), "");
  const std::string marked =
      "<b>a</b> &lt;script&gt;<!?>x <a href=\"http://h.org/%22y\">http://h.org/\"y</a> &lt;z&gt; ";
  std::size_t count = 0;
  for (std::size_t at = html.find(marked); at != std::string::npos;
       at = html.find(marked, at + marked.size()))
    ++count;
  EXPECT_EQ(count, pieces);
}

// One message of a million lines, in text with the entire header kept: all
// of them come out, in order.
TEST(HostileHuge, MessageOfAMillionLines) {
  RunFixture f;
  SetConservingOptions(f.options);
  std::string mailbox = "From a@b.c Tue Mar  5 10:20:30 1996\r\nSubject: Long\r\n\r\n";
  for (int i = 0; i < 1000000; ++i) mailbox += "line " + std::to_string(i) + "\r\n";
  f.addMailbox("long.mbx", mailbox);
  ASSERT_EQ(f.run(), RunResult::Completed);
  const Lines saved = SavedPaths(f.observer.status);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(ReadWholeFile(saved[0]), mailbox);
  EXPECT_EQ(f.observer.status[f.observer.status.size() - 2],
            " 1 messages extracted from long.mbx at " + std::string(kFixedNow));
}

}  // namespace
}  // namespace parlune::test
