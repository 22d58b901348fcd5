// The strict HTML scanner that the reliability tests and the fuzz targets
// rely on: it must itself reject what it is there to find, and accept every
// form of markup the program writes.
#include "support/strict_html.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace parlune::test {
namespace {

TEST(StrictScanner, RejectsForeignMarkup) {
  // Among the cases: an unescaped quote inside a target, link text that differs from its target,
  // an unclosed anchor, a stray "</a>", an anchor nested in a target or in link text, and a
  // single-quoted target.
  for (std::string_view bad : {"<script>", "x <b onclick=y>", "<a href=\"x\"y\">x\"y</a>",
                               "<a href=\"http://x\">http://y</a>", "<a href=\"x\">x", "</a>",
                               "<a href=\"http://a/<a href=\"ftp://b\">ftp://b</a>\">x</a>",
                               "<a href=\"http://x\">http://x<a href=\"http://x\">http://x</a></a>",
                               "<a href='http://x'>http://x</a>", "<P ALIGN=CENTER>", "<Bold>"}) {
    EXPECT_NE(ForeignMarkup(bad, true), "") << bad;
  }
  // With the flag false, even "<b>" and "<!x>" count as foreign.
  EXPECT_NE(ForeignMarkup("<b>", false), "");
  EXPECT_NE(ForeignMarkup("<!x>", false), "");
}

TEST(StrictScanner, AcceptsProgramMarkup) {
  // The target's "%22" matches the quote shown in the link text, and "&lt;b&gt;" is escaped text,
  // not a tag.
  EXPECT_EQ(ForeignMarkup("a <a href=\"http://x%22y\">http://x\"y</a> &lt;b&gt;", false), "");
  EXPECT_EQ(ForeignMarkup(" <a href=\"http://www.x\">www.x</a>", false), "");
  // With the flag true these tags pass, and a "<b>" inside a link's target and text is taken as
  // part of the link.
  EXPECT_EQ(ForeignMarkup(
                "<P><P ALIGN=RIGHT><!param><!x></b><a href=\"http://x<b>\">http://x<b></a>", true),
            "");
}

// Builds a whole file: doctype, head and title, then `middle`, the closing tag and a blank line,
// and after that `links`, so reply links sit outside the HTML element.
std::string File(std::string_view middle, std::string_view links = "") {
  return "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n"
         "<HEAD><TITLE>Subject: a &lt;b&gt;</TITLE></HEAD>\r\n\r\n" +
         std::string(middle) + "</HTML>\r\n\r\n" + std::string(links);
}

// The target is the shown path "/out/Re x#.htm" with the blank encoded as "%20" and "#" as "%23";
// the sixth bad file shows that an unencoded target is rejected.
const std::string kLink =
    "<hr>\r\nReply  1 to this message can be found in: <a href=\"file:///out/Re%20x%23.htm\" > "
    "/out/Re x#.htm</a><br>\r\n";

// The first layout is checked with the flag false; the second, which holds a "From" line, "<b>"
// and a reply link, needs the flag true.
TEST(StrictFileScanner, AcceptsEveryLayoutTheProgramWrites) {
  EXPECT_EQ(ForeignMarkupInFile(File("<h4>Date: Mar  5,  1996   [ 1: 2: 3]</h4>\r\n"
                                     "<h4>Subject: a &lt;b&gt;</h4>\r\n"
                                     "<h4>From: x</h4><hr>\r\n"
                                     "body <a href=\"http://x\">http://x</a><br>\r\n<br>\r\n"),
                                false),
            "");
  EXPECT_EQ(ForeignMarkupInFile(File("From x@y Mon Jan  1 00:00:00 1996<br>\r\n<h4>To: y</h4>\r\n"
                                     "<hr>\r\n<b>bold</b><br>\r\n",
                                     kLink),
                                true),
            "");
}

// Besides bad tags and links, a file without the doctype and head, a file cut to its first 60
// bytes, and a script hidden in the head after the title must fail.
TEST(StrictFileScanner, RejectsForeignMarkupAnywhere) {
  const std::string bad[] = {
      File("<h4>Subject: <script></h4>\r\n"),
      File("<h4 onclick=x>Subject</h4>\r\n"),
      File("<b>bold</b><br>\r\n"),  // enriched tags without conversion
      File("body without a line break\r\n"),
      File("<br>\r\n",
           "<hr>\r\nReply  1 to this message can be found in: <a href=\"file://x\" "
           "onclick=\"y\" > x</a><br>\r\n"),
      File("<br>\r\n",  // a target that is not the shown path encoded
           "<hr>\r\nReply  1 to this message can be found in: <a href=\"file:///out/Re x.htm\" > "
           "/out/Re x.htm</a><br>\r\n"),
      "<HTML>\r\n<br>\r\n</HTML>\r\n\r\n",
      File("<br>\r\n").substr(0, 60),
      "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n"
      "<HEAD><TITLE></TITLE><script></TITLE></HEAD>\r\n\r\n</HTML>\r\n\r\n",
  };
  for (const std::string& file : bad) EXPECT_NE(ForeignMarkupInFile(file, false), "") << file;
}

}  // namespace
}  // namespace parlune::test
