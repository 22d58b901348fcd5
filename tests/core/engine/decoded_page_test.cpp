// Decoded mail in HTML pages: the message text stands in one block that
// keeps the mail's spacing, each line with the markup every HTML line gets
// and no "<br>"; what the page shows besides the text (saved parts, images,
// navigation lines, reply links) stands outside that block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/run.h"
#include "support/case_names.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

using test::CaseName;
using test::PrintTo;

constexpr std::string_view kBlockOpen = "<div class=\"body\">";
constexpr std::string_view kBlockClose = "</div>\r\n";

struct DecodingHtmlRun : RunFixture {
  DecodingHtmlRun() {
    options.setOn(Option::decodeMime, true);
    options.setOn(Option::readOnlyFiles, false);
    options.set(Option::htmlOutput, "1");
    options.set(Option::fileExtension, "htm");
  }
};

std::vector<std::string> Message(const std::string& subject, std::vector<std::string> fields,
                                 const std::vector<std::string>& body) {
  std::vector<std::string> lines = {"From a@b.c Tue Mar  5 10:20:30 1996", "From: Ann <a@b.c>",
                                    "Subject: " + subject, "MIME-Version: 1.0"};
  lines.insert(lines.end(), fields.begin(), fields.end());
  lines.push_back("");
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

// The block from its opening tag to its closing one, "" when there is none
// or more than one.
std::string TextBlock(const std::string& page) {
  const std::size_t open = page.find(kBlockOpen);
  if (open == std::string::npos || page.find(kBlockOpen, open + 1) != std::string::npos) return "";
  const std::size_t close = page.find(kBlockClose, open);
  if (close == std::string::npos) return "";
  return page.substr(open, close + kBlockClose.size() - open);
}

struct TextCase {
  const char* name;
  std::vector<std::string> body;  // the mail's text lines
  std::string expected;           // what stands between the block's tags
};

class DecodedText : public testing::TestWithParam<TextCase> {};

// Enriched-text conversion, off here, marks up angle brackets of its own.
TEST_P(DecodedText, StandsInOneBlockAsTheMailHasIt) {
  DecodingHtmlRun f;
  f.options.setOn(Option::enrichedToHtml, false);
  std::vector<std::string> lines =
      Message("Text", {"Content-Type: text/plain; charset=utf-8"}, GetParam().body);
  lines.push_back("");
  f.addMailbox("a.mbx", CrLf(lines));
  ASSERT_EQ(f.run(), RunResult::Completed);
  const std::string page = ReadWholeFile(f.destDir + "/Text(Ann).htm");
  EXPECT_EQ(TextBlock(page), std::string(kBlockOpen) + GetParam().expected + "</div>\r\n") << page;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodedText,
    testing::Values(
        TextCase{
            "LeadingSpaces", {"    indented", "  less", "none"}, "    indented\r\n  less\r\nnone"},
        TextCase{"TabsAndRunsOfSpaces", {"a\tb   c", "\t\tx"}, "a\tb   c\r\n\t\tx"},
        TextCase{"BlankLines", {"one", "", "", "two"}, "one\r\n\r\n\r\ntwo"},
        TextCase{"LongLineStaysWhole", {std::string(3000, 'y')}, std::string(3000, 'y')},
        TextCase{"AngleBracketsEscapedAmpersandKept",
                 {"if (a < b && c > d) &amp; <b>x</b>"},
                 "if (a &lt; b && c &gt; d) &amp; &lt;b&gt;x&lt;/b&gt;"},
        TextCase{
            "AddressesLinked",
            {"  see https://example.org/a?b=1&c=2, then <mailto:ann@b.c>"},
            "  see <a href=\"https://example.org/a?b=1&c=2\">https://example.org/a?b=1&c=2</a>, "
            "then &lt;<a href=\"mailto:ann@b.c\">mailto:ann@b.c</a>&gt;"},
        TextCase{"OneLine", {"only"}, "only"}),
    CaseName<TextCase>);

// A 1x1 PNG.
constexpr const char* kDotPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg"
    "==";

// Where each piece stands in the page, in order; npos for a piece missing.
std::vector<std::size_t> Positions(const std::string& page,
                                   const std::vector<std::string_view>& pieces) {
  std::vector<std::size_t> at;
  std::size_t from = 0;
  for (std::string_view piece : pieces) {
    const std::size_t found = page.find(piece, from);
    at.push_back(found);
    if (found != std::string::npos) from = found + piece.size();
  }
  return at;
}

// The whole archive: a message with an image and a reply, so that its page
// has navigation lines, saved parts, a shown image and a reply link, all
// after (or before) the text block and none inside it; its one style sheet
// holds the page's rules and the block's.
TEST(DecodedPage, PartsNavigationAndReplyLinksStandOutsideTheTextBlock) {
  DecodingHtmlRun f;
  f.options.setOn(Option::indexPages, true);
  f.options.setOn(Option::threadReplies, true);
  std::vector<std::string> first =
      Message("Plan", {"Message-ID: <a@l>", "Content-Type: multipart/mixed; boundary=\"XX\""},
              {"--XX", "Content-Type: text/plain", "", "Name | Size", "  a  | 1", "--XX",
               "Content-Type: image/png; name=\"dot.png\"", "Content-Transfer-Encoding: base64", "",
               kDotPng, "--XX--"});
  std::vector<std::string> reply =
      Message("Re: Plan", {"Message-ID: <b@l>", "In-Reply-To: <a@l>"}, {"Agreed."});
  first.insert(first.end(), reply.begin(), reply.end());
  first.push_back("");
  f.addMailbox("a.mbx", CrLf(first));
  ASSERT_EQ(f.run(), RunResult::Completed);

  const std::string page = ReadWholeFile(f.destDir + "/Plan(Ann).htm");
  EXPECT_EQ(TextBlock(page), std::string(kBlockOpen) + "Name | Size\r\n  a  | 1</div>\r\n") << page;
  const std::vector<std::size_t> at =
      Positions(page, {"<STYLE>", ".nav{", ".body{", "</STYLE>", "<DIV class=\"nav\">", kBlockOpen,
                       kBlockClose, "Saved parts:", "<img src=", "Reply  1 to this message",
                       "<DIV class=\"nav\">"});
  for (std::size_t i = 0; i < at.size(); ++i)
    EXPECT_NE(at[i], std::string::npos) << "piece " << i << " missing or out of order:\n" << page;
  EXPECT_EQ(page.find("<STYLE>", at[0] + 1), std::string::npos) << "one style sheet";
  // The reply's page has a block of its own.
  const std::string answer = ReadWholeFile(f.destDir + "/Re  Plan(Ann).htm");
  EXPECT_EQ(TextBlock(answer), std::string(kBlockOpen) + "Agreed.</div>\r\n") << answer;
}

}  // namespace
}  // namespace parlune::test
