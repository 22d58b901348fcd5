// Tests of the per-line markup: bracket escaping, the treatment each option
// combination gives a line, the address links, and hostile lines in HTML
// output, each checked by a strict scanner that accepts only the markup the
// program writes.
#include "core/engine/markup.h"
#include "core/engine/html_escape.h"
#include "core/engine/output_format.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/options/option_set.h"

#include "support/case_names.h"
#include "support/strict_html.h"
namespace parlune {
namespace {

using test::CaseName;
using test::ForeignMarkup;
using test::PrintTo;

// The option combinations that give a line different treatment.
enum class Output { Text, TextStripped, Html, HtmlConverted, HtmlDecoded };

// Sets all four options for every kind. HTML output is on for the three HTML kinds, MIME decoding
// only for HtmlDecoded, and stripping only for TextStripped. Conversion is on for Text,
// TextStripped and HtmlConverted, so both plain-text kinds run with conversion switched on.
OptionSet OptionsFor(Output output) {
  OptionSet options;
  const bool html =
      output == Output::Html || output == Output::HtmlConverted || output == Output::HtmlDecoded;
  options.setOn(Option::htmlOutput, html);
  options.setOn(Option::decodeMime, output == Output::HtmlDecoded);
  options.setOn(Option::stripEnrichedText, output == Output::TextStripped);
  // With plain text the conversion option must make no difference.
  options.setOn(Option::enrichedToHtml, output != Output::Html && output != Output::HtmlDecoded);
  return options;
}

// ------------------------------------------------------------ escaping

TEST(EscapeAngleBrackets, ChangesOnlyBrackets) {
  // Only '<' and '>' become entities, while '&' is left alone, so an entity already in the line,
  // such as "&amp;", is not escaped a second time.
  EXPECT_EQ(EscapeAngleBrackets("a < b & c > d"), "a &lt; b & c &gt; d");
  EXPECT_EQ(EscapeAngleBrackets("<<>>"), "&lt;&lt;&gt;&gt;");
  EXPECT_EQ(EscapeAngleBrackets("\"&amp;'"), "\"&amp;'");
  EXPECT_EQ(EscapeAngleBrackets(""), "");
  // Byte counts are given because of the NUL. The NUL and the high byte pass through, and the one
  // '<' grows to four bytes, so 1 + 4 + 1 gives 6.
  EXPECT_EQ(EscapeAngleBrackets(std::string("\0<\xff", 3)), std::string("\0&lt;\xff", 6));
}

// ------------------------------------------------------ option combinations

struct MarkUpCase {
  // Gives each instance its test name through CaseName, so every name in the table must be unique
  // and made only of letters, digits and underscores, as gtest requires.
  const char* name;
  Output output;
  std::string line;
  std::string expected;
};

class MarkUpLineTest : public ::testing::TestWithParam<MarkUpCase> {};

// Compares the whole returned line, so any extra or missing character fails the case.
TEST_P(MarkUpLineTest, MarksUp) {
  EXPECT_EQ(MarkUpLine(OptionsFor(GetParam().output), GetParam().line), GetParam().expected);
}

// The scanner's way: appended to what the buffer holds, by the shortest path.
TEST_P(MarkUpLineTest, AppendsTheSameAfterWhatIsThere) {
  // The "before" prefix must come out unchanged, which checks that the append neither clears nor
  // rewrites what the buffer already holds.
  std::string buffer = "before";
  AppendMarkedUpLine(OptionsFor(GetParam().output), GetParam().line, buffer);
  EXPECT_EQ(buffer, "before" + GetParam().expected);
}

const MarkUpCase kMarkUpCases[] = {
    // Plain text without stripping: untouched, never linked.
    {"TextKeepsCodes", Output::Text, "<bold>Hi</bold> see http://x",
     "<bold>Hi</bold> see http://x"},
    {"TextKeepsBrackets", Output::Text, "a < b > c", "a < b > c"},
    {"TextNotLinked", Output::Text, "try www.x or ftp://y", "try www.x or ftp://y"},
    // Plain text with stripping: codes removed, still never linked.
    {"StrippedNotLinked", Output::TextStripped, "<bold>Hi</bold> see http://x", "Hi see http://x"},
    {"StrippedQuoteUntouched", Output::TextStripped, "> quoted", "> quoted"},
    {"StrippedDoubledBracket", Output::TextStripped, "a <<b> c", "a <b> c"},
    // HTML without conversion: every bracket escaped.
    {"HtmlLessThan", Output::Html, "x < y", "x &lt; y"},
    {"HtmlQuotedReply", Output::Html, "> quoted", "&gt; quoted"},
    {"HtmlTag", Output::Html, "<b>", "&lt;b&gt;"},
    {"HtmlCodesEscaped", Output::Html, "<bold>Hi</bold>", "&lt;bold&gt;Hi&lt;/bold&gt;"},
    {"HtmlAmpersandKept", Output::Html, "a < b & c > d", "a &lt; b & c &gt; d"},
    {"HtmlLinks", Output::Html, "see http://x now", "see <a href=\"http://x\">http://x</a> now"},
    {"HtmlBareWebLink", Output::Html, "try www.x today",
     "try <a href=\"http://www.x\">www.x</a> today"},
    // Escaped first, so the address runs on over the escaped bracket.
    {"HtmlAddressInBrackets", Output::Html, "<http://x>",
     "&lt;<a href=\"http://x&gt;\">http://x&gt;</a>"},
    {"HtmlWebAddressLinkedOnce", Output::Html, "http://www.x",
     "<a href=\"http://www.x\">http://www.x</a>"},
    {"HtmlAllThreeKinds", Output::Html, "ftp://f http://h www.w",
     "<a href=\"ftp://f\">ftp://f</a> <a href=\"http://h\">http://h</a> "
     "<a href=\"http://www.w\">www.w</a>"},
    // An address holding another pass's marker gets one link, and a link
    // never runs into another.
    {"HtmlFileAddressInsideWebAddress", Output::Html, "http://a/?u=ftp://b",
     "<a href=\"http://a/?u=ftp://b\">http://a/?u=ftp://b</a>"},
    {"HtmlWebAddressInsideBareAddress", Output::Html, "see www.a/?u=http://b",
     "see <a href=\"http://www.a/?u=\">www.a/?u=</a><a href=\"http://b\">http://b</a>"},
    {"HtmlWebAddressAfterFileAddress", Output::Html, "ftp://xhttp://y",
     "<a href=\"ftp://x\">ftp://x</a><a href=\"http://y\">http://y</a>"},
    // HTML with conversion: ">" outside codes stays.
    {"ConvertedQuotedReply", Output::HtmlConverted, "> text", "> text"},
    {"ConvertedCodes", Output::HtmlConverted, "<bold>Hi</bold> there", "<b>Hi</b> there"},
    // The links come after the escaping of foreign tags and are kept.
    {"ConvertedThenLinked", Output::HtmlConverted, "<x> see http://y",
     "&lt;x&gt;<!?> see <a href=\"http://y\">http://y</a>"},
    {"ConvertedUnclosedThenLinked", Output::HtmlConverted, "if a < b see www.y",
     "if a &lt; b see <a href=\"http://www.y\">www.y</a>"},
    {"ConvertedDoubledThenLinked", Output::HtmlConverted, "<<http://x>",
     "&lt;<a href=\"http://x&gt;\">http://x&gt;</a>"},
    // Only a blank ends an address, so it runs on over a converted code.
    {"ConvertedCodeInsideAddress", Output::HtmlConverted, "<bold>http://x</bold> y",
     "<b><a href=\"http://x</b>\">http://x</b></a> y"},
    // ... but not into a tag that a blank would cut in two.
    {"ConvertedAddressBeforeAlignTag", Output::HtmlConverted, "http://x<flushright>y",
     "<a href=\"http://x<P>\">http://x<P></a><P ALIGN=RIGHT>y"},
    {"ConvertedForeignTagEscaped", Output::HtmlConverted, "</param><script>",
     "><!/param>&lt;script>"},
    {"ConvertedNameWithBracket", Output::HtmlConverted, "<a<b>", "&lt;a&lt;b&gt;<!?>"},
    // Decoded mail: secure web and mail addresses linked too, and an address
    // ends before a bracket, a quote or the punctuation that closes a sentence.
    {"DecodedSecureWeb", Output::HtmlDecoded, "see https://x/a?b=1&c=2 now",
     "see <a href=\"https://x/a?b=1&c=2\">https://x/a?b=1&c=2</a> now"},
    {"DecodedMailAddress", Output::HtmlDecoded, "write mailto:a@b.c",
     "write <a href=\"mailto:a@b.c\">mailto:a@b.c</a>"},
    {"DecodedAddressInBrackets", Output::HtmlDecoded, "<https://x/y>",
     "&lt;<a href=\"https://x/y\">https://x/y</a>&gt;"},
    {"DecodedAddressInQuotes", Output::HtmlDecoded, "\"http://x/y\",",
     "\"<a href=\"http://x/y\">http://x/y</a>\","},
    {"DecodedSentenceEnd", Output::HtmlDecoded, "Look: https://x/a. Or www.y/b!?",
     "Look: <a href=\"https://x/a\">https://x/a</a>. Or <a href=\"http://www.y/b\">www.y/b</a>!?"},
    {"DecodedParenthesisAround", Output::HtmlDecoded, "(see https://x/y),",
     "(see <a href=\"https://x/y\">https://x/y</a>),"},
    {"DecodedParenthesisInside", Output::HtmlDecoded, "https://w/Bash_(shell).",
     "<a href=\"https://w/Bash_(shell)\">https://w/Bash_(shell)</a>."},
    {"DecodedWebAddressInsideSecure", Output::HtmlDecoded, "https://a/?u=http://b",
     "<a href=\"https://a/?u=http://b\">https://a/?u=http://b</a>"},
    {"DecodedMarkerAloneNotLinked", Output::HtmlDecoded, "the https:// prefix.",
     "the https:// prefix."},
    {"UndecodedLeavesSecureWebAlone", Output::Html, "https://x/y.", "https://x/y."},
    {"EmptyText", Output::Text, "", ""},
    {"EmptyHtml", Output::Html, "", ""},
    {"EmptyConverted", Output::HtmlConverted, "", ""},
};

// Runs both MarkUpLineTest tests once per table entry.
INSTANTIATE_TEST_SUITE_P(Markup, MarkUpLineTest, ::testing::ValuesIn(kMarkUpCases),
                         CaseName<MarkUpCase>);

// ------------------------------------------------------------------ links

struct LinkCase {
  const char* name;
  // The prefix that LinkPass looks for. An address is the marker plus whatever follows it up to
  // where the pass ends it.
  std::string_view marker;
  std::string line;
  std::string expected;
};

class LinkPassTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkPassTest, Links) {
  // Runs a single marker's pass over the line, unlike MarkUpLine, which applies every pass that
  // the options call for.
  EXPECT_EQ(LinkPass(GetParam().line, GetParam().marker), GetParam().expected);
}

constexpr std::string_view kWeb = "http://";
constexpr std::string_view kFile = "ftp://";
constexpr std::string_view kBare = " www.";

// The table shows how one pass ends and guards an address. In QuoteInHref each '"' in the href
// becomes "%22" while the link text keeps the raw quote. A marker already inside an anchor is
// skipped, and an address stops at a '<' that opens another tag. A tab does not end an address,
// and on its own the pass keeps trailing punctuation.
const LinkCase kLinkCases[] = {
    {"Web", kWeb, "see http://x now", "see <a href=\"http://x\">http://x</a> now"},
    {"Bare", kBare, "try www.x today", "try <a href=\"http://www.x\">www.x</a> today"},
    {"File", kFile, "get ftp://f.org/a now", "get <a href=\"ftp://f.org/a\">ftp://f.org/a</a> now"},
    {"TwoAddresses", kWeb, "http://a and http://b",
     "<a href=\"http://a\">http://a</a> and <a href=\"http://b\">http://b</a>"},
    {"SameAddressTwice", kWeb, "http://x http://x",
     "<a href=\"http://x\">http://x</a> <a href=\"http://x\">http://x</a>"},
    {"TwoBareAddresses", kBare, "a www.x www.y",
     "a <a href=\"http://www.x\">www.x</a> <a href=\"http://www.y\">www.y</a>"},
    {"EndOfLine", kWeb, "go to http://x", "go to <a href=\"http://x\">http://x</a>"},
    {"TabDoesNotEnd", kWeb, "http://x\ty z", "<a href=\"http://x\ty\">http://x\ty</a> z"},
    {"PunctuationStays", kWeb, "(http://x/a,b).", "(<a href=\"http://x/a,b).\">http://x/a,b).</a>"},
    {"BareAtLineStartNotLinked", kBare, "www.x at start", "www.x at start"},
    {"BareMarkerOnly", kBare, " www.", " <a href=\"http://www.\">www.</a>"},
    {"MarkerOnly", kWeb, "http://", "<a href=\"http://\">http://</a>"},
    {"CaseMatters", kWeb, "HTTP://x", "HTTP://x"},
    {"MarkerInsideAddress", kWeb, "http://http://x",
     "<a href=\"http://http://x\">http://http://x</a>"},
    {"QuoteInHref", kWeb, "http://x\"onmouseover=\"alert(1)",
     "<a href=\"http://x%22onmouseover=%22alert(1)\">http://x\"onmouseover=\"alert(1)</a>"},
    {"QuoteInBareHref", kBare, "a www.x\"y", "a <a href=\"http://www.x%22y\">www.x\"y</a>"},
    {"InsideEarlierLinkNotLinked", kFile, "<a href=\"http://a/ftp://b\">http://a/ftp://b</a> z",
     "<a href=\"http://a/ftp://b\">http://a/ftp://b</a> z"},
    {"AfterEarlierLinkLinked", kFile, "<a href=\"http://a\">http://a</a> ftp://b",
     "<a href=\"http://a\">http://a</a> <a href=\"ftp://b\">ftp://b</a>"},
    {"EndsAtEarlierLink", kFile, "ftp://x<a href=\"http://y\">http://y</a>",
     "<a href=\"ftp://x\">ftp://x</a><a href=\"http://y\">http://y</a>"},
    {"EndsBeforeUnfinishedTag", kWeb, "http://x<P ALIGN=RIGHT>",
     "<a href=\"http://x\">http://x</a><P ALIGN=RIGHT>"},
    {"EndsBeforeUnfinishedDeclaration", kWeb, "http://x<!a b>",
     "<a href=\"http://x\">http://x</a><!a b>"},
    {"EndsBeforeEveryUnfinishedTag", kBare, " www.x<!<P y",
     " <a href=\"http://www.x\">www.x</a><!<P y"},
    {"NoMarker", kWeb, "nothing here", "nothing here"},
    {"EmptyMarker", "", "a b", "a b"},
    // Markers other than the three must not stop the pass from ending.
    {"MarkerThatLeavesNoAddress", "<b", "x<b<b", "x<b<b"},
    {"MarkerThatIsALink", "<a href=\"", "<a href=\"x\">x</a> <a href=\"",
     "<a href=\"x\">x</a> <a href=\""},
    {"EmptyLine", kWeb, "", ""},
};

// Names each instance from its name field, as the MarkUp table does.
INSTANTIATE_TEST_SUITE_P(Markup, LinkPassTest, ::testing::ValuesIn(kLinkCases), CaseName<LinkCase>);

// ------------------------------------------------------------ hostile lines

const std::string kHostileLines[] = {
    "<script>alert(1)</script>",
    "<img src=x onerror=alert(1)>",
    "<a href=\"javascript:alert(1)\">click</a>",
    "<<script>",
    "</param><script>",
    "<param>x\"><script>",
    "<bold onclick=alert(1)>",
    "http://x\"onmouseover=\"alert(1)",
    "see www.x\"onmouseover=\"alert(1) now",
    "<!--",
    "<!-- <script>alert(1)</script> -->",
    "<",
    "a <b c",
    "<param>http://x\"><script>alert(1)</script></param>",
    "http://a/ftp://onmouseover=alert(1)",
    "see www.x/onmouseover=alert(1)//http://b",
    "ftp://x\"http://y\"onclick=\"z",
    "<a href=http://x>y</a>",
    "</a><a href=\"http://x\">",
    "<x-rich><b onmouseover=alert(1)>",
    "<P ALIGN=RIGHT onclick=x>",
    "<flushright><script>",
    "<<a<script>b>c>",
    "<a<script>>",
    "<!param><!<img src=x>",
    "http://x<b>\"onclick=\"y",
    "<fontfamily><param>\"><img src=x onerror=alert(1)></param>",
    "</param>x<iframe src=http://evil>",
    "<bold>http://x</bold>\"<script>",
    std::string("<scr\0ipt>\xff<\x80>", 13),
};

// Only the two kinds whose markup the scanner checks are used. The plain-text kinds write no HTML,
// and HtmlDecoded is not scanned here.
const Output kHtmlOutputs[] = {Output::Html, Output::HtmlConverted};

// Each hostile line goes through the full MarkUpLine under both HTML kinds. An empty result from
// ForeignMarkup means the scanner found nothing except the program's own markup.
TEST(HostileLines, OnlyProgramMarkupSurvives) {
  for (Output output : kHtmlOutputs) {
    const OptionSet options = OptionsFor(output);
    for (const std::string& line : kHostileLines) {
      const std::string html = MarkUpLine(options, line);
      // The second argument tells the scanner whether the line was converted. The message prints
      // both the input and the output, so the failing pair can be read directly.
      EXPECT_EQ(ForeignMarkup(html, output == Output::HtmlConverted), "")
          << "line: " << line << "\noutput: " << html;
    }
  }
}

// Builds a line by joining randomly drawn pieces. The pieces are the fragments the markup treats
// specially: brackets, quotes, blanks and tabs, each marker with and without its blank, known
// codes, converted tags, anchors and a percent-encoded quote.
std::string RandomHostileLine(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {"<",
                                                   ">",
                                                   "<<",
                                                   "\"",
                                                   " ",
                                                   "x",
                                                   "/",
                                                   "&",
                                                   "http://",
                                                   "ftp://",
                                                   " www.",
                                                   "www.",
                                                   "<script>",
                                                   "<bold>",
                                                   "</bold>",
                                                   "<param>",
                                                   "</param>",
                                                   "<a href=\"",
                                                   "</a>",
                                                   "<!--",
                                                   "onclick=",
                                                   "<P ALIGN=RIGHT>",
                                                   "<flushright>",
                                                   "<b",
                                                   "<x-rich>",
                                                   "\t",
                                                   "%22"};
  // Both bounds of uniform_int_distribution are inclusive, so a line has from 0 to 12 pieces, and
  // 0 gives the empty line.
  std::uniform_int_distribution<std::size_t> length(0, 12);
  // Subtracting one keeps the drawn index inside kPieces. With both bounds inclusive, every piece
  // can be drawn.
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::string line;
  // The piece count is drawn once, and a new piece is drawn on each pass of the loop.
  for (std::size_t n = length(random); n > 0; --n) line += kPieces[piece(random)];
  return line;
}

TEST(HostileLines, RandomLinesKeepOnlyProgramMarkup) {
  // The fixed seed makes mt19937 produce the same sequence on every run. With the same standard
  // library's distributions the 20000 lines repeat, so a failure can be reproduced.
  std::mt19937 random(7719);
  for (Output output : kHtmlOutputs) {
    const OptionSet options = OptionsFor(output);
    for (int i = 0; i < 10000; ++i) {
      const std::string line = RandomHostileLine(random);
      const std::string html = MarkUpLine(options, line);
      // ASSERT, unlike the EXPECT above, ends the test at the first bad line, so one fault cannot
      // flood the log with thousands of reports.
      ASSERT_EQ(ForeignMarkup(html, output == Output::HtmlConverted), "")
          << "line: " << line << "\noutput: " << html;
    }
  }
}

}  // namespace
}  // namespace parlune
