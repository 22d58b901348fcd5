// Tests of enriched-text stripping and conversion: the documented examples,
// every code of both tables, odd lines (empty, brackets only, NUL and high
// bytes, very long), the escaping of foreign tags after conversion, and a
// comparison on many random lines with a slow, literal rendering of the
// rules that edits the line in place.
#include "core/engine/enriched.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/html_escape.h"
#include "core/engine/markup.h"
#include "core/engine/output_format.h"
#include "core/options/option_set.h"

#include "support/case_names.h"
namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;

struct LineCase {
  const char* name;
  std::string line;
  std::string expected;
};

OptionSet ConvertingOptions() {
  OptionSet options;
  options.setOn(Option::htmlOutput, true);
  options.setOn(Option::enrichedToHtml, true);
  return options;
}

OptionSet StrippingOptions() {
  OptionSet options;
  options.setOn(Option::htmlOutput, false);
  options.setOn(Option::stripEnrichedText, true);
  return options;
}

// ------------------------------------------------------------------ strip

class StripTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(StripTest, Strips) { EXPECT_EQ(StripEnrichedLine(GetParam().line), GetParam().expected); }

// Plain-text output with stripping on hands the line to the same routine.
TEST_P(StripTest, StripsThroughMarkUpLine) {
  EXPECT_EQ(MarkUpLine(StrippingOptions(), GetParam().line), GetParam().expected);
}

const LineCase kStripCases[] = {
    {"NestedCodes", "<bold><italic>Hi</italic></bold>", "Hi"},
    {"DoubledBracketIsOneBracket", "a <<b> c", "a <b> c"},
    {"ParamGoesWithItsText", "<color><param>red</param>Hi</color>", "Hi"},
    {"OtherNameStays", "x <other> y", "x <other> y"},
    {"NoClosingBracket", "if a < b then", "if a < b then"},
    {"OnlyBracket", "<", "<"},
    {"AdjacentCodesOnly", "<bold><italic>", ""},
    {"ParamWithoutClosingLeavesText", "<param>Courier", "Courier"},
    {"ClosingParamAlone", "Courier</param>x", "Courierx"},
    {"ColorRemoved", "<color>red", "red"},
    {"NamesAreCaseSensitive", "<Bold>x</Bold>", "<Bold>x</Bold>"},
    {"CodeOpenedOnThisLine", "<bold>starts here", "starts here"},
    {"CodeClosedOnThisLine", "ends here</bold> y", "ends here y"},
    {"ParamRemovesUpToFirstClosing", "<param>a</param>b</param>c", "bc"},
    {"NameRunsToFirstClosingBracket", "<a<bold>b", "<ab"},
    {"UnclosedCodeEndsScan", "x<y", "x<y"},
    {"UnclosedKnownCode", "<bold", "<bold"},
    {"TwoBrackets", "<<", "<"},
    {"ThreeBrackets", "<<<", "<<"},
    {"DoubledBracketAtEnd", "a<<", "a<"},
    // After "<<" the scan goes on after the first ">" at or after the scan
    // position, which may lie before the "<<": then the "<" left by it opens
    // a code.
    {"EarlierBracketReopensCode", "a> <<bold>x", "a> x"},
    {"NoEarlierBracketKeepsCode", "a <<bold>x", "a <bold>x"},
    {"ThreeBracketsBeforeCode", "<<<bold>x", "<<bold>x"},
    {"RemovalRescansAtSamePlace", "a<bold></bold><italic>b", "ab"},
    {"Empty", "", ""},
    {"ClosingBracketOnly", ">", ">"},
    {"NulAndHighBytes", std::string("\0<bold>\xff\x80", 9), std::string("\0\xff\x80", 3)},
    {"NulInsideName", std::string("<bo\0ld>x", 8), std::string("<bo\0ld>x", 8)},
};

INSTANTIATE_TEST_SUITE_P(Enriched, StripTest, ::testing::ValuesIn(kStripCases), CaseName<LineCase>);

// Every code on the stripping list, opening and closing.
TEST(StripCodes, RemovesEveryListedCode) {
  for (const char* code :
       {"nofill", "bold", "italic", "fixed", "excerpt", "x-rich", "underline", "smaller", "bigger",
        "center", "flushright", "paraindent", "fontfamily", "color"}) {
    const std::string name(code);
    EXPECT_EQ(StripEnrichedLine("a<" + name + ">b</" + name + ">c"), "abc") << name;
  }
}

// ---------------------------------------------------------------- convert

class ConvertTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ConvertTest, Converts) {
  EXPECT_EQ(ConvertEnrichedLine(GetParam().line), GetParam().expected);
}

// The worked results must survive the escaping of foreign tags in the
// per-line markup (none of these lines holds an address).
TEST_P(ConvertTest, SameThroughMarkUpLine) {
  EXPECT_EQ(MarkUpLine(ConvertingOptions(), GetParam().line), GetParam().expected);
}

const LineCase kConvertCases[] = {
    {"BoldCode", "<bold>Hi</bold> there", "<b>Hi</b> there"},
    {"CenterCode", "<center>Title</center>", "<center>Title</center>"},
    {"FlushRight", "<flushright>x</flushright>", "<P><P ALIGN=RIGHT>x<P ALIGN=LEFT></p>"},
    {"OtherNameShown", "a <x> b", "a &lt;x&gt;<!?> b"},
    {"NoClosingBracketEscapesLine", "1 < 2", "1 &lt; 2"},
    {"LoneBracketAtEnd", "a<", "a&lt;"},
    {"ParamSkipsNextCode", "<param>red</param>x<bold>y", "<!param><!red><!/param>x<bold>y"},
    {"FontFamilyWithParam", "<fontfamily><param>Courier</param>x</fontfamily>",
     "<!fontfamily><!param><!Courier><!/param>x</fontfamily>"},
    {"PlainTextWithBracket", "if a < b then", "if a &lt; b then"},
    {"OnlyBracket", "<", "&lt;"},
    {"AdjacentCodes", "<bold><italic>", "<b><i>"},
    {"DoubledBracket", "a <<b> c", "a &lt;b&gt; c"},
    {"DoubledBracketAlone", "<<x>", "&lt;x&gt;"},
    {"ParamOpensOnThisLine", "<param>Courier", "<!param><!Courier"},
    {"ParamClosesOnThisLine", "Courier</param>x", "Courier><!/param>x"},
    {"ColorShownAsText", "<color>", "&lt;color&gt;<!?>"},
    {"NamesAreCaseSensitive", "<Bold>", "&lt;Bold&gt;<!?>"},
    {"CodeOpenedOnThisLine", "<bold>starts", "<b>starts"},
    {"CodeClosedOnThisLine", "ends</bold>", "ends</b>"},
    {"QuotedReplyBracket", "> text <bold>", "> text <b>"},
    // A code without ">" escapes the whole line as converted so far.
    {"LateUnclosedEscapesEarlierCodes", "<bold>x < y", "&lt;b&gt;x &lt; y"},
    // A "<<" turns its ">" into "&gt;"; a "<" between them opens a code
    // whose name runs to the next ">".
    {"BracketInsideDoubled", "<<a<b>c>", "&lt;a&lt;b&gt;c&gt;<!?>"},
    {"ThreeBrackets", "<<<x>", "&lt;&lt;x&gt;"},
    // "<<" with no ">" after it: written as "&lt;", the scan goes on.
    {"DoubledWithoutClosing", "a << b", "a &lt; b"},
    {"TwoBrackets", "<<", "&lt;"},
    {"DoubledAtEnd", "x<<", "x&lt;"},
    {"DoubledThenUnclosedCode", "<<a<b", "&lt;a&lt;b"},
    {"DoubledThenLoneBracket", "<<a<", "&lt;a&lt;"},
    // The ">" of a later code closes the "<<", and that code is left unclosed.
    {"DoubledTakesLaterCodesBracket", "a << b <bold>c", "a &lt; b &lt;bold&gt;c"},
    {"FourBrackets", "<<<<", "&lt;&lt;"},
    {"FiveBrackets", "<<<<<", "&lt;&lt;&lt;"},
    {"ClosingThenOpening", "><", "&gt;&lt;"},
    {"Empty", "", ""},
    {"ClosingBracketOnly", ">", ">"},
    {"NulAndHighBytes", std::string("\0<bold>\xff\x80", 9), std::string("\0<b>\xff\x80", 6)},
};

INSTANTIATE_TEST_SUITE_P(Enriched, ConvertTest, ::testing::ValuesIn(kConvertCases),
                         CaseName<LineCase>);

// Every code of the conversion table, with the text around it kept. After a
// code with an extra closing bracket the scan also passes the next ">", so
// these are followed by text without one.
struct CodeCase {
  const char* code;
  const char* replacement;
};

const CodeCase kCodeCases[] = {
    {"nofill", "<pre>"},
    {"/nofill", "</pre>"},
    {"bold", "<b>"},
    {"/bold", "</b>"},
    {"italic", "<i>"},
    {"/italic", "</i>"},
    {"fixed", "<tt>"},
    {"/fixed", "</tt>"},
    {"excerpt", "<blockquote>"},
    {"/excerpt", "</blockquote>"},
    {"x-rich", "<!x-rich>"},
    {"/x-rich", "<!/x-rich>"},
    {"underline", "<u>"},
    {"/underline", "</u>"},
    {"smaller", "<small>"},
    {"/smaller", "</small>"},
    {"bigger", "<big>"},
    {"/bigger", "</big>"},
    {"center", "<center>"},
    {"/center", "</center>"},
    {"flushright", "<P><P ALIGN=RIGHT>"},
    {"/flushright", "<P ALIGN=LEFT></p>"},
    {"paraindent", "<!paraindent>"},
    {"/paraindent", "<!/paraindent>"},
    {"fontfamily", "<!fontfamily>"},
    {"/fontfamily", "<!/fontfamily>"},
    {"param", "<!param><!"},
    {"/param", "><!/param>"},
    {"color", "&lt;color&gt;<!?>"},
    {"/color", "&lt;/color&gt;<!?>"},
};

TEST(ConvertCodes, ReplacesEveryCode) {
  for (const CodeCase& c : kCodeCases) {
    const std::string line = std::string("a<") + c.code + ">b";
    const std::string expected = std::string("a") + c.replacement + "b";
    EXPECT_EQ(ConvertEnrichedLine(line), expected) << c.code;
    EXPECT_EQ(MarkUpLine(ConvertingOptions(), line), expected) << c.code;
  }
}

// The scan rules decide whether the next code is converted. The extra
// bracket of "flushright" and "/flushright" is the one in their own
// replacement; after "/param" the scan passes the next ">" of the line.
TEST(ConvertCodes, OnlyClosingParamSkipsNextCode) {
  EXPECT_EQ(ConvertEnrichedLine("<flushright><bold>x"), "<P><P ALIGN=RIGHT><b>x");
  EXPECT_EQ(ConvertEnrichedLine("</flushright><bold>x"), "<P ALIGN=LEFT></p><b>x");
  EXPECT_EQ(ConvertEnrichedLine("</param><bold>x"), "><!/param><bold>x");
  // With no ">" left, the scan stays after the replacement, and the
  // unclosed code then escapes the whole line.
  EXPECT_EQ(ConvertEnrichedLine("</param><bold"), "&gt;&lt;!/param&gt;&lt;bold");
}

TEST(ConvertCodes, ExtraOpeningBracketConvertsNextCode) {
  EXPECT_EQ(ConvertEnrichedLine("<param><bold>"), "<!param><!<b>");
}

// ---------------------------------------------------------------- foreign tags

class NeutraliseTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(NeutraliseTest, EscapesForeignTags) {
  EXPECT_EQ(NeutraliseForeignTags(GetParam().line), GetParam().expected);
}

const LineCase kNeutraliseCases[] = {
    {"KnownTagsStay", "<b>x</b><pre></pre><P><p></P>", "<b>x</b><pre></pre><P><p></P>"},
    {"LongestNamesStay", "<blockquote><flushright></paraindent></fontfamily>",
     "<blockquote><flushright></paraindent></fontfamily>"},
    {"AlignTagsStay", "<P ALIGN=RIGHT>x<P ALIGN=LEFT>", "<P ALIGN=RIGHT>x<P ALIGN=LEFT>"},
    {"DeclarationsStay", "<!param><!x<!", "<!param><!x<!"},
    {"Script", "<script>alert(1)</script>", "&lt;script>alert(1)&lt;/script>"},
    {"Attribute", "<b onclick=x>", "&lt;b onclick=x>"},
    {"OtherAlign", "<P ALIGN=CENTER>", "&lt;P ALIGN=CENTER>"},
    {"NameCaseMatters", "<B><Bold>", "&lt;B>&lt;Bold>"},
    {"UnclosedName", "<b", "&lt;b"},
    {"BracketBeforeTag", "<<b>", "&lt;<b>"},
    {"NameTooLong", "<blockquotes>", "&lt;blockquotes>"},
    {"EmptyName", "<>", "&lt;>"},
    {"LinkTag", "<a href=\"x\">", "&lt;a href=\"x\">"},
    {"NoBrackets", "plain > text", "plain > text"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Enriched, NeutraliseTest, ::testing::ValuesIn(kNeutraliseCases),
                         CaseName<LineCase>);

// -------------------------------------------------------------- long lines

TEST(LongLines, ManyCodes) {
  std::string line, converted, stripped;
  for (int i = 0; i < 100000; ++i) {
    line += "<bold>x";
    converted += "<b>x";
    stripped += "x";
  }
  EXPECT_EQ(ConvertEnrichedLine(line), converted);
  EXPECT_EQ(StripEnrichedLine(line), stripped);
}

TEST(LongLines, BracketsOnly) {
  const std::string line(200001, '<');
  std::string converted;
  for (int i = 0; i < 100001; ++i) converted += "&lt;";
  EXPECT_EQ(ConvertEnrichedLine(line), converted);
  EXPECT_EQ(StripEnrichedLine(line), std::string(200000, '<'));
}

// Every "<" opens a code whose name runs to the one ">" at the end.
TEST(LongLines, UnfinishedCodes) {
  std::string line;
  for (int i = 0; i < 100000; ++i) line += "<a";
  EXPECT_EQ(StripEnrichedLine(line + ">"), line + ">");
  std::string name = line.substr(1);
  EXPECT_EQ(ConvertEnrichedLine(line + ">"), "&lt;" + name + "&gt;<!?>");
  EXPECT_EQ(ConvertEnrichedLine(line), EscapeAngleBrackets(line));
}

// --------------------------------------------------- literal rendering

// The rules as written, on a line edited in place, with 1-based positions
// and 0 for "none". Slow (each edit moves the rest of the line) but easy to
// check against the text of the rules.
namespace literal {

std::size_t FindAtOrAfter(const std::string& line, std::string_view piece, std::size_t s) {
  if (s < 1 || s > line.size()) return 0;
  const std::size_t at = line.find(piece, s - 1);
  return at == std::string::npos ? 0 : at + 1;
}

char After(const std::string& line, std::size_t p) { return p < line.size() ? line[p] : '\0'; }

bool IsStripped(const std::string& name) {
  for (const char* code :
       {"nofill", "bold", "italic", "fixed", "excerpt", "x-rich", "underline", "smaller", "bigger",
        "center", "flushright", "paraindent", "fontfamily", "color"}) {
    if (name == code || name == std::string("/") + code) return true;
  }
  return name == "/param";
}

std::string Strip(std::string line) {
  if (line.size() == 1) return line;
  std::size_t s = 1;
  std::size_t p = FindAtOrAfter(line, "<", 1);
  while (p != 0) {
    if (After(line, p) == '<') {
      line.erase(p, 1);
      const std::size_t g = FindAtOrAfter(line, ">", s);
      if (g == 0) break;
      s = g + 1;
    } else {
      s = p + 1;
      const std::size_t g = FindAtOrAfter(line, ">", s);
      if (g == 0) break;
      const std::string name = line.substr(p, g - p - 1);
      if (IsStripped(name)) {
        line.erase(p - 1, g - p + 1);
        s = p;
      } else if (name == "param") {
        const std::size_t e = FindAtOrAfter(line, "</param>", s);
        const std::size_t last = e != 0 ? e + 7 : g;
        line.erase(p - 1, last - p + 1);
        s = p;
      }
    }
    p = FindAtOrAfter(line, "<", s);
  }
  return line;
}

enum Rule { kPlain, kExtraClosing, kExtraOpening };

Rule RuleOf(const std::string& code) {
  if (code == "flushright" || code == "/flushright" || code == "/param") return kExtraClosing;
  return code == "param" ? kExtraOpening : kPlain;
}

std::string ReplacementOf(const std::string& name) {
  for (const CodeCase& c : kCodeCases) {
    if (name == c.code) return c.replacement;
  }
  return "&lt;" + name + "&gt;<!?>";
}

std::string Convert(std::string line) {
  if (line == "<") return "&lt;";
  std::size_t s = 1;
  std::size_t p = FindAtOrAfter(line, "<", 1);
  while (p != 0) {
    if (After(line, p) == '<') {
      const std::size_t g = FindAtOrAfter(line, ">", p + 2);
      if (g == 0) {
        line.replace(p - 1, 2, "&lt;");  // the case the rules leave open
      } else {
        const std::string between = line.substr(p + 1, g - p - 2);
        line.replace(p - 1, g - p + 1, "&lt;" + between + "&gt;");
      }
    } else {
      s = p + 1;
      const std::size_t g = FindAtOrAfter(line, ">", s);
      if (g == 0) return EscapeAngleBrackets(line);
      const std::string name = line.substr(p, g - p - 1);
      line.replace(p - 1, g - p + 1, ReplacementOf(name));
      const std::size_t k = FindAtOrAfter(line, ">", s);
      if (k == 0) break;
      s = k + 1;
      const Rule rule = RuleOf(name);
      if (rule == kExtraClosing) {
        const std::size_t c = FindAtOrAfter(line, ">", s);
        if (c != 0) s = c + 1;
      } else if (rule == kExtraOpening) {
        const std::size_t o = FindAtOrAfter(line, "<", s);
        if (o != 0) s = o + 1;
      }
    }
    p = FindAtOrAfter(line, "<", s);
    if (p != 0 && p == line.size()) {
      line.replace(p - 1, 1, "&lt;");
      return line;
    }
  }
  return line;
}

}  // namespace literal

// The literal rendering itself, on the documented examples.
TEST(LiteralRendering, AgreesWithDocumentedExamples) {
  for (const LineCase& c : kStripCases) EXPECT_EQ(literal::Strip(c.line), c.expected) << c.name;
  for (const LineCase& c : kConvertCases) {
    EXPECT_EQ(literal::Convert(c.line), c.expected) << c.name;
  }
}

// Random lines built from pieces that exercise every rule: codes of both
// tables, doubled brackets, unclosed codes, lone brackets and other bytes.
std::string RandomLine(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {"<",
                                                   ">",
                                                   "<<",
                                                   "/",
                                                   "x",
                                                   " ",
                                                   "\"",
                                                   "&",
                                                   "<bold>",
                                                   "</bold>",
                                                   "<param>",
                                                   "</param>",
                                                   "<flushright>",
                                                   "</flushright>",
                                                   "<color>",
                                                   "</color>",
                                                   "<Bold>",
                                                   "<nofill>",
                                                   "<x-rich>",
                                                   "param",
                                                   "bold",
                                                   "<b",
                                                   "<<bold>",
                                                   std::string(1, '\0'),
                                                   "\xff",
                                                   "<fontfamily>",
                                                   "</param",
                                                   "<excerpt>"};
  std::uniform_int_distribution<std::size_t> length(0, 14);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::string line;
  for (std::size_t n = length(random); n > 0; --n) line += kPieces[piece(random)];
  return line;
}

TEST(LiteralRendering, ScansAgreeOnRandomLines) {
  std::mt19937 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    const std::string line = RandomLine(random);
    ASSERT_EQ(StripEnrichedLine(line), literal::Strip(line)) << "strip: " << line;
    ASSERT_EQ(ConvertEnrichedLine(line), literal::Convert(line)) << "convert: " << line;
  }
}

}  // namespace
}  // namespace parlune
