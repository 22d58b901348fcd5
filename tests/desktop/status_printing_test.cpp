// Printing the status log: the page layout through a recording printer, the
// failure boxes and their answers, the missing default printer, and one real
// printout to a PDF file.
#include "desktop/status_printing.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "desktop_support/scripted_prompter.h"
#include "support/case_names.h"

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;
using test::ScriptedPrompter;
using Ops = std::vector<std::string>;

// A fixed print time, so page headers and the PDF title can be compared as exact strings.
constexpr const char* kPrintedAt = "2024-05-06 07:08:09";

// What a recording printer did: every operation that succeeded as
// "line|<text>", "newPage" or "end". `failAtCall` makes the n-th call
// (0-based, retries counted) fail with the code given.
struct PrinterRecord {
  // Only successful operations are kept, so an operation that fails and is then retried appears
  // once.
  Ops done;
  // Keyed by the index in `calls`, which counts failed calls as well; e.g. {4: 482} fails only the
  // fifth call, and its retry is call 5.
  std::map<int, int> failAtCall;
  int calls = 0;
};

// Every operation goes through record(), so all three share one call counter and one failure
// table.
class RecordingPrinter : public LinePrinter {
 public:
  explicit RecordingPrinter(PrinterRecord& record) : record_(record) {}

  int printLine(const std::string& line) override { return record("line|" + line); }
  int newPage() override { return record("newPage"); }
  int endDocument() override { return record("end"); }

 private:
  // The lookup uses the index before the increment; a failing call returns its code and adds
  // nothing to `done`, and any call that has no entry returns 0.
  int record(const std::string& op) {
    const auto failure = record_.failAtCall.find(record_.calls++);
    if (failure != record_.failAtCall.end()) return failure->second;
    record_.done.push_back(op);
    return 0;
  }

  // Refers to a record the caller owns; printers from RecordingFactory point at the factory's own
  // `record`, so the factory must outlive them.
  PrinterRecord& record_;
};

// Hands out recording printers that share `record`; the first opens fail
// with the codes of `openFailures`.
class RecordingFactory : public StatusPrinterFactory {
 public:
  // Every printer this factory makes writes here, so `done` and `calls` run on across printers.
  PrinterRecord record;
  // Used up in order, one entry per open attempt; once they are spent, every open succeeds.
  std::vector<int> openFailures;
  // Counts every attempt, failed ones included, while `printersMade` counts only successes.
  int opens = 0;
  int printersMade = 0;

  // With openFailures {484}, attempt 0 sets error to 484 and returns null; attempt 1 makes a
  // printer.
  std::unique_ptr<LinePrinter> open(int& error) override {
    const size_t attempt = static_cast<size_t>(opens++);
    if (attempt < openFailures.size()) {
      error = openFailures[attempt];
      return nullptr;
    }
    ++printersMade;
    return std::make_unique<RecordingPrinter>(record);
  }
};

// ---- Expected operation lists, built from the page's parts ----

Ops operator+(Ops a, const Ops& b) {
  // `a` is taken by value, so both operands stay unchanged.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A blank line is recorded as the prefix "line|" followed by empty text.
Ops Blank(int count) { return Ops(static_cast<size_t>(count), "line|"); }
Ops Header(int page) { return {"line|" + StatusPageHeader(kPrintedAt, page)}; }
// Seven operations in all, so the first log line is call 7; the tests below compute failing calls
// from this.
Ops FirstPageTop() { return Blank(4) + Header(1) + Blank(2); }
// Later pages start with a new page and then only two blanks, six operations in all, against four
// blanks on the first page.
Ops NextPageTop(int page) { return Ops{"newPage"} + Blank(2) + Header(page) + Blank(2); }
Ops End() { return {"end"}; }
Ops Printed(const std::vector<std::string>& texts) {
  Ops ops;
  for (const std::string& text : texts) ops.push_back("line|" + text);
  return ops;
}

// Gives "line first" through "line first+count-1".
std::vector<std::string> Numbered(int first, int count) {
  std::vector<std::string> lines;
  for (int i = first; i < first + count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}
// Every log line starts with three spaces; continuation pieces get six instead (see the layout
// cases).
std::vector<std::string> Indented(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back("   " + line);
  return out;
}

TEST(StatusPageHeader, ShowsDateAndPageNumberBetweenBlanks) {
  // The page number follows two spaces and is itself followed by one space, whatever its width.
  EXPECT_EQ(StatusPageHeader(kPrintedAt, 1),
            "   Results of Mailbox Extraction --- Printed: 2024-05-06 07:08:09   Page:  1 ");
  EXPECT_EQ(StatusPageHeader(kPrintedAt, 12),
            "   Results of Mailbox Extraction --- Printed: 2024-05-06 07:08:09   Page:  12 ");
}

// ---- The layout ----

struct LayoutCase {
  std::string name;
  std::vector<std::string> lines;
  Ops expected;
};

class PageLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(PageLayout, PrintsTheExpectedOperations) {
  PrinterRecord record;
  RecordingPrinter printer(record);
  // No failure is injected into this record, so every operation returns 0 and the run must report
  // that it ended.
  const bool ended = PrintStatusPages(GetParam().lines, kPrintedAt, printer,
                                      [](int) { return PrintFailureAction::Stop; });
  EXPECT_TRUE(ended);
  EXPECT_EQ(record.done, GetParam().expected);
}

// With three spaces of indent, a first piece carries 70 characters; with six spaces, a
// continuation piece carries 67, so both are 73 columns wide.
const std::string k70(70, 'a');
const std::string k67(67, 'b');

std::vector<LayoutCase> LayoutCases() {
  // 49, 50 and 51 lines straddle the 50 lines a page holds.
  const auto n49 = Numbered(1, 49), n50 = Numbered(1, 50), n51 = Numbered(1, 51);
  const auto n100 = Numbered(1, 100);
  // Filling a page exactly still opens a new page, which gets only its top before the end; 100
  // lines thus give a third page with nothing below its header.
  return {
      {"OneLine", {"hello"}, FirstPageTop() + Printed({"   hello"}) + End()},
      {"EmptyLine", {""}, FirstPageTop() + Printed({"   "}) + End()},
      {"FortyNineLines", n49, FirstPageTop() + Printed(Indented(n49)) + End()},
      {"FiftyLinesEndWithAHeaderOnlyPage", n50,
       FirstPageTop() + Printed(Indented(n50)) + NextPageTop(2) + End()},
      {"FiftyOneLines", n51,
       FirstPageTop() + Printed(Indented(Numbered(1, 50))) + NextPageTop(2) +
           Printed({"   line 51"}) + End()},
      {"HundredLinesGiveThreePages", n100,
       FirstPageTop() + Printed(Indented(Numbered(1, 50))) + NextPageTop(2) +
           Printed(Indented(Numbered(51, 50))) + NextPageTop(3) + End()},
      {"SeventyCharactersStayOnOneLine", {k70}, FirstPageTop() + Printed({"   " + k70}) + End()},
      {"SeventyOneCharactersContinueWithOne",
       {k70 + "Z"},
       FirstPageTop() + Printed({"   " + k70, "      Z"}) + End()},
      {"HundredThirtyNineCharactersGiveThreePieces",
       {k70 + k67 + "yz"},
       FirstPageTop() + Printed({"   " + k70, "      " + k67, "      yz"}) + End()},
      // Characters, not bytes: "é" is two bytes of UTF-8 and is never split.
      {"Utf8CutByCharacters",
       {std::string(69, 'a') + "\xC3\xA9" + "xy"},
       FirstPageTop() + Printed({"   " + std::string(69, 'a') + "\xC3\xA9", "      xy"}) + End()},
      // Continuation pieces count: the 50th printed line is the first piece.
      {"PiecesCountTowardsThePage", Numbered(1, 49) + std::vector<std::string>{k70 + k67 + "yz"},
       FirstPageTop() + Printed(Indented(Numbered(1, 49))) + Printed({"   " + k70}) +
           NextPageTop(2) + Printed({"      " + k67, "      yz"}) + End()},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, PageLayout, testing::ValuesIn(LayoutCases()), CaseName<LayoutCase>);

// ---- The Print command and its failure boxes ----

class PrintCommand : public testing::Test {
 protected:
  // A new fixture is built for each test, so boxes, beeps and opens start from nothing.
  ScriptedPrompter prompter;
  RecordingFactory factory;

  // Runs the whole Print command through the recording factory, with the fixed time.
  void print(const std::vector<std::string>& lines) {
    PrintStatusLog(lines, kPrintedAt, factory, prompter, nullptr);
  }
};

// An empty log is refused before any printer is opened: one beep and one exclamation box with only
// OK.
TEST_F(PrintCommand, EmptyLogBeepsAndSaysNothingToPrintWithoutTouchingThePrinter) {
  print({});
  EXPECT_EQ(prompter.beeps, 1);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Error");
  EXPECT_EQ(prompter.boxes[0].text, "Nothing to print ...");
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompter.boxes[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(factory.opens, 0);
}

TEST_F(PrintCommand, LatinOneLineIsPrintedAsUtf8AndCutByCharacters) {
  // Not valid UTF-8, so each byte is one Latin-1 character.
  print({std::string(70, 'a') + "\xE9" + "b"});
  // The byte 0xE9 is recoded as the two bytes C3 A9; the cut after 70 characters puts it at the
  // head of the continuation piece, before "b".
  ASSERT_EQ(factory.printersMade, 1);
  EXPECT_EQ(factory.record.done, FirstPageTop() +
                                     Printed({"   " + std::string(70, 'a'),
                                              "      \xC3\xA9"
                                              "b"}) +
                                     End());
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(PrintCommand, NoDefaultPrinterAsksAndOkOpensAgain) {
  // The first open fails with 484; no answer is scripted, and the test expects the box to lead to
  // a second open, which succeeds.
  factory.openFailures = {484};
  print({"x"});
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text,
            " 484: Error printing.\r\n\r\nCannot get printer information from system.\r\n\r\n"
            "Correct the problem and click OK to continue, or Cancel to quit");
  EXPECT_EQ(factory.opens, 2);
  ASSERT_EQ(factory.printersMade, 1);
  EXPECT_EQ(factory.record.done, FirstPageTop() + Printed({"   x"}) + End());
}

// Cancelling the box leaves it at one open, with no printer made and nothing recorded.
TEST_F(PrintCommand, NoDefaultPrinterCancelledPrintsNothing) {
  factory.openFailures = {484};
  prompter.answers = {MessageAnswer::Cancel};
  print({"x"});
  EXPECT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(factory.opens, 1);
  EXPECT_EQ(factory.printersMade, 0);
}

// A code outside the known ones offers Abort, Retry and Ignore; ignoring it leaves no printer, and
// open is not tried again.
TEST_F(PrintCommand, OpenFailingWithOtherCodeIgnoredStopsForWantOfAPrinter) {
  factory.openFailures = {1001};
  prompter.answers = {MessageAnswer::Ignore};
  print({"x"});
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].buttons, MessageButtons::AbortRetryIgnore);
  EXPECT_EQ(factory.opens, 1);
}

struct FailureCase {
  std::string name;
  int code;
  std::vector<MessageAnswer> answers;
  // What the box says and offers.
  std::string text;
  MessageButtons buttons;
  // The operations done in the end, failing at call `kFailingCall` (the header).
  Ops expected;
};

// Calls 0 to 3 are the four blank lines, so call 4 is the first page's header.
constexpr int kFailingCall = 4;  // after the four empty lines: the page header
const std::vector<std::string> kTwoLines = {"one", "two"};

// The retried header succeeds, so the output equals a run without failures.
Ops Complete() { return FirstPageTop() + Printed({"   one", "   two"}) + End(); }
// Stopping keeps just the four blanks: nothing after the header, not even "end".
Ops StoppedAtHeader() { return Blank(4); }
// Ignoring drops only the header; the two blanks after it, the log lines and "end" all follow.
Ops HeaderSkipped() { return Blank(4) + Blank(2) + Printed({"   one", "   two"}) + End(); }

// Known codes give the code after one space, then the message line and the closing request, with
// pairs of CRLF between them.
std::string KnownText(int code, const std::string& line) {
  return " " + std::to_string(code) + ": Error printing.\r\n\r\n" + line +
         "\r\n\r\nCorrect the problem and click OK to continue, or Cancel to quit";
}

std::vector<FailureCase> FailureCases() {
  using A = MessageAnswer;
  // Each known code yields two cases, OK retrying and Cancel stopping, ten cases in all.
  const std::map<int, std::string> known = {{57, "Device I/O error."},
                                            {68, "Device unavailable error."},
                                            {482, "Printer error."},
                                            {483, "Printer cannot support function."},
                                            {484, "Cannot get printer information from system."}};
  std::vector<FailureCase> cases;
  for (const auto& [code, line] : known) {
    const std::string c = std::to_string(code);
    cases.push_back({"Code" + c + "OkRetries",
                     code,
                     {A::Ok},
                     KnownText(code, line),
                     MessageButtons::OkCancel,
                     Complete()});
    cases.push_back({"Code" + c + "CancelStops",
                     code,
                     {A::Cancel},
                     KnownText(code, line),
                     MessageButtons::OkCancel,
                     StoppedAtHeader()});
  }
  // The box for an unknown code has only this one line, with no explanation.
  const std::string other = " 1001: Error printing.";
  cases.push_back({"OtherCodeRetryRetries",
                   1001,
                   {A::Retry},
                   other,
                   MessageButtons::AbortRetryIgnore,
                   Complete()});
  cases.push_back({"OtherCodeAbortStops",
                   1001,
                   {A::Abort},
                   other,
                   MessageButtons::AbortRetryIgnore,
                   StoppedAtHeader()});
  cases.push_back({"OtherCodeIgnoreSkipsTheOperation",
                   1001,
                   {A::Ignore},
                   other,
                   MessageButtons::AbortRetryIgnore,
                   HeaderSkipped()});
  return cases;
}

class PrintFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PrintFailure, BoxAndAnswerDecideHowPrintingGoesOn) {
  const FailureCase& c = GetParam();
  ScriptedPrompter prompter;
  // The answers are copied in order; the prompter gives one per box.
  prompter.answers = {c.answers.begin(), c.answers.end()};
  RecordingFactory factory;
  factory.record.failAtCall = {{kFailingCall, c.code}};
  PrintStatusLog(kTwoLines, kPrintedAt, factory, prompter, nullptr);

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Error");
  EXPECT_EQ(prompter.boxes[0].text.toStdString(), c.text);
  // Failures while printing show a critical box, unlike the exclamation box for an empty log, and
  // do not beep.
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Critical);
  EXPECT_EQ(prompter.boxes[0].buttons, c.buttons);
  EXPECT_EQ(prompter.beeps, 0);
  ASSERT_EQ(factory.printersMade, 1);
  EXPECT_EQ(factory.record.done, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintFailure, testing::ValuesIn(FailureCases()),
                         CaseName<FailureCase>);

TEST_F(PrintCommand, RepeatedFailuresAreAskedUntilTheOperationSucceeds) {
  // The new page fails twice (482), then the end of the document once (57).
  const int newPageCall = 7 + 50;
  // 7 top operations plus 50 lines put the new page at call 57; calls 57 and 58 fail and 59
  // succeeds, 60 to 64 are the next top's blanks and header, so "end" is call 65.
  const int endCall = newPageCall + 2 + 5 + 1;
  factory.record.failAtCall = {{newPageCall, 482}, {newPageCall + 1, 482}, {endCall, 57}};
  print(Numbered(1, 50));
  // Three boxes, one for each failed call: two for 482 and one for 57.
  EXPECT_EQ(prompter.boxes.size(), 3u);
  ASSERT_EQ(factory.printersMade, 1);
  EXPECT_EQ(factory.record.done,
            FirstPageTop() + Printed(Indented(Numbered(1, 50))) + NextPageTop(2) + End());
}

TEST_F(PrintCommand, IgnoredLineIsLeftOutAndTheRestFollows) {
  // Call 7 is "one", so call 8 is "two"; ignoring it drops that line alone.
  factory.record.failAtCall = {{7 + 1, 1001}};  // the second log line
  prompter.answers = {MessageAnswer::Ignore};
  print({"one", "two", "three"});
  ASSERT_EQ(factory.printersMade, 1);
  EXPECT_EQ(factory.record.done, FirstPageTop() + Printed({"   one", "   three"}) + End());
}

// ---- The system printers ----

// The system's printers with the default printer looked up by the test: none.
TEST(DefaultPrinter, MissingDefaultPrinterFailsWith484) {
  // The lookup handed in returns a null QPrinterInfo, standing for a system without a default
  // printer.
  auto printers = SystemPrinterFactory([] { return QPrinterInfo(); });
  int error = 0;
  EXPECT_EQ(printers->open(error), nullptr);
  EXPECT_EQ(error, 484);
}

// Declared here and defined below, where its counting rule is explained.
int CountPdfPages(const QByteArray& pdf);

// Lines are broken between words to fit the page, and a date (its hyphens and
// colons) stays whole.
TEST(WrappedPrintout, BreaksBetweenWordsWithinTheWidth) {
  QFont font("DejaVu Sans", 10);
  QImage page(400, 400, QImage::Format_RGB32);
  const QFontMetricsF metrics(font, &page);
  // The width of a short phrase, so the long line below has to wrap into several rows.
  const qreal width = metrics.horizontalAdvance("Extracting messages from the mailbox");
  const QString line =
      "Extracting messages from '/home/me/mail/IN.MBX' on 2026-12-14 09:41:49 and "
      "Finished Extraction, processed 2 mailbox(es) on 2026-12-14 09:41:50";
  const std::vector<QString> rows = WrappedRows(line, font, width, &page);
  ASSERT_GT(rows.size(), 2u);
  QString joined;
  for (const QString& row : rows) {
    joined += row;
    // Rows are measured trimmed, so a trailing space may run past the width.
    EXPECT_LE(metrics.horizontalAdvance(row.trimmed()), width) << row.toStdString();
  }
  // Joining the rows as they are must rebuild the line, so breaks keep their spaces.
  EXPECT_EQ(joined, line);  // nothing lost or added
  // Rows end between words, or after a folder of a path.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i)
    EXPECT_TRUE(rows[i].endsWith(' ') || rows[i].endsWith('/'))
        << "broken inside a word: " << rows[i].toStdString();
  // Each date and each time appear whole in some row, so no break falls at a hyphen or colon.
  for (const QString& date : {QString("2026-12-14"), QString("09:41:49")}) {
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const QString& row) {
      return row.contains(date);
    })) << date.toStdString();
  }
}

// A word wider than the page is the one place a row may break inside a word.
TEST(WrappedPrintout, WordWiderThanThePageIsBrokenAnyway) {
  QFont font("DejaVu Sans", 10);
  QImage page(400, 400, QImage::Format_RGB32);
  const QString word(200, 'x');
  // 200 x's measured against 100 pixels cannot fit in one row; joined, the pieces must still give
  // the word back.
  const std::vector<QString> rows = WrappedRows(word, font, 100, &page);
  ASSERT_GT(rows.size(), 1u);
  QString joined;
  for (const QString& row : rows) joined += row;
  EXPECT_EQ(joined, word);
}

TEST(WrappedPrintout, PdfOfALongLogRunsOverSeveralPages) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("status.pdf");
  std::vector<std::string> lines;
  for (int i = 1; i <= 300; ++i) lines.push_back("Line " + std::to_string(i));
  ASSERT_TRUE(WriteStatusPdf(lines, kPrintedAt, path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray pdf = file.readAll();
  EXPECT_GE(CountPdfPages(pdf), 2);
  // Writing into a directory that does not exist reports failure instead of a file.
  EXPECT_FALSE(WriteStatusPdf(lines, kPrintedAt, "/nonexistent-directory/status.pdf"));
}

// Pages of a PDF file: "/Type /Page" objects, not "/Type /Pages".
int CountPdfPages(const QByteArray& pdf) {
  int pages = 0;
  const QByteArray tag = "/Type /Page";
  // Searching again from at + 1 finds every occurrence, including ones that overlap.
  for (qsizetype at = pdf.indexOf(tag); at >= 0; at = pdf.indexOf(tag, at + 1)) {
    const qsizetype after = at + tag.size();
    // "/Type /Page" is a prefix of "/Type /Pages", so a match followed by 's' is not counted, and
    // a match at the very end is.
    if (after >= pdf.size() || pdf[after] != 's') ++pages;
  }
  return pages;
}

TEST(PdfPrinter, HundredTwentyLinesFillThreePages) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("status.pdf");
  ScriptedPrompter prompter;
  auto factory = PdfPrinterFactory(path.toStdString());
  // At 50 lines a page, 120 lines fill pages of 50, 50 and 20.
  PrintStatusLog(Numbered(1, 120), kPrintedAt, *factory, prompter, nullptr);
  EXPECT_TRUE(prompter.boxes.empty());

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(CountPdfPages(file.readAll()), 3);
}

// The text of a PDF literal string "(...)" starting at `at`, its escapes
// undone; a text that starts with the UTF-16 byte order mark is decoded.
QString PdfLiteral(const QByteArray& pdf, qsizetype at) {
  QByteArray bytes;
  // Ends at the first ')' not escaped by a backslash; the byte after a backslash is kept as it is.
  for (qsizetype i = at + 1; i < pdf.size() && pdf[i] != ')'; ++i) {
    if (pdf[i] == '\\' && i + 1 < pdf.size()) ++i;
    bytes.append(pdf[i]);
  }
  // Without the FE FF mark, each byte is one Latin-1 character.
  if (!bytes.startsWith("\xFE\xFF")) return QString::fromLatin1(bytes);
  QString text;
  // After the mark, byte pairs are read big-endian, as UTF-16; an odd last byte is dropped.
  for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
    text.append(QChar(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                            static_cast<unsigned char>(bytes[i + 1]))));
  }
  return text;
}

// A print queue names the job by the document's title; a PDF keeps it.
TEST(PdfPrinter, PrintoutIsTitledWithTheTime) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("status.pdf");
  ScriptedPrompter prompter;
  auto factory = PdfPrinterFactory(path.toStdString());
  PrintStatusLog({"one line"}, kPrintedAt, *factory, prompter, nullptr);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray pdf = file.readAll();
  const qsizetype title = pdf.indexOf("/Title (");
  ASSERT_GE(title, 0);
  // "/Title " is seven characters, so title + 7 is the opening parenthesis that PdfLiteral
  // expects.
  EXPECT_EQ(PdfLiteral(pdf, title + 7).toStdString(), "Parlune status " + std::string(kPrintedAt));
}

TEST(PdfPrinter, UnwritableFileIsAPrinterError) {
  ScriptedPrompter prompter;
  // Cancel stops after the first box, so exactly one is shown.
  prompter.answers = {MessageAnswer::Cancel};
  auto factory = PdfPrinterFactory("/nonexistent-directory/status.pdf");
  PrintStatusLog({"x"}, kPrintedAt, *factory, prompter, nullptr);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  // Twenty-two characters: the code line and the carriage return that begins its line break.
  EXPECT_EQ(prompter.boxes[0].text.left(22), " 482: Error printing.\r");
}

}  // namespace
}  // namespace parlune
