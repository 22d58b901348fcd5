// index.htm in the destination: its rows read back from the comment block
// (and only what passes the checks), rows merged run after run, texts that
// stay text, and the page left alone when it is not this program's.
#include "core/engine/destination_index.h"

#include <gtest/gtest.h>

#include "support/case_names.h"
#include "support/run_fixture.h"

namespace parlune {
namespace {

using test::ReadWholeFile;

const ArchiveRow kRow{"box.index.htm", "box.dates.htm", "box", 12, "2001-02-03", "2001-04-05"};

TEST(ArchiveBlock, RowsComeBackAsTheyWent) {
  const std::vector<ArchiveRow> rows = {
      kRow,
      {"Work/Projects.index.htm", "Work/Projects.dates.htm",
       "Work/Projects \"x\" <y> caf\xC3\xA9 -->", 0, "", ""},
      {"notes..old/a..b.index.htm", "notes..old/a..b.dates.htm", "notes..old/a..b", 3, "", ""},
  };
  const std::string page = RenderDestinationIndex(rows, "2026-01-02 03:04:05");
  EXPECT_EQ(ReadArchiveBlock(page), rows);
  // The block holds one comment end, its own, and the mailbox name shows escaped.
  const auto open = page.find("<!-- parlune-archive");
  EXPECT_EQ(page.find("-->", open), page.rfind("-->"));
  EXPECT_NE(page.find("Work/Projects &quot;x&quot; &lt;y&gt; caf\xC3\xA9 --&gt;"),
            std::string::npos);
}

struct TamperCase {
  const char* name;
  const char* line;  // a row line of the block as someone left it
};

class TamperedBlock : public testing::TestWithParam<TamperCase> {};

// A row that does not pass the checks is dropped; the good row beside it stays.
TEST_P(TamperedBlock, RowIsDropped) {
  const std::string good = ArchiveBlock({kRow});
  const std::string block = good.substr(0, good.rfind("-->")) + GetParam().line + "\r\n-->\r\n";
  EXPECT_EQ(ReadArchiveBlock("<html>" + block + "</html>"), std::vector<ArchiveRow>{kRow});
}

const TamperCase kTamperCases[] = {
    {"RawMarkup", "<script>.htm b.htm box 1  "},
    {"SchemeInName", "javascript%3Ax.htm b.htm box 1  "},
    {"ParentFolder", "..%2Fx.htm b.htm box 1  "},
    {"ParentFolderInside", "a%2F..%2F..%2Fx.htm b.htm box 1  "},
    {"ParentFolderInSecondPage", "a.htm a%2F..%2F..%2Fb.htm box 1  "},
    {"EmptyFolderStep", "a%2F%2Fx.htm b.htm box 1  "},
    {"AbsolutePath", "%2Fetc%2Fx.htm b.htm box 1  "},
    {"NotAPage", "x.exe b.htm box 1  "},
    {"ControlCharacter", "x%0A.htm b.htm box 1  "},
    {"CountNotDigits", "a.htm b.htm box 1e9  "},
    {"DateNotIso", "a.htm b.htm box 1 2001-2-3 "},
    {"FieldMissing", "a.htm b.htm box 1 "},
    {"BadEscape", "a%2.htm b.htm box 1  "},
};
INSTANTIATE_TEST_SUITE_P(DestinationIndex, TamperedBlock, testing::ValuesIn(kTamperCases),
                         test::CaseName<TamperCase>);

TEST(ArchiveBlock, MergingReplacesTheRowOfTheSamePage) {
  ArchiveRow newer = kRow;
  newer.messages = 99;
  const ArchiveRow other{"o.index.htm", "o.dates.htm", "o", 1, "", ""};
  EXPECT_EQ(MergedRows({kRow, other}, {newer}), (std::vector<ArchiveRow>{newer, other}));
  EXPECT_EQ(MergedRows({other}, {kRow}), (std::vector<ArchiveRow>{other, kRow}));
}

std::string Message(const std::string& subject, const std::string& date) {
  return test::CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "From: Ann <a@b.c>",
                     "Subject: " + subject, "Date: " + date, "", "body"});
}

struct ArchiveRun : test::RunFixture {
  ArchiveRun() {
    options.setOn(Option::indexPages, true);
    options.setOn(Option::readOnlyFiles, true);
  }
};

// Two runs into one folder: the second keeps the first's mailbox and adds
// its own, whose span goes by the moments the dates name (UTC days): the
// first message's own date still says 1 January.
TEST(DestinationIndexRun, RunsSharingAFolderAreListedTogether) {
  ArchiveRun first;
  first.addMailbox("a.mbx", Message("One", "Tue, 5 Mar 1996 10:00:00 +0000"));
  ASSERT_EQ(first.run(), RunResult::Completed);

  test::RunFixture second;
  second.options = first.options;
  second.inputs.destinationDirectory = first.destDir;
  second.addMailbox("b.mbx", Message("Three", "Sat, 3 Mar 2001 10:00:00 +0100") +
                                 Message("Two", "Mon, 1 Jan 2001 23:30:00 -0500"));
  ASSERT_EQ(second.run(), RunResult::Completed);

  const std::string page = ReadWholeFile(first.destDir + "/index.htm");
  EXPECT_EQ(ReadArchiveBlock(page),
            (std::vector<ArchiveRow>{
                {"a.mbx.index.htm", "a.mbx.dates.htm", "a.mbx", 1, "1996-03-05", "1996-03-05"},
                {"b.mbx.index.htm", "b.mbx.dates.htm", "b.mbx", 2, "2001-01-02", "2001-03-03"}}));
  EXPECT_NE(page.find("<a href=\"b.mbx.index.htm\">b.mbx</a>"), std::string::npos);
  EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
}

TEST(DestinationIndexRun, PageThatIsNotOursIsLeftAlone) {
  ArchiveRun f;
  test::WriteWholeFile(f.destDir + "/index.htm", "<p>my own page</p>");
  f.addMailbox("a.mbx", Message("One", "Tue, 5 Mar 1996 10:00:00 +0000"));
  ASSERT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(ReadWholeFile(f.destDir + "/index.htm"), "<p>my own page</p>");
  bool said = false;
  for (const std::string& line : f.observer.status)
    said = said || line.find("index.htm") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace parlune
