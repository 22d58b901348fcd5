// parlune-extract --manifest: one CSV row per message file that exists when
// the run ends, whatever skipped, renamed, failed or cancelled on the way.
#include "cli/manifest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "cli/cli.h"
#include "support/case_names.h"
#include "support/fault_platform.h"
#include "support/run_fixture.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

using ::parlune::test::PrintTo;
using Rows = std::vector<std::vector<std::string>>;

// RFC 4180 records, each ended by CR LF; a quoted field may hold anything.
Rows ParseCsv(const std::string& text) {
  Rows rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  // One flag, `quoted`, runs from an opening quote to its closing one. Inside it every character
  // is text, CR and LF included, except a doubled quote, which adds one quote. Outside it a comma
  // ends a field, and only the pair CR LF ends a record.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty()) {
      // A quote opens a quoted field only while the field is still empty; a quote after other text
      // is kept as a plain character.
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      // Skips the LF of the pair. A lone CR outside quotes falls through to the last branch and
      // stays in the field.
      ++i;
    } else {
      // A bare LF fails the expectation but is still kept, so parsing goes on and the row
      // comparison still shows what follows.
      EXPECT_NE(c, '\n') << "a bare line feed outside quotes";
      field += c;
    }
  }
  // Anything left in `field` or `row` is text after the last CR LF. An empty input gives no rows
  // and passes.
  EXPECT_TRUE(field.empty() && row.empty()) << "the last record is not ended by CR LF";
  return rows;
}

// One message, built as a list of lines and handed to CrLf: the From_ line, the From, Subject and
// Date headers, an optional extra header, a blank line and a one-line body. The sender is always
// Ann Example.
std::string Message(const std::string& subject, const std::string& date,
                    const std::string& extra = "") {
  std::vector<std::string> lines = {"From ann@b.c Tue Mar  5 10:20:30 1996",
                                    "From: Ann Example <ann@b.c>", "Subject: " + subject,
                                    "Date: " + date};
  if (!extra.empty()) lines.push_back(extra);
  lines.insert(lines.end(), {"", "body"});
  return CrLf(lines);
}

// Sets the interrupt count (Cancel) when the nth file is created.
class CancellingPlatform : public FaultPlatform {
 public:
  // Keeps a reference to the caller's counter, so that counter must outlive the platform. Both
  // create paths share `creates_`.
  CancellingPlatform(std::atomic<int>& interrupts, int nth) : interrupts_(interrupts), nth_(nth) {}
  std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) override {
    // The interrupt is raised before the base call, so the nth file is still created, and the
    // cancel test expects it to be written and listed.
    if (++creates_ == nth_) interrupts_ = 1;
    return FaultPlatform::createFile(path, error);
  }
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override {
    auto file = FaultPlatform::createNewFile(path, taken, error);
    if (!taken && ++creates_ == nth_) interrupts_ = 1;  // a taken name creates nothing
    return file;
  }

 private:
  std::atomic<int>& interrupts_;
  int nth_;
  int creates_ = 0;
};

// Six messages in one mailbox. Index 1 falls outside the date range. Index 2 repeats the subject,
// sender and date of index 0. Index 3's subject has a comma, quotes and a high byte. Indexes 4 and
// 5 are plain. The mailbox and manifest sit in `src` and message files in `dest`, while
// `attachments` holds the file named by index 0's X-Attachments header.
struct ManifestRun : ::testing::Test {
  ManifestRun() {
    attachments.write("report.doc", "report");
    const std::string date = "Tue, 5 Mar 1996 10:20:30 +0000";
    const std::vector<std::string> messages = {
        Message("Same", date, "X-Attachments: C:\\OLD\\report.doc;"),
        Message("Late", "Mon, 5 Mar 2007 10:20:30 +0000"),  // outside the date range
        Message("Same", date),                              // renamed
        Message("Comma, \"quoted\" caf\xE9", date),
        Message("Fourth", "Wed, 6 Mar 1996 08:00:00 +0000"),
        Message("Fifth", date),
    };
    for (const auto& m : messages) {
      // Each offset is taken before its message is appended, so it is the byte position of that
      // message's From_ line.
      offsets.push_back(static_cast<std::int64_t>(box.size()));
      box += m;
    }
    mailbox = src.write("in.mbx", box);
    manifest = src.file("run.csv");
  }

  int run(Platform& platform, std::atomic<int>* interrupts = nullptr) {
    cli::CliEnvironment env;
    env.platform = &platform;
    env.interrupts = interrupts;
    std::ostringstream out, err;
    // With alldates=0 the 2007 message is skipped. With copyxatt=1, -a and --attachment-dir, index
    // 0's X-Attachments entry is copied and counted. Standard output is dropped, and standard
    // error is kept in `errText`.
    int status =
        cli::RunCli({"-d", dest.path(), "-o", "alldates=0", "-o", "copyxatt=1", "-a",
                     "--attachment-dir", attachments.path(), "--manifest", manifest, mailbox},
                    out, err, env);
    errText = err.str();
    return status;
  }

  // One expected record, in kHeader's column order: the mailbox path, the offset as decimal text,
  // the file under `dest` joined by a slash, the date, the sender's display name alone, the
  // subject and the attachment count.
  std::vector<std::string> row(std::size_t message, const std::string& file,
                               const std::string& date, const std::string& subject,
                               const std::string& attachmentsSaved) const {
    return {mailbox,
            std::to_string(offsets[message]),
            dest.path() + "/" + file,
            date,
            "Ann Example",
            subject,
            attachmentsSaved};
  }

  TempDir src, dest, attachments;
  std::string box, mailbox, manifest, errText;
  std::vector<std::int64_t> offsets;
};

const std::vector<std::string> kHeader = {"mailbox", "offset",  "file",       "date",
                                          "sender",  "subject", "attachments"};

TEST_F(ManifestRun, CancelLeavesRowsForTheFilesWrittenAndNoneForSkippedMessages) {
  std::atomic<int> interrupts{0};
  // The manifest is the first file created, so the fifth create is index 4's file, because index 1
  // makes none. Its file and row are kept, and index 5 gets neither.
  CancellingPlatform platform(interrupts, 1 + 4);  // the manifest, then the 4th message file
  EXPECT_EQ(run(platform, &interrupts), 1);

  const std::string iso = "1996-03-05T10:20:30";
  // Index 1 and index 5 have no rows. Index 2's name gains a 1 because index 0 took the name.
  // Index 3's file name has blanks for the quotes and the high byte, while its subject column
  // keeps the quotes and carries the byte as two bytes.
  Rows expected = {
      kHeader, row(0, "Same(Ann Example).txt", iso, "Same", "1"),
      row(2, "Same(Ann Example)1.txt", iso, "Same", "0"),
      row(3, "Comma,  quoted  caf (Ann Example).txt", iso, "Comma, \"quoted\" caf\xC3\xA9", "0"),
      row(4, "Fourth(Ann Example).txt", "1996-03-06T08:00:00", "Fourth", "0")};
  EXPECT_EQ(ParseCsv(ReadWholeFile(manifest)), expected);
  // Starts at 1 to skip the header. Each listed file must exist, and each offset must land on a
  // message's "From ".
  for (std::size_t i = 1; i < expected.size(); ++i) {
    EXPECT_TRUE(std::filesystem::exists(expected[i][2])) << expected[i][2];
    EXPECT_EQ(box.compare(std::stoul(expected[i][1]), 5, "From "), 0) << expected[i][1];
  }
  EXPECT_FALSE(std::filesystem::exists(dest.path() + "/Fifth(Ann Example).txt"));
}

TEST_F(ManifestRun, FileRemovedAfterAWriteFailureGetsNoRow) {
  FaultPlatform platform;
  // Writes: the header, the first file, its row, then the second file: fails.
  platform.failOn(FaultPlatform::Op::Write, ENOSPC, 4);
  EXPECT_EQ(run(platform), 1);
  Rows rows = ParseCsv(ReadWholeFile(manifest));
  // Only the header and index 0's row are left. Index 2's file, whose write failed, is removed and
  // gets no row, and no later message has a row either.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], row(0, "Same(Ann Example).txt", "1996-03-05T10:20:30", "Same", "1"));
  EXPECT_FALSE(std::filesystem::exists(dest.path() + "/Same(Ann Example)1.txt"));
}

TEST_F(ManifestRun, ManifestThatCannotBeCreatedIsAUsageErrorBeforeAnythingIsWritten) {
  FaultPlatform platform;
  manifest = src.file("no-such-dir/run.csv");
  // Status 2 with `dest` still empty shows the manifest is created before any message file is
  // written.
  EXPECT_EQ(run(platform), 2);
  EXPECT_NE(errText.find("cannot create manifest"), std::string::npos) << errText;
  EXPECT_TRUE(std::filesystem::is_empty(dest.path()));
}

TEST_F(ManifestRun, LostRowsMakeTheExitStatusOne) {
  FaultPlatform platform;
  platform.failOn(FaultPlatform::Op::Write, EIO, 3);  // the first row
  EXPECT_EQ(run(platform), 1);
  EXPECT_NE(errText.find("is incomplete"), std::string::npos) << errText;
}

struct CsvCase {
  const char* name;
  std::string text;
  std::string field;
};

class CsvFieldTest : public testing::TestWithParam<CsvCase> {};

// Quoted only when the text holds a comma, a quote or a line end of any
// kind; a quoted field reads back as the text.
TEST_P(CsvFieldTest, QuotedOnlyWhenItMustBe) {
  const CsvCase& c = GetParam();
  EXPECT_EQ(cli::CsvField(c.text), c.field);
  // Adding ",x" and CR LF makes one whole record. The field must parse back to exactly `text`
  // beside "x", so a quoted field has to decode and an unquoted one has to hold no comma or line
  // end.
  EXPECT_EQ(ParseCsv(c.field + ",x\r\n"), (Rows{{c.text, "x"}}));
}

// OnlyAQuote shows the doubling: one quote becomes an opening quote, two quotes for the one
// inside, and a closing quote. Leading and trailing blanks are kept unquoted.
INSTANTIATE_TEST_SUITE_P(
    Manifest, CsvFieldTest,
    testing::Values(CsvCase{"Plain", "plain text", "plain text"}, CsvCase{"Empty", "", ""},
                    CsvCase{"Comma", "a,b", "\"a,b\""},
                    CsvCase{"Quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
                    CsvCase{"CrLf", "two\r\nlines", "\"two\r\nlines\""},
                    CsvCase{"LoneLf", "two\nlines", "\"two\nlines\""},
                    CsvCase{"LoneCr", "two\rlines", "\"two\rlines\""},
                    CsvCase{"OnlyAQuote", "\"", "\"\"\"\""},
                    CsvCase{"BlanksAndSemicolonsNeedNoQuotes", " a; b ", " a; b "}),
    CaseName<CsvCase>);

struct FormulaCase {
  const char* name;
  std::string text;
  std::string field;
};

class ManifestFormula : public testing::TestWithParam<FormulaCase> {};

// A spreadsheet runs a cell that begins with =, +, -, @, tab or CR.
TEST_P(ManifestFormula, CellsThatWouldRunAsFormulasAreText) {
  // Only the output is compared, since the added apostrophe becomes part of the text and would not
  // read back as the input.
  EXPECT_EQ(cli::CsvField(GetParam().text), GetParam().field);
}

// The apostrophe comes first and the usual quoting is applied after it, so the equals case with
// inner quotes and the CR case end up with the apostrophe inside the quotes. These get no
// apostrophe: a sign after the first character, a leading blank, and an = inside a path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestFormula,
    testing::Values(FormulaCase{"equals", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
                    FormulaCase{"plus", "+1", "'+1"}, FormulaCase{"minus", "-2+3", "'-2+3"},
                    FormulaCase{"at", "@SUM(A1)", "'@SUM(A1)"}, FormulaCase{"tab", "\tx", "'\tx"},
                    FormulaCase{"carriage_return", "\rx", "\"'\rx\""},
                    FormulaCase{"sign_inside_stays", "a=b-c", "a=b-c"},
                    FormulaCase{"blank_first_stays", " =x", " =x"},
                    FormulaCase{"path", "/home/me/=out.txt", "/home/me/=out.txt"}),
    CaseName<FormulaCase>);

// With MIME decoding, the parts saved beside a message file count as its
// attachment files, with the attachments copied for it.
TEST(ManifestDecoded, CountsSavedPartsAndCopiedAttachments) {
  TempDir src, dest, attachments;
  attachments.write("report.doc", "report");
  // The first message is multipart, with a text part, two named parts and an X-Attachments header.
  // The second has a sender beginning with = and a subject beginning with -.
  const std::string box = CrLf({"From ann@b.c Tue Mar  5 10:20:30 1996",
                                "From: Ann <ann@b.c>",
                                "Subject: Two parts",
                                "Date: Tue, 5 Mar 1996 10:20:30 +0000",
                                "X-Attachments: C:\\OLD\\report.doc;",
                                "MIME-Version: 1.0",
                                "Content-Type: multipart/mixed; boundary=b",
                                "",
                                "--b",
                                "Content-Type: text/plain",
                                "",
                                "text",
                                "--b",
                                "Content-Type: image/png; name=a.png",
                                "",
                                "png",
                                "--b",
                                "Content-Type: application/pdf; name=b.pdf",
                                "",
                                "pdf",
                                "--b--",
                                "From ann@b.c Tue Mar  5 10:20:31 1996",
                                "From: =Ann <ann@b.c>",
                                "Subject: -none",
                                "Date: Tue, 5 Mar 1996 10:20:31 +0000",
                                "",
                                "plain"});
  const std::string mailbox = src.write("in.mbx", box);
  const std::string manifest = src.file("run.csv");
  cli::CliEnvironment env;
  FaultPlatform platform;
  env.platform = &platform;
  std::ostringstream out, err;
  ASSERT_EQ(
      cli::RunCli({"-d", dest.path(), "-o", "unixfrom=1", "-o", "decodemime=1", "-o", "copyxatt=1",
                   "-a", "--attachment-dir", attachments.path(), "--manifest", manifest, mailbox},
                  out, err, env),
      0)
      << err.str();
  Rows rows = ParseCsv(ReadWholeFile(manifest));
  // Header plus one row per message: the saved parts are counted in the first row, not listed as
  // rows of their own.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][5], "Two parts");
  EXPECT_EQ(rows[1][6], "3");  // two parts saved, one attachment copied
  // The leading = and - get an apostrophe, and nothing else here calls for quotes.
  EXPECT_EQ(rows[2][4], "'=Ann");
  EXPECT_EQ(rows[2][5], "'-none");
  EXPECT_EQ(rows[2][6], "0");
}

// The .eml file beside a message file gets a row of its own after the
// message file's, with its mailbox, offset, date, sender and subject. (The
// PDF's rows are checked by the companion_files test, in a process of its
// own: fontconfig keeps its caches to the end.)
TEST(ManifestCompanions, ListsTheEmlFileAfterItsMessageFile) {
  TempDir src, dest;
  const std::string first =
      CrLf({"From ann@b.c Tue Mar  5 10:20:30 1996", "From: Ann <ann@b.c>", "Subject: One",
            "Date: Tue, 5 Mar 1996 10:20:30 +0000", "", "first"});
  const std::string second =
      CrLf({"From bob@b.c Wed Mar  6 08:00:00 1996", "From: Bob <bob@b.c>", "Subject: Two",
            "Date: Wed, 6 Mar 1996 08:00:00 +0000", "", "second"});
  const std::string mailbox = src.write("in.mbx", first + second);
  const std::string manifest = src.file("run.csv");
  cli::CliEnvironment env;
  FaultPlatform platform;
  env.platform = &platform;
  std::ostringstream out, err;
  ASSERT_EQ(cli::RunCli({"-d", dest.path(), "-o", "writeeml=1", "--manifest", manifest, mailbox},
                        out, err, env),
            0)
      << err.str();
  // Gives the two expected records for one message, the .txt file then the .eml file. They share
  // the mailbox, offset, date, sender and subject, and both count 0 attachments.
  auto rows = [&](const std::string& offset, const std::string& base, const std::string& date,
                  const std::string& sender, const std::string& subject) {
    const std::string file = dest.path() + "/" + base;
    return Rows{{mailbox, offset, file + ".txt", date, sender, subject, "0"},
                {mailbox, offset, file + ".eml", date, sender, subject, "0"}};
  };
  Rows expected = {kHeader};
  // The second message starts right after the first, so its offset is the first message's length.
  for (Rows message :
       {rows("0", "One(Ann)", "1996-03-05T10:20:30", "Ann", "One"),
        rows(std::to_string(first.size()), "Two(Bob)", "1996-03-06T08:00:00", "Bob", "Two")})
    expected.insert(expected.end(), message.begin(), message.end());
  EXPECT_EQ(ParseCsv(ReadWholeFile(manifest)), expected);
  for (std::size_t i = 1; i < expected.size(); ++i)
    EXPECT_TRUE(std::filesystem::exists(expected[i][2])) << expected[i][2];
}

}  // namespace
}  // namespace parlune::test
