// Tests of message files: the byte-exact content of every header layout in
// text and HTML, that mail text never becomes markup of its own, and the
// writing of the file with its failure handling (retry, cancel, removal of
// an incomplete file, symbolic links at the target).
#include "core/engine/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/failure_codes.h"
#include "core/engine/naming.h"
#include "core/engine/write_failure.h"
#include "core/filetime/file_times.h"
#include "support/fault_platform.h"
#include "support/recording_observer.h"
#include "support/run_fixture.h"
#include "support/temp_dir.h"

namespace parlune {
namespace {

using test::FaultPlatform;
using test::FixedClockPlatform;
using test::RecordingObserver;
using test::TempDir;
using Op = FaultPlatform::Op;

// ------------------------------------------------------------ the message

const char* const kSeparator = "From jsmith@example.com Tue Mar  5 14:05:09 1996";

// Header lines 2 to 11 in an order unlike the fixed order of kept fields;
// line 11 ends the header. The stored lines hold no "<": they stand for lines
// already marked up.
const std::vector<std::string> kHeaderLines = {
    "Subject: Lunch",
    "X-Mailer: Pine 3.91",
    "Cc: Carol",
    "From: jsmith@example.com (John Smith)",
    "X-Sender: jsmith@pop.example.com",
    "To: Bob Jones,",
    "     Alice Brown",
    "Date: Tue, 5 Mar 1996 14:05:09 -0500",
    "Organization: Example",
    "Status: RO",
};
// The second body line carries bytes above 0x7F. Every expected text repeats them unchanged, so
// the writer passes body bytes through without converting them.
const std::vector<std::string> kBodyLines = {"Hello there", "Caf\xE9 at noon? \x80\xFF", "John"};

// The fields are brace-initialised in member order: year, month, day, weekday, hour, minute,
// second. The render cases show weekday 3 printed as "Tue".
DateParts Date(int year, int month, int day, int weekday, int hour, int minute, int second) {
  auto s = [](int v) { return static_cast<std::int16_t>(v); };
  return {s(year), s(month), s(day), s(weekday), s(hour), s(minute), s(second)};
}

// The first message of a mailbox: its separator is its line 1.
MessageRecord LunchMessage() {
  MessageRecord m;
  m.lines.push_back(kSeparator);
  for (const std::string& line : kHeaderLines) m.lines.push_back(line);
  for (const std::string& line : kBodyLines) m.lines.push_back(line);
  m.separatorLine = kSeparator;
  m.separatorInLines = true;
  m.headerEnded = true;
  m.headerEndLine = 11;
  m.subjectText = "Lunch";
  m.subjectLine = "Subject: Lunch";
  m.fromValue = "jsmith@example.com (John Smith)";
  m.senderName = "John Smith";
  // The rendered Date heading is built from messageDate, and this text never appears in any
  // output. The cases that drop the date change both fields together.
  m.dateText = "96- 3- 5";
  m.messageDate = Date(1996, 3, 5, 3, 14, 5, 9);
  m.toLines = {"To: Bob Jones,", "     Alice Brown"};
  m.ccLines = {"Cc: Carol"};
  m.xSenderValue = "jsmith@pop.example.com";
  m.xMailerValue = "Pine 3.91";
  // There are three user-field slots, and an empty slot writes no line. Here only "Organization:
  // Example" appears, after the X-Mailer field.
  m.userFieldLines = {"", "Organization: Example", ""};
  return m;
}

// A later message: its separator ended the message before and is not a line of its own.
void MakeSecondMessage(MessageRecord& m) {
  // Dropping the separator puts "Subject: Lunch" first, so headerEndLine falls from 11 to 10 to
  // keep pointing at "Status: RO".
  m.lines.removeFirst();
  m.separatorInLines = false;
  m.headerEndLine = 10;
}

// The heading level is given as text, and "4" gives <h4> tags in the output.
void Html(OptionSet& options, const char* level) {
  options.setOn(Option::htmlOutput, true);
  options.set(Option::htmlHeadingLevel, level);
}

// Both setups start with all seven keep options on, and individual cases switch some of them off.
void KeepEveryField(OptionSet& options) {
  for (Option keep : {Option::keepDate, Option::keepTo, Option::keepFrom, Option::keepSubject,
                      Option::keepCc, Option::keepXSender, Option::keepXMailer})
    options.setOn(keep, true);
}

// Everything a render needs; the platform is not touched by rendering.
struct RenderSetup {
  // Each render setup starts with every field kept.
  RenderSetup() { KeepEveryField(options); }
  RunInputs inputs;
  OptionSet options;
  RecordingObserver observer;
  // The render cases change options after construction and then render through ctx.options, so ctx
  // must see later changes to options. ctx is therefore declared after the members it is built
  // from.
  RunContext ctx{inputs, options, observer, SystemPlatform()};
};

// ------------------------------------------------------------ expected texts

const std::string kAllLinesText =
    "From jsmith@example.com Tue Mar  5 14:05:09 1996\r\n"
    "Subject: Lunch\r\n"
    "X-Mailer: Pine 3.91\r\n"
    "Cc: Carol\r\n"
    "From: jsmith@example.com (John Smith)\r\n"
    "X-Sender: jsmith@pop.example.com\r\n"
    "To: Bob Jones,\r\n"
    "     Alice Brown\r\n"
    "Date: Tue, 5 Mar 1996 14:05:09 -0500\r\n"
    "Organization: Example\r\n"
    "Status: RO\r\n"
    "Hello there\r\n"
    "Caf\xE9 at noon? \x80\xFF\r\n"
    "John\r\n";

// This is the text body: each line is repeated as is with CRLF endings.
const std::string kBodyText =
    "Hello there\r\n"
    "Caf\xE9 at noon? \x80\xFF\r\n"
    "John\r\n";

// Lines 2 to 11 in HTML.
const std::string kHeaderLinesHtml =
    "Subject: Lunch<br>\r\n"
    "X-Mailer: Pine 3.91<br>\r\n"
    "Cc: Carol<br>\r\n"
    "From: jsmith@example.com (John Smith)<br>\r\n"
    "X-Sender: jsmith@pop.example.com<br>\r\n"
    "To: Bob Jones,<br>\r\n"
    "     Alice Brown<br>\r\n"
    "Date: Tue, 5 Mar 1996 14:05:09 -0500<br>\r\n"
    "Organization: Example<br>\r\n"
    "Status: RO<br>\r\n";

// In HTML each body line ends with "<br>" and CRLF.
const std::string kBodyHtml =
    "Hello there<br>\r\n"
    "Caf\xE9 at noon? \x80\xFF<br>\r\n"
    "John<br>\r\n";

// This prologue has the title taken from subjectLine, then one blank line.
const std::string kLunchPrologue =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
    "<HTML>\r\n"
    "<HEAD><TITLE>Subject: Lunch</TITLE></HEAD>\r\n"
    "\r\n";

const std::string kEpilogue =
    "</HTML>\r\n"
    "\r\n";

// The text layouts end the header part with this rule and a blank line, where HTML writes "<hr>".
const std::string kTextRule =
    "______________________________________\r\n"
    "\r\n";

// ------------------------------------------------------------ rendering

struct RenderCase {
  const char* name;
  // The setup function changes the default options and LunchMessage before rendering. expected
  // holds the exact bytes of the file.
  std::function<void(OptionSet&, MessageRecord&)> setup;
  std::string expected;
};

// This makes gtest print the case name instead of dumping the std::function and the expected
// bytes.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class RenderTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, WritesExactBytes) {
  RenderSetup s;
  s.ctx.message = LunchMessage();
  GetParam().setup(s.options, s.ctx.message);
  // The render reads only the options and the message, so no file is touched.
  EXPECT_EQ(RenderMessageFile(s.ctx.options, s.ctx.message), GetParam().expected);
}

// The kept-field layout writes Date, To, From, Subject, Cc, X-Sender and X-Mailer in that fixed
// order, then the user fields, whatever their order in the header. Its date pads the day to two
// columns ("Mar  5") and writes the time parts without leading zeros (14:5:9).
const RenderCase kRenderCases[] = {
    {"TextKeptFieldsInFixedOrder", [](OptionSet&, MessageRecord&) {},
     "Date: Mar  5, 1996 (Tue, 14:5:9)\r\n"
     "To: Bob Jones,\r\n"
     "     Alice Brown\r\n"
     "From: jsmith@example.com (John Smith)\r\n"
     "Subject: Lunch\r\n"
     "Cc: Carol\r\n"
     "X-Sender: jsmith@pop.example.com\r\n"
     "X-Mailer: Pine 3.91\r\n"
     "Organization: Example\r\n"
     "______________________________________\r\n"
     "\r\n"
     "Hello there\r\n"
     "Caf\xE9 at noon? \x80\xFF\r\n"
     "John\r\n"},

    {"HtmlKeptFieldsLevel4", [](OptionSet& o, MessageRecord&) { Html(o, "4"); },
     "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
     "<HTML>\r\n"
     "<HEAD><TITLE>Subject: Lunch</TITLE></HEAD>\r\n"
     "\r\n"
     "<h4>Date: Mar  5, 1996 (Tue, 14:5:9)</h4>\r\n"
     "<h4>To: Bob Jones,</h4>\r\n"
     "<h4>     Alice Brown</h4>\r\n"
     "<h4>From: jsmith@example.com (John Smith)</h4>\r\n"
     "<h4>Subject: Lunch</h4>\r\n"
     "<h4>Cc: Carol</h4>\r\n"
     "<h4>X-Sender: jsmith@pop.example.com</h4>\r\n"
     "<h4>X-Mailer: Pine 3.91</h4>\r\n"
     "<h4>Organization: Example</h4>\r\n"
     "<hr>\r\n"
     "Hello there<br>\r\n"
     "Caf\xE9 at noon? \x80\xFF<br>\r\n"
     "John<br>\r\n"
     "</HTML>\r\n"
     "\r\n"},

    {"HtmlKeptFieldsOnlyDateLevel1",
     [](OptionSet& o, MessageRecord&) {
       // Only keepDate stays on here, yet "Organization: Example" is still written: the user
       // fields do not follow these keep options.
       Html(o, "1");
       for (Option keep : {Option::keepTo, Option::keepFrom, Option::keepSubject, Option::keepCc,
                           Option::keepXSender, Option::keepXMailer})
         o.setOn(keep, false);
     },
     kLunchPrologue +
         "<h1>Date: Mar  5, 1996 (Tue, 14:5:9)</h1>\r\n"
         "<h1>Organization: Example</h1>\r\n"
         "<hr>\r\n" +
         kBodyHtml + kEpilogue},

    {"TextToBlockWithEmptyFirstLineLeftOut",
     [](OptionSet&, MessageRecord& m) {
       // When the first To line is empty, the whole To block is left out, its continuation line
       // included.
       m.toLines = {"", "     Alice Brown"};
       m.ccLines.clear();
     },
     "Date: Mar  5, 1996 (Tue, 14:5:9)\r\n"
     "From: jsmith@example.com (John Smith)\r\n"
     "Subject: Lunch\r\n"
     "X-Sender: jsmith@pop.example.com\r\n"
     "X-Mailer: Pine 3.91\r\n"
     "Organization: Example\r\n" +
         kTextRule + kBodyText},

    {"TextEntireHeaderFirstMessage",
     [](OptionSet& o, MessageRecord&) { o.setOn(Option::keepEntireHeader, true); }, kAllLinesText},

    {"TextEntireHeaderSecondMessageStartsWithSeparator",
     [](OptionSet& o, MessageRecord& m) {
       o.setOn(Option::keepEntireHeader, true);
       // The expected text equals the first message's, so the separator line is taken from
       // separatorLine even when lines no longer holds it.
       MakeSecondMessage(m);
     },
     kAllLinesText},

    {"HtmlEntireHeaderFirstMessageLevel4",
     [](OptionSet& o, MessageRecord&) {
       // The entire-header HTML layout writes three headings: Date in its own format, Subject, and
       // From with senderName. "<hr>" closes the From line. Then come the separator and every
       // header line, each with "<br>".
       Html(o, "4");
       o.setOn(Option::keepEntireHeader, true);
     },
     kLunchPrologue +
         "<h4>Date: Mar  5,  1996   [ 14: 5: 9]</h4>\r\n"
         "<h4>Subject: Lunch</h4>\r\n"
         "<h4>From: John Smith</h4><hr>\r\n"
         "From jsmith@example.com Tue Mar  5 14:05:09 1996<br>\r\n" +
         kHeaderLinesHtml + kBodyHtml + kEpilogue},

    {"HtmlEntireHeaderSecondMessageLevel2",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "2");
       o.setOn(Option::keepEntireHeader, true);
       // For a later message, the separator line is written before the three headings instead of
       // after them.
       MakeSecondMessage(m);
     },
     "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
     "<HTML>\r\n"
     "<HEAD><TITLE>Subject: Lunch</TITLE></HEAD>\r\n"
     "\r\n"
     "From jsmith@example.com Tue Mar  5 14:05:09 1996<br>\r\n"
     "<h2>Date: Mar  5,  1996   [ 14: 5: 9]</h2>\r\n"
     "<h2>Subject: Lunch</h2>\r\n"
     "<h2>From: John Smith</h2><hr>\r\n"
     "Subject: Lunch<br>\r\n"
     "X-Mailer: Pine 3.91<br>\r\n"
     "Cc: Carol<br>\r\n"
     "From: jsmith@example.com (John Smith)<br>\r\n"
     "X-Sender: jsmith@pop.example.com<br>\r\n"
     "To: Bob Jones,<br>\r\n"
     "     Alice Brown<br>\r\n"
     "Date: Tue, 5 Mar 1996 14:05:09 -0500<br>\r\n"
     "Organization: Example<br>\r\n"
     "Status: RO<br>\r\n"
     "Hello there<br>\r\n"
     "Caf\xE9 at noon? \x80\xFF<br>\r\n"
     "John<br>\r\n"
     "</HTML>\r\n"
     "\r\n"},

    {"TextHeaderNeverEndedLineForLine",
     [](OptionSet&, MessageRecord& m) {
       m.headerEnded = false;
       // A header that never ended is written line for line, the same as keeping the entire
       // header.
       m.headerEndLine = 0;
     },
     kAllLinesText},

    {"HtmlHeaderNeverEndedLevel5",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "5");
       // headerEndLine 0 alone, with headerEnded still true, picks the entire-header layout in
       // HTML.
       m.headerEndLine = 0;
     },
     kLunchPrologue +
         "<h5>Date: Mar  5,  1996   [ 14: 5: 9]</h5>\r\n"
         "<h5>Subject: Lunch</h5>\r\n"
         "<h5>From: John Smith</h5><hr>\r\n"
         "From jsmith@example.com Tue Mar  5 14:05:09 1996<br>\r\n" +
         kHeaderLinesHtml + kBodyHtml + kEpilogue},

    // Angle brackets of mail text are shown in every heading and in the
    // title, whichever layout.
    {"HtmlKeptFieldsEscaped",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "3");
       // Only "<" and ">" are escaped, while "&" stays as is ("& more"). The empty middle user
       // field again writes nothing.
       m.subjectLine = "Subject: <Lunch> & more";
       m.fromValue = "John Smith <jsmith@example.com>";
       m.toLines = {"To: <bob@example.com>", " <alice>"};
       m.ccLines = {"Cc: Carol <c@x>"};
       m.xSenderValue = "<xs>";
       m.xMailerValue = "Mailer <3>";
       m.userFieldLines = {"X-A: a<b", "", "X-C: c>d"};
     },
     "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
     "<HTML>\r\n"
     "<HEAD><TITLE>Subject: &lt;Lunch&gt; & more</TITLE></HEAD>\r\n"
     "\r\n"
     "<h3>Date: Mar  5, 1996 (Tue, 14:5:9)</h3>\r\n"
     "<h3>To: &lt;bob@example.com&gt;</h3>\r\n"
     "<h3> &lt;alice&gt;</h3>\r\n"
     "<h3>From: John Smith &lt;jsmith@example.com&gt;</h3>\r\n"
     "<h3>Subject: &lt;Lunch&gt; & more</h3>\r\n"
     "<h3>Cc: Carol &lt;c@x&gt;</h3>\r\n"
     "<h3>X-Sender: &lt;xs&gt;</h3>\r\n"
     "<h3>X-Mailer: Mailer &lt;3&gt;</h3>\r\n"
     "<h3>X-A: a&lt;b</h3>\r\n"
     "<h3>X-C: c&gt;d</h3>\r\n"
     "<hr>\r\n" +
         kBodyHtml + kEpilogue},

    {"TextKeptFieldsNotEscaped",
     [](OptionSet& o, MessageRecord& m) {
       for (Option keep : {Option::keepDate, Option::keepTo, Option::keepCc, Option::keepXSender,
                           Option::keepXMailer})
         o.setOn(keep, false);
       // Text files carry angle brackets unchanged.
       m.subjectLine = "Subject: <Lunch>";
       m.fromValue = "John Smith <jsmith@example.com>";
       m.userFieldLines = {"", "", ""};
     },
     "From: John Smith <jsmith@example.com>\r\n"
     "Subject: <Lunch>\r\n" +
         kTextRule + kBodyText},

    {"HtmlEntireHeaderEscapesTitleSubjectAndSender",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "4");
       o.setOn(Option::keepEntireHeader, true);
       m.subjectLine = "Subject: <Lunch>";
       // In the entire-header layout, the From heading uses senderName, and it is escaped along
       // with the subject.
       m.senderName = "<John>";
     },
     "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
     "<HTML>\r\n"
     "<HEAD><TITLE>Subject: &lt;Lunch&gt;</TITLE></HEAD>\r\n"
     "\r\n"
     "<h4>Date: Mar  5,  1996   [ 14: 5: 9]</h4>\r\n"
     "<h4>Subject: &lt;Lunch&gt;</h4>\r\n"
     "<h4>From: &lt;John&gt;</h4><hr>\r\n"
     "From jsmith@example.com Tue Mar  5 14:05:09 1996<br>\r\n" +
         kHeaderLinesHtml + kBodyHtml + kEpilogue},

    {"HtmlHeaderNeverEndedEscapesSubjectAndSender",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "4");
       m.headerEndLine = 0;
       m.subjectLine = "Subject: a>b";
       m.senderName = "x<y";
     },
     "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
     "<HTML>\r\n"
     "<HEAD><TITLE>Subject: a&gt;b</TITLE></HEAD>\r\n"
     "\r\n"
     "<h4>Date: Mar  5,  1996   [ 14: 5: 9]</h4>\r\n"
     "<h4>Subject: a&gt;b</h4>\r\n"
     "<h4>From: x&lt;y</h4><hr>\r\n"
     "From jsmith@example.com Tue Mar  5 14:05:09 1996<br>\r\n" +
         kHeaderLinesHtml + kBodyHtml + kEpilogue},

    {"HtmlNoSubject",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "4");
       m.subjectText = "No Subject";
       // A subjectText of "No Subject" drops the Subject heading. The title still prints
       // subjectLine, which here has no "Subject: " prefix.
       m.subjectLine = "No Subject";
       m.toLines.clear();
       m.ccLines.clear();
       m.userFieldLines = {"", "", ""};
     },
     "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
     "<HTML>\r\n"
     "<HEAD><TITLE>No Subject</TITLE></HEAD>\r\n"
     "\r\n"
     "<h4>Date: Mar  5, 1996 (Tue, 14:5:9)</h4>\r\n"
     "<h4>From: jsmith@example.com (John Smith)</h4>\r\n"
     "<h4>X-Sender: jsmith@pop.example.com</h4>\r\n"
     "<h4>X-Mailer: Pine 3.91</h4>\r\n"
     "<hr>\r\n" +
         kBodyHtml + kEpilogue},

    {"TextSubjectLiterallyNoSubject",
     [](OptionSet&, MessageRecord& m) {
       m.subjectText = "No Subject";
       // The subject is dropped here too, even though the line really reads "Subject: No Subject":
       // the decision follows subjectText.
       m.subjectLine = "Subject: No Subject";
       m.toLines.clear();
       m.ccLines.clear();
     },
     "Date: Mar  5, 1996 (Tue, 14:5:9)\r\n"
     "From: jsmith@example.com (John Smith)\r\n"
     "X-Sender: jsmith@pop.example.com\r\n"
     "X-Mailer: Pine 3.91\r\n"
     "Organization: Example\r\n" +
         kTextRule + kBodyText},

    {"TextNoDate",
     [](OptionSet&, MessageRecord& m) {
       // With no date, the Date field is gone. The cleared X-Sender and X-Mailer values drop their
       // lines as well.
       m.dateText = "No Date";
       m.messageDate = DateParts{};
       m.xSenderValue.clear();
       m.xMailerValue.clear();
     },
     "To: Bob Jones,\r\n"
     "     Alice Brown\r\n"
     "From: jsmith@example.com (John Smith)\r\n"
     "Subject: Lunch\r\n"
     "Cc: Carol\r\n"
     "Organization: Example\r\n" +
         kTextRule + kBodyText},

    {"HtmlEntireHeaderNoDate",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "4");
       o.setOn(Option::keepEntireHeader, true);
       m.dateText = "No Date";
       // Only the Date heading disappears; Subject and From stay.
       m.messageDate = DateParts{};
     },
     kLunchPrologue +
         "<h4>Subject: Lunch</h4>\r\n"
         "<h4>From: John Smith</h4><hr>\r\n"
         "From jsmith@example.com Tue Mar  5 14:05:09 1996<br>\r\n" +
         kHeaderLinesHtml + kBodyHtml + kEpilogue},

    // No date and no "From: " line: the sender heading still stands.
    {"HtmlHeaderNeverEndedNoDateUnidentifiedSender",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "4");
       m.headerEndLine = 0;
       m.dateText = "No Date";
       m.messageDate = DateParts{};
       m.fromValue.clear();
       m.senderName = "Unidentified Sender";
       // The lines hold only the body, so nothing stands between "<hr>" and the first body line.
       m.lines = kBodyLines;
     },
     kLunchPrologue +
         "<h4>Subject: Lunch</h4>\r\n"
         "<h4>From: Unidentified Sender</h4><hr>\r\n" +
         kBodyHtml + kEpilogue},

    {"TextEmptyFromValue",
     [](OptionSet&, MessageRecord& m) {
       // An empty fromValue drops the From field from the kept layout.
       m.fromValue.clear();
       m.toLines.clear();
       m.ccLines.clear();
     },
     "Date: Mar  5, 1996 (Tue, 14:5:9)\r\n"
     "Subject: Lunch\r\n"
     "X-Sender: jsmith@pop.example.com\r\n"
     "X-Mailer: Pine 3.91\r\n"
     "Organization: Example\r\n" +
         kTextRule + kBodyText},

    {"HtmlKeepFromOff",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "4");
       // keepFrom off drops the From heading even though fromValue is set.
       o.setOn(Option::keepFrom, false);
       m.toLines.clear();
       m.ccLines.clear();
       m.xSenderValue.clear();
       m.xMailerValue.clear();
     },
     kLunchPrologue +
         "<h4>Date: Mar  5, 1996 (Tue, 14:5:9)</h4>\r\n"
         "<h4>Subject: Lunch</h4>\r\n"
         "<h4>Organization: Example</h4>\r\n"
         "<hr>\r\n" +
         kBodyHtml + kEpilogue},

    {"HtmlNoBodyLines",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "4");
       for (Option keep : {Option::keepDate, Option::keepTo, Option::keepFrom, Option::keepCc,
                           Option::keepXSender, Option::keepXMailer})
         o.setOn(keep, false);
       // headerEndLine is 11 here, so truncating keeps the separator and the ten header lines.
       // With no body, "<hr>" is followed straight by the epilogue.
       m.lines.truncate(m.headerEndLine);
       m.userFieldLines = {"", "", ""};
     },
     kLunchPrologue + "<h4>Subject: Lunch</h4>\r\n"
                      "<hr>\r\n"
                      "</HTML>\r\n"
                      "\r\n"},

    {"TextMorningTimeWithoutLeadingZeros",
     [](OptionSet&, MessageRecord& m) {
       // Hour 9, minute 5 and second 3 print as "9:5:3" with no zero padding.
       m.messageDate = Date(1996, 3, 5, 3, 9, 5, 3);
       m.toLines.clear();
       m.ccLines.clear();
       m.fromValue.clear();
       m.xSenderValue.clear();
       m.xMailerValue.clear();
       m.userFieldLines = {"", "", ""};
     },
     "Date: Mar  5, 1996 (Tue, 9:5:3)\r\n"
     "Subject: Lunch\r\n" +
         kTextRule + kBodyText},

    {"HtmlEntireHeaderMorningTimeInSignColumns",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "4");
       o.setOn(Option::keepEntireHeader, true);
       // In this format each number keeps one blank column before it, whatever its width. Hour 9
       // gives "[ 9", where hour 14 gives "[ 14". Day 25 gives "Dec  25" just as day 5 gives "Mar
       // 5".
       m.messageDate = Date(1996, 12, 25, 4, 9, 5, 3);
     },
     kLunchPrologue +
         "<h4>Date: Dec  25,  1996   [ 9: 5: 3]</h4>\r\n"
         "<h4>Subject: Lunch</h4>\r\n"
         "<h4>From: John Smith</h4><hr>\r\n"
         "From jsmith@example.com Tue Mar  5 14:05:09 1996<br>\r\n" +
         kHeaderLinesHtml + kBodyHtml + kEpilogue},

    // Numbers outside the name tables name nothing; negative numbers keep their sign.
    {"TextDateNumbersOutsideTables",
     [](OptionSet&, MessageRecord& m) {
       // Month 13 and weekday 8 print as empty names. Day -5 fills its two columns as "-5", and
       // hour -1 and second 61 print unchanged.
       m.messageDate = Date(1996, 13, -5, 8, -1, 0, 61);
       m.toLines.clear();
       m.ccLines.clear();
       m.fromValue.clear();
       m.xSenderValue.clear();
       m.xMailerValue.clear();
       m.userFieldLines = {"", "", ""};
     },
     "Date:  -5, 1996 (, -1:0:61)\r\n"
     "Subject: Lunch\r\n" +
         kTextRule + kBodyText},

    {"HtmlHeaderNeverEndedMonthZero",
     [](OptionSet& o, MessageRecord& m) {
       Html(o, "4");
       m.headerEndLine = 0;
       // Month 0 gives no month name, and the number columns of the entire-header date still
       // follow.
       m.messageDate = Date(2001, 0, 1, 0, 0, 0, 0);
       m.lines = kBodyLines;
     },
     kLunchPrologue +
         "<h4>Date:   1,  2001   [ 0: 0: 0]</h4>\r\n"
         "<h4>Subject: Lunch</h4>\r\n"
         "<h4>From: John Smith</h4><hr>\r\n" +
         kBodyHtml + kEpilogue},
};

// Each instance is named after its case, so a failure names the layout.
INSTANTIATE_TEST_SUITE_P(Layouts, RenderTest, ::testing::ValuesIn(kRenderCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Every 16-bit value in the month and weekday fields gives a name or nothing.
TEST(RenderDateNamesTest, AnyFieldValueIsSafe) {
  // No heading level is set, yet the output shows "<h4>", so level 4 is the default.
  RenderSetup s;
  s.options.setOn(Option::htmlOutput, true);
  s.ctx.message = LunchMessage();
  // These values are the int16_t limits, and those just outside the month and weekday tables (0,
  // -1, 13). Each one is set as both month and weekday.
  for (int value : {-32768, -1, 0, 13, 32767}) {
    s.ctx.message.messageDate = Date(1996, value, 5, value, 14, 5, 9);
    std::string html = RenderMessageFile(s.ctx.options, s.ctx.message);
    EXPECT_NE(html.find("<h4>Date:   5, 1996 (, 14:5:9)</h4>"), std::string::npos) << value;
    // keepEntireHeader is switched on and back off inside each round, so every value is tried in
    // both date formats.
    s.options.setOn(Option::keepEntireHeader, true);
    html = RenderMessageFile(s.ctx.options, s.ctx.message);
    EXPECT_NE(html.find("<h4>Date:   5,  1996   [ 14: 5: 9]</h4>"), std::string::npos) << value;
    s.options.setOn(Option::keepEntireHeader, false);
  }
}

// ------------------------------------------------------------ hostile mail text

// The tags the writer itself generates at heading level 4.
const char* const kOwnTags[] = {
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">",
    "<HTML>",
    "</HTML>",
    "<HEAD>",
    "<TITLE>",
    "</TITLE>",
    "</HEAD>",
    "<h4>",
    "</h4>",
    "<hr>",
    "<br>",
};

// The position of the first "<" that begins none of the writer's own tags.
std::size_t ForeignTagAt(const std::string& html) {
  // Each "<" is checked against every tag the writer makes; compare stops at the end of html if a
  // tag would run past it. Escaped text holds no "<", so it never counts as foreign.
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    bool own = false;
    for (const char* tag : kOwnTags) own = own || html.compare(at, std::strlen(tag), tag) == 0;
    if (!own) return at;
  }
  return std::string::npos;
}

// HostileMessage is built from the second-message form, and every field that reaches the output
// carries markup, including the subject that tries to close the title early.
MessageRecord HostileMessage() {
  MessageRecord m = LunchMessage();
  MakeSecondMessage(m);
  m.separatorLine = "From evil@example.com Tue Mar  5 14:05:09 1996 <script>alert(1)</script>";
  m.subjectText = "</TITLE><script>x</script>";
  m.subjectLine = "Subject: </TITLE><script>x</script>";
  m.senderName = "<img src=x onerror=alert(1)>";
  m.fromValue = "<b>evil</b>@example.com";
  m.toLines = {"To: <a href=x>", " <i>"};
  m.ccLines = {"Cc: <u>"};
  m.xSenderValue = "<p>";
  m.xMailerValue = "<hr>";
  m.userFieldLines = {"X-A: <br>", "X-B: <h4>", "X-C: </HTML>"};
  return m;
}

TEST(RenderHostileTest, MailTextNeverBecomesMarkup) {
  struct Layout {
    const char* name;
    bool keephead;
    std::size_t headerEndLine;
  };
  // headerEndLine 10 fits the second-message numbering; 0 selects the never-ended layout.
  for (const Layout& layout : {Layout{"EntireHeader", true, 10}, Layout{"KeptFields", false, 10},
                               Layout{"HeaderNeverEnded", false, 0}}) {
    RenderSetup s;
    s.options.setOn(Option::htmlOutput, true);
    s.options.setOn(Option::keepEntireHeader, layout.keephead);
    s.ctx.message = HostileMessage();
    s.ctx.message.headerEndLine = layout.headerEndLine;
    std::string html = RenderMessageFile(s.ctx.options, s.ctx.message);
    std::size_t at = ForeignTagAt(html);
    // The streamed substr is evaluated only when the check fails, so it never runs with at equal
    // to npos.
    EXPECT_EQ(at, std::string::npos) << layout.name << ": " << html.substr(at, 40);
    // The hostile texts are there, shown rather than dropped.
    EXPECT_NE(html.find("&lt;/TITLE&gt;&lt;script&gt;x&lt;/script&gt;"), std::string::npos)
        << layout.name;
  }
}

TEST(RenderHostileTest, SeparatorLineIsShownNotObeyed) {
  RenderSetup s;
  s.options.setOn(Option::htmlOutput, true);
  s.options.setOn(Option::keepEntireHeader, true);
  s.ctx.message = HostileMessage();
  // The separator must come escaped, right before the Date heading, with its own "<br>": it is
  // treated as text, not as a boundary or as markup.
  EXPECT_NE(RenderMessageFile(s.ctx.options, s.ctx.message)
                .find("\r\nFrom evil@example.com Tue Mar  5 14:05:09 1996 "
                      "&lt;script&gt;alert(1)&lt;/script&gt;<br>\r\n<h4>Date: "),
            std::string::npos);
}

// ------------------------------------------------------------ writing the file

const char* const kFileName = "Lunch.htm";
// The status line each failure posts is compared whole in the failure tests.
const char* const kOutputErrorLine =
    "Output error encountered before finishing extraction on 2026-01-02 03:04:05";

class WriteFixture {
 protected:
  // destinationDir ends in "/" so that a file name can follow it. expected is rendered with the
  // fixture's own options before any test changes them.
  WriteFixture() {
    options.setOn(Option::htmlOutput, true);
    KeepEveryField(options);
    ctx.run.destinationDir = temp.path() + "/";
    ctx.message = LunchMessage();
    expected = RenderMessageFile(ctx.options, ctx.message);
  }

  std::string target() const { return temp.file(kFileName); }

  // What a run does with a message from claiming its name to closing it.
  static bool writeFile(RunContext& c, const std::string& name = kFileName) {
    // content.head must hold the rendered file before WriteMessageFile. With &&, FinishMessageFile
    // runs only after a successful write.
    c.output.content.head = RenderMessageFile(c.options, c.message);
    EXPECT_TRUE(ClaimFileName(c, name)) << name;
    return WriteMessageFile(c) && FinishMessageFile(c);
  }

  bool targetExists() const {
    // symlink_status does not follow links, so a link, dangling or not, counts as being at the
    // target.
    return std::filesystem::exists(std::filesystem::symlink_status(target()));
  }

  void expectWrittenOnce() {
    EXPECT_EQ(test::ReadWholeFile(target()), expected);
    // The count and the record list must both show exactly one file. The record keeps the subject
    // line for later reply threading.
    EXPECT_EQ(ctx.box.messagesWritten, 1);
    ASSERT_EQ(ctx.box.writtenFiles.size(), 1u);
    EXPECT_EQ(ctx.box.writtenFiles[0].path, target());
    EXPECT_EQ(ctx.box.writtenFiles[0].subjectLine, "Subject: Lunch");
    EXPECT_EQ(ctx.box.writtenFiles[0].replyCount, 0);
  }

  void expectNothingWritten() {
    EXPECT_FALSE(targetExists());
    EXPECT_EQ(ctx.box.messagesWritten, 0);
    EXPECT_TRUE(ctx.box.writtenFiles.empty());
  }

  TempDir temp;
  RunInputs inputs;
  OptionSet options;
  RecordingObserver observer;
  FixedClockPlatform platform;
  // ctx is declared after platform and the other members it is built from.
  RunContext ctx{inputs, options, observer, platform};
  std::string expected;
};

class WriteMessageFileTest : public WriteFixture, public ::testing::Test {};

TEST_F(WriteMessageFileTest, WritesRecordsAndCounts) {
  EXPECT_TRUE(writeFile(ctx));
  expectWrittenOnce();
  EXPECT_TRUE(observer.boxes.empty());
  EXPECT_TRUE(observer.status.empty());
  EXPECT_EQ(observer.beeps, 0);
}

// The name is claimed by creating the file: whatever stands at the path
// makes the name taken and is left as it is.
TEST_F(WriteMessageFileTest, NeverReplacesAFileAtThePath) {
  // A 100000-byte file at the target stays whole; no output file is held open afterwards.
  test::WriteWholeFile(target(), std::string(100000, 'x'));
  EXPECT_FALSE(ClaimFileName(ctx, kFileName));
  EXPECT_EQ(test::ReadWholeFile(target()), std::string(100000, 'x'));
  EXPECT_FALSE(ctx.output.file);
}

// The file is dated and made read-only through its open descriptor: no
// check, time or attribute call goes by its path.
TEST_F(WriteMessageFileTest, DatesAndProtectsThroughTheOpenFile) {
  options.setOn(Option::setFileDates, true);
  options.setOn(Option::readOnlyFiles, true);
  ctx.message.messageDate = Date(1996, 3, 5, 3, 14, 5, 9);
  EXPECT_TRUE(writeFile(ctx));
  // st is filled only by stat, after writeFile has finished, so the checks see the final file.
  struct stat st {};
  ASSERT_EQ(stat(target().c_str(), &st), 0);
  expectWrittenOnce();
  // 0222 covers the write bits for owner, group and others, and all of them must be clear.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // MessageFileTime takes its arguments in its own order: the weekday 3 comes before the day 5.
  EXPECT_EQ(st.st_mtim.tv_sec, MessageFileTime(1996, 3, 3, 5, 14, 5, 9)->seconds);
  EXPECT_EQ(st.st_atim.tv_sec, st.st_mtim.tv_sec);
  EXPECT_EQ(platform.calls(Op::SetTimes), 1);
  EXPECT_EQ(platform.calls(Op::SetReadOnly), 1);
  EXPECT_EQ(platform.calls(Op::CheckWrite), 0);
  EXPECT_FALSE(ctx.output.file);
}

// After a failed creation the retry creates the file new: a file that
// appeared at the path meanwhile is not this run's, and stays.
TEST_F(WriteMessageFileTest, RetryNeverReplacesAFileThisRunDidNotCreate) {
  // The claim succeeds and the file appears afterwards. observer.answers chooses OK for the first
  // box and Cancel for the second, which reports EEXIST from the new create.
  platform.failOn(Op::Create, EACCES);
  ctx.output.content.head = expected;
  ASSERT_TRUE(ClaimFileName(ctx, kFileName));
  test::WriteWholeFile(target(), "someone else's");
  observer.answers = {true, false};
  EXPECT_FALSE(WriteMessageFile(ctx));
  EXPECT_EQ(test::ReadWholeFile(target()), "someone else's");
  ASSERT_EQ(observer.boxes.size(), 2u);
  EXPECT_EQ(observer.boxes[1], "retry: " + WriteFailureText(FailureCode(EEXIST)));
}

TEST_F(WriteMessageFileTest, FailureTwiceThenSuccess) {
  // The first two writes fail with a full disk. Each failure beeps, shows a box and posts the
  // status line, and each retry creates the file anew: three creates in all.
  platform.failOn(Op::Write, ENOSPC, 1, 2);
  EXPECT_TRUE(writeFile(ctx));
  expectWrittenOnce();
  EXPECT_EQ(observer.beeps, 2);
  EXPECT_EQ(observer.boxes.size(), 2u);
  EXPECT_EQ(observer.status, (std::vector<std::string>{kOutputErrorLine, kOutputErrorLine}));
  EXPECT_EQ(platform.calls(Op::Create), 3);
}

// A file created by an earlier attempt is removed even when the attempt
// that the user gave up on failed before creating anything.
TEST_F(WriteMessageFileTest, CancelAfterALaterCreateFailureRemovesTheEarlierFile) {
  // Every write fails, and only the second create fails. The first attempt leaves a file behind,
  // and it must be gone after the user cancels.
  platform.failOn(Op::Write, ENOSPC);
  platform.failOn(Op::Create, EACCES, 2);
  observer.answers = {true, false};
  EXPECT_FALSE(writeFile(ctx));
  expectNothingWritten();
  EXPECT_EQ(observer.boxes.size(), 2u);
}

// Writes half of what it is given on the first file's first write, then
// reports a full disk.
class HalfWriteFile : public OutputFile {
 public:
  // HalfWriteFile wraps a real file and forwards every call except write.
  explicit HalfWriteFile(std::unique_ptr<OutputFile> inner) : inner_(std::move(inner)) {}
  int write(std::string_view bytes) override {
    // It writes half of what it is given, then reports ENOSPC whatever actually happened.
    inner_->write(bytes.substr(0, bytes.size() / 2));
    return ENOSPC;
  }
  int close() override { return inner_->close(); }
  bool named() const override { return inner_->named(); }
  int getTimes(FileTimes& times) override { return inner_->getTimes(times); }
  int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) override {
    return inner_->setTimes(lastAccess, lastWritten);
  }
  int setReadOnly(bool readOnly) override { return inner_->setReadOnly(readOnly); }

 private:
  std::unique_ptr<OutputFile> inner_;
};

class HalfWritePlatform : public FixedClockPlatform {
 public:
  // Only the first file created successfully is wrapped. used_ then stays true, so the retry gets
  // a plain file.
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override {
    auto file = FixedClockPlatform::createNewFile(path, taken, error);
    if (!file || used_) return file;
    used_ = true;
    return std::make_unique<HalfWriteFile>(std::move(file));
  }

 private:
  bool used_ = false;
};

TEST_F(WriteMessageFileTest, PartialWriteIsWrittenAgainWhole) {
  HalfWritePlatform halfWriting;
  // partial copies run and message from ctx, so it writes to the same directory and the same
  // message.
  RunContext partial{inputs, options, observer, halfWriting};
  partial.run = ctx.run;
  partial.message = ctx.message;
  EXPECT_TRUE(writeFile(partial));
  // The file holds the whole text once, not a half followed by the whole: the retry writes a new
  // file.
  EXPECT_EQ(test::ReadWholeFile(target()), expected);
  EXPECT_EQ(observer.boxes.size(), 1u);
  EXPECT_EQ(partial.box.messagesWritten, 1);
}

TEST_F(WriteMessageFileTest, PartialWriteCancelledLeavesNoFile) {
  HalfWritePlatform halfWriting;
  RunContext partial{inputs, options, observer, halfWriting};
  partial.run = ctx.run;
  partial.message = ctx.message;
  // The only answer is Cancel, so the half-written file must be removed.
  observer.answers = {false};
  EXPECT_FALSE(writeFile(partial));
  EXPECT_FALSE(targetExists());
  EXPECT_EQ(partial.box.messagesWritten, 0);
}

// A symbolic link at the path, dangling or not, takes the name: nothing is
// written through it.
TEST_F(WriteMessageFileTest, SymbolicLinkAtTheTargetIsNotFollowed) {
  const std::string victim = temp.write("victim.txt", "precious");
  for (const std::string& pointee : {victim, temp.file("nowhere")}) {
    // The link from the previous round is removed before the next one is made.
    std::filesystem::remove(target());
    ASSERT_EQ(symlink(pointee.c_str(), target().c_str()), 0);
    EXPECT_FALSE(ClaimFileName(ctx, kFileName)) << pointee;
    EXPECT_EQ(test::ReadWholeFile(victim), "precious");
    // "nowhere" must not be created through the dangling link.
    EXPECT_FALSE(std::filesystem::exists(temp.file("nowhere")));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(target())));
  }
  // A taken name is not a write failure, so no box is shown.
  EXPECT_TRUE(observer.boxes.empty());
}

// With reply threading to come, the list of written files keeps every file
// (it has no cap); without it, only the last one.
TEST_F(WriteMessageFileTest, KeepsEveryWrittenFileOnlyForThreading) {
  for (const bool threading : {true, false}) {
    SCOPED_TRACE(threading ? "threading" : "no threading");
    options.setOn(Option::htmlOutput, true);
    // The same context serves both rounds, so box is reset and the prefixes keep the two rounds'
    // file names apart.
    options.setOn(Option::threadReplies, threading);
    ctx.box = MailboxValues{};
    ctx.message.lines = {"x"};
    // One line with headerEndLine 0 keeps each of the 5001 renders small.
    ctx.message.headerEndLine = 0;
    constexpr int kCount = 5001;
    const std::string prefix = threading ? "t" : "n";
    for (int i = 1; i <= kCount; ++i)
      ASSERT_TRUE(writeFile(ctx, prefix + std::to_string(i) + ".htm"));
    EXPECT_EQ(ctx.box.messagesWritten, kCount);
    // Without threading, the list holds only the most recent file, as the back() check shows.
    ASSERT_EQ(ctx.box.writtenFiles.size(), threading ? std::size_t{kCount} : 1u);
    if (threading) {
      EXPECT_EQ(ctx.box.writtenFiles.front().path, temp.file("t1.htm"));
    }
    EXPECT_EQ(ctx.box.writtenFiles.back().path, temp.file(prefix + "5001.htm"));
    EXPECT_TRUE(std::filesystem::exists(temp.file(prefix + "5001.htm")));
  }
}

// ------------------------------------------------------------ failure table

struct FailureKind {
  const char* name;
  int error;
  std::string box;
};

std::string KnownKindBox(const char* code, const char* kindText) {
  // A known kind fills a three-digit code with a leading blank, the heading, the kind's text and
  // the OK/Cancel prompt, with the parts separated by blank CRLF lines.
  return std::string(code) + ": Error writing file(s) to their destination.\r\n\r\n" + kindText +
         "\r\n\r\nCorrect the problem and click OK to continue, or Cancel to quit";
}

// Linux numbers EOVERFLOW 75; an unknown kind shows 1000 plus its errno.
static_assert(EOVERFLOW == 75);

// EOVERFLOW has no kind text, so its box is only the code line: 1000 plus 75 gives 1075.
const FailureKind kFailureKinds[] = {
    {"ENOSPC", ENOSPC, KnownKindBox(" 61", "Disk full.")},
    {"EACCES", EACCES, KnownKindBox(" 70", "Permission denied (disk may be write-protected).")},
    {"EIO", EIO, KnownKindBox(" 71", "Destination disk not ready.")},
    {"ENOENT", ENOENT, KnownKindBox(" 76", "Specified destination path not found.")},
    {"EOVERFLOW", EOVERFLOW, " 1075: Error writing file(s) to their destination."},
};

// Cases print by kind name instead of by their box text.
void PrintTo(const FailureKind& kind, std::ostream* os) { *os << kind.name; }

using FailureCase = std::tuple<Op, FailureKind>;

class WriteFailureTest : public WriteFixture, public ::testing::TestWithParam<FailureCase> {
 protected:
  // The chosen operation fails with the chosen error. The tests then expect one failure only: one
  // beep, one box, one status line, and success after OK.
  void SetUp() override { platform.failOn(std::get<0>(GetParam()), std::get<1>(GetParam()).error); }

  void expectOneFailureReported() {
    EXPECT_EQ(observer.beeps, 1);
    // The recording observer stores a retry box as "retry: " followed by its text.
    EXPECT_EQ(observer.boxes, (std::vector<std::string>{"retry: " + std::get<1>(GetParam()).box}));
    EXPECT_EQ(observer.status, (std::vector<std::string>{kOutputErrorLine}));
  }
};

TEST_P(WriteFailureTest, OkWritesTheWholeFileAgain) {
  EXPECT_TRUE(writeFile(ctx));
  expectOneFailureReported();
  expectWrittenOnce();
}

// Cancel at the single box must leave no file, no count and no record.
TEST_P(WriteFailureTest, CancelLeavesNoFile) {
  observer.answers = {false};
  EXPECT_FALSE(writeFile(ctx));
  expectOneFailureReported();
  expectNothingWritten();
}

// Three operations times five kinds give fifteen instances, each running both tests.
INSTANTIATE_TEST_SUITE_P(Kinds, WriteFailureTest,
                         ::testing::Combine(::testing::Values(Op::Create, Op::Write, Op::Close),
                                            ::testing::ValuesIn(kFailureKinds)),
                         [](const auto& tc) {
                           return std::string(test::OpName(std::get<0>(tc.param))) + "_" +
                                  std::get<1>(tc.param).name;
                         });

}  // namespace
}  // namespace parlune
