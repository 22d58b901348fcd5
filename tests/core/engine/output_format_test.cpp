// The output-format seam: the options choose the format once, and a message
// file is made of what the format gives for every piece whose form depends
// on it, so a format of its own (recorded here) shapes the whole file.
#include "core/engine/output_format.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/writer.h"
#include "support/case_names.h"

namespace parlune {
namespace {

using ::parlune::test::PrintTo;

// Decoded HTML keeps its lines' breaks in a block of their own: no "<br>".
TEST(ChooseOutputFormat, HtmlWhenAskedElseText) {
  // One option set serves all four passes; setOn rewrites both flags each time, so no pass depends
  // on the one before.
  OptionSet options;
  for (const bool decoded : {false, true}) {
    for (const bool html : {false, true}) {
      options.setOn(Option::decodeMime, decoded);
      options.setOn(Option::htmlOutput, html);
      auto format = ChooseOutputFormat(options);
      // HTML that is not decoded ends body lines with <br> and CRLF; the other three combinations
      // give CRLF alone.
      EXPECT_EQ(format->bodyLineEnd(), html && !decoded ? "<br>\r\n" : "\r\n");
      EXPECT_EQ(format->linksReplies(), html);
      std::string text;
      format->appendMailText(text, "<b>");
      EXPECT_EQ(text, html ? "&lt;b&gt;" : "<b>");
      // The same string is reused, so the escaped text stays in front: the opening and closing add
      // a body div only for decoded HTML, and nothing in the other cases.
      format->appendBodyOpening(text);
      format->appendBodyClosing(text);
      EXPECT_EQ(text,
                html ? (decoded ? "&lt;b&gt;<div class=\"body\"></div>\r\n" : "&lt;b&gt;") : "<b>");
    }
  }
}

// Every piece as a bracketed token, so the file shows which were asked for
// and in what order.
class RecordingFormat final : public OutputFormat {
 public:
  // Ends each body line with a bar and a newline, so the layouts show where body lines end.
  std::string_view bodyLineEnd() const override { return "|\n"; }
  // No expected layout holds a tilde, so rendering these messages never marks up a line.
  std::string markUpLine(std::string_view line) const override { return "~" + std::string(line); }
  void appendMarkedUpLine(std::string_view line, std::string& out) const override {
    out += markUpLine(line);
  }
  void appendMailText(std::string& out, std::string_view text) const override {
    out += "{" + std::string(text) + "}";
  }
  void appendPrologue(std::string& out, const MessageRecord& m, bool utf8) const override {
    out += "[prologue " + m.subjectLine + (utf8 ? " utf8]" : "]");
  }
  void appendSeparator(std::string& out, const MessageRecord& m) const override {
    out += "[separator " + m.separatorLine + "]";
  }
  void appendHeadings(std::string& out, const MessageRecord& m) const override {
    out += "[headings " + m.senderName + "]";
  }
  void appendField(std::string& out, std::string_view name, std::string_view value) const override {
    out += "[field " + std::string(name) + "|" + std::string(value) + "]";
  }
  void appendFieldText(std::string& out, std::string_view text) const override {
    out += "[text " + std::string(text) + "]";
  }
  void appendFieldsEnd(std::string& out) const override { out += "[fields end]"; }
  void appendBodyOpening(std::string& out) const override { out += "[lines "; }
  void appendBodyClosing(std::string& out) const override { out += " lines]"; }
  void appendSavedParts(std::string& out, const MessageRecord& m) const override {
    out += "[parts " + std::to_string(m.parts.size()) + "]";
  }
  void appendClosing(std::string& out) const override { out += "[closing]"; }
  // False, so the renderer asks for no reply links here.
  bool linksReplies() const override { return false; }
  void appendReplyLink(std::string&, int, const std::string&) const override {}
};

// A four-line message; headerEndLine 3 is the index of "body", the first line after the blank one.
MessageRecord Message() {
  MessageRecord m;
  m.lines = {"Subject: Lunch", "From: Ann <ann@example.com>", "", "body"};
  m.separatorLine = "From ann@example.com Tue Mar  5 14:05:09 1996";
  m.subjectText = "Lunch";
  m.subjectLine = "Subject: Lunch";
  m.fromValue = "Ann <ann@example.com>";
  m.senderName = "Ann";
  m.dateText = "No Date";
  m.headerEndLine = 3;
  return m;
}

struct LayoutCase {
  const char* name;
  bool keepHead;
  std::size_t headerEndLine;
  std::string expected;
};

class RenderThroughFormatTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RenderThroughFormatTest, EveryPieceComesFromTheFormat) {
  OptionSet options;
  options.setOn(Option::keepEntireHeader, GetParam().keepHead);
  // With To and Cc off, the kept fields in the layouts are From and Subject only.
  options.setOn(Option::keepTo, false);
  options.setOn(Option::keepCc, false);
  MessageRecord m = Message();
  m.headerEndLine = GetParam().headerEndLine;
  EXPECT_EQ(RenderMessageFile(RecordingFormat(), options, m), GetParam().expected);
}

// From the layouts: the entire header puts the separator, the headings and every line in the body
// block. Kept fields give From as a name and value, and Subject with an empty name and its whole
// line. headerEndLine 4, equal to the line count, leaves out the body block. 0 treats the header
// as never ended, showing the headings and all lines but no separator.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RenderThroughFormatTest,
    ::testing::Values(
        LayoutCase{"EntireHeader", true, 3,
                   "[prologue Subject: Lunch][separator From ann@example.com Tue Mar  5 14:05:09 "
                   "1996][headings Ann][lines Subject: Lunch|\nFrom: Ann <ann@example.com>|\n|\n"
                   "body|\n lines][parts 0][closing]"},
        LayoutCase{"KeptFields", false, 3,
                   "[prologue Subject: Lunch][field From: |Ann <ann@example.com>][field |Subject: "
                   "Lunch][fields end][lines body|\n lines][parts 0][closing]"},
        LayoutCase{"NoBodyLines", false, 4,
                   "[prologue Subject: Lunch][field From: |Ann <ann@example.com>][field |Subject: "
                   "Lunch][fields end][parts 0][closing]"},
        LayoutCase{"HeaderNeverEnded", false, 0,
                   "[prologue Subject: Lunch][headings Ann][lines Subject: Lunch|\nFrom: Ann "
                   "<ann@example.com>|\n|\nbody|\n lines][parts 0][closing]"}),
    test::CaseName<LayoutCase>);

}  // namespace
}  // namespace parlune
