// HTML message files: an HTML 2.0 prologue titled with the subject, header
// fields as headings of the chosen level, "<br>" at every stored line's end
// (decoded mail: the stored lines in one block that keeps their spacing),
// links for saved parts and replies. Every mail text that enters the file
// here has its angle brackets escaped, so that none becomes markup.
#include <cctype>
#include <memory>

#include "core/base/numbers.h"
#include "core/engine/file_uri.h"
#include "core/engine/html_escape.h"
#include "core/engine/markup.h"
#include "core/engine/mime_names.h"
#include "core/engine/output_format.h"
#include "core/engine/page_style.h"
#include "core/engine/part_saver.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

constexpr std::string_view kBodyLineEnd = "<br>\r\n";
// The block of decoded text: it opens on the first line, so that no line
// break comes before it, and closes on the last.
constexpr std::string_view kTextBlockOpening = "<div class=\"body\">";
constexpr std::string_view kTextBlockClosing = "</div>";
constexpr std::string_view kNoDate = "No Date";

// The image types every browser shows.
bool IsShownImage(std::string_view contentType) {
  std::string type(contentType);
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type == "image/png" || type == "image/jpeg" || type == "image/gif" || type == "image/webp";
}

void AppendLine(std::string& out, std::string_view text) {
  out += text;
  out += kFileLineEnd;
}

class HtmlFormat final : public OutputFormat {
 public:
  explicit HtmlFormat(const OptionSet& options) : options_(options) {}

  // In the block that keeps spacing a line break is the line's own end: a
  // "<br>" there would break it twice.
  std::string_view bodyLineEnd() const override {
    return keepsSpacing() ? kFileLineEnd : kBodyLineEnd;
  }

  std::string markUpLine(std::string_view line) const override {
    return MarkUpHtmlLine(options_, line);
  }
  void appendMarkedUpLine(std::string_view line, std::string& out) const override {
    AppendMarkedUpHtmlLine(options_, line, out);
  }

  void appendMailText(std::string& out, std::string_view text) const override {
    AppendEscapedAngleBrackets(out, text);
  }

  // Decoded mail is UTF-8, and says so.
  void appendPrologue(std::string& out, const MessageRecord& message, bool utf8) const override {
    AppendLine(out, "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">");
    AppendLine(out, "<HTML>");
    out += "<HEAD>";
    if (utf8) out += "<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">";
    // Beside an index page, and in decoded mail (which may show images):
    // the security policy; then the style sheet: beside an index page the
    // page's rules, in decoded mail the rule of its text block.
    if (options_.isOn(Option::indexPages) || options_.isOn(Option::decodeMime))
      AppendLine(out, kSecurityPolicy);
    if (options_.isOn(Option::indexPages) || keepsSpacing()) {
      AppendLine(out, "<STYLE>");
      if (options_.isOn(Option::indexPages)) {
        out += kBasePageStyle;
        out += kMessagePageStyle;
      }
      if (keepsSpacing()) out += kMessageTextStyle;
      out += "</STYLE>";
    }
    out += "<TITLE>";
    appendMailText(out, message.subjectLine);
    AppendLine(out, "</TITLE></HEAD>");
    AppendLine(out, "");
  }

  void appendSeparator(std::string& out, const MessageRecord& message) const override {
    appendMailText(out, message.separatorLine);
    AppendLine(out, "<br>");
  }

  // Date, subject and sender as headings, a rule after the last.
  void appendHeadings(std::string& out, const MessageRecord& message) const override {
    if (message.dateText != kNoDate) appendFieldText(out, HeadingDateText(message.messageDate));
    appendField(out, "", message.subjectLine);
    openHeading(out);
    out += "From: ";
    appendMailText(out, message.senderName);
    closeHeading(out);
    AppendLine(out, "<hr>");
  }

  void appendField(std::string& out, std::string_view name, std::string_view value) const override {
    openHeading(out);
    out += name;
    appendMailText(out, value);
    closeHeading(out);
    out += kFileLineEnd;
  }

  void appendFieldText(std::string& out, std::string_view text) const override {
    openHeading(out);
    out += text;
    closeHeading(out);
    out += kFileLineEnd;
  }

  void appendFieldsEnd(std::string& out) const override { AppendLine(out, "<hr>"); }

  void appendBodyOpening(std::string& out) const override {
    if (keepsSpacing()) out += kTextBlockOpening;
  }
  // The block closes before the last line's end, which then ends the tag.
  void appendBodyClosing(std::string& out) const override {
    if (!keepsSpacing()) return;
    if (out.ends_with(kFileLineEnd)) out.resize(out.size() - kFileLineEnd.size());
    AppendLine(out, kTextBlockClosing);
  }

  // Each part as a relative, percent-encoded link; a part that was not
  // saved as text, with no link to a file that is not there.
  void appendSavedParts(std::string& out, const MessageRecord& message) const override {
    if (message.parts.empty()) return;
    AppendLine(out, "<hr>");
    AppendLine(out, "Saved parts:<br>");
    for (const MessagePart& part : message.parts) {
      const std::string path = message.partsFolder + "/" + part.fileName;
      if (!part.missing.empty()) {
        out += EscapeHtmlText(path + ContentSummary(part));
        AppendLine(out, "<br>");
        continue;
      }
      out += "<a href=\"";
      out += PercentEncoded(path);
      out += "\">";
      out += EscapeHtmlText(path);
      out += "</a>";
      out += EscapeHtmlText(ContentSummary(part));
      AppendLine(out, "<br>");
    }
    appendImages(out, message);
  }

  void appendClosing(std::string& out) const override {
    AppendLine(out, "</HTML>");
    AppendLine(out, "");
  }

  bool isMarkup() const override { return true; }
  bool linksReplies() const override { return true; }

  // A rule before a file's first link, then the numbered link itself. Beside
  // an index page the link is relative (answered and reply files share the
  // folder), so that the folder can be moved; else it is the reply's
  // absolute location.
  void appendReplyLink(std::string& out, int replyCount,
                       const std::string& replyPath) const override {
    if (replyCount == 1) out += "<hr>\r\n";
    out += "Reply ";
    out += SignColumn(replyCount);
    out += " to this message can be found in: <a href=\"";
    if (options_.isOn(Option::indexPages)) {
      const std::string_view name = std::string_view(replyPath).substr(replyPath.rfind('/') + 1);
      AppendPercentEncoded(out, name);
      out += "\" > ";
      AppendEscapedAngleBrackets(out, name);
    } else {
      out += "file://";
      AppendPercentEncoded(out, replyPath);
      out += "\" > ";
      out += replyPath;
    }
    out += "</a><br>\r\n";
  }

 private:
  // Decoded mail keeps its spacing; the lines of other files end in "<br>".
  bool keepsSpacing() const { return options_.isOn(Option::decodeMime); }

  // The saved images a browser shows (and the security policy lets load,
  // from the page's own folder), each as wide as the page at most and
  // leading to its file.
  void appendImages(std::string& out, const MessageRecord& message) const {
    for (const MessagePart& part : message.parts) {
      if (!part.missing.empty() || !IsShownImage(part.contentType)) continue;
      const std::string href = PercentEncoded(message.partsFolder + "/" + part.fileName);
      out += "<p><a href=\"";
      out += href;
      out += "\"><img src=\"";
      out += href;
      out += "\" alt=\"";
      out += EscapeHtmlText(part.fileName);
      AppendLine(out, "\" style=\"max-width:100%\"></a></p>");
    }
  }

  // Headings of the level the options choose.
  void openHeading(std::string& out) const {
    out += "<h";
    out += options_.text(Option::htmlHeadingLevel);
    out += '>';
  }
  void closeHeading(std::string& out) const {
    out += "</h";
    out += options_.text(Option::htmlHeadingLevel);
    out += '>';
  }

  const OptionSet& options_;
};

}  // namespace

std::unique_ptr<OutputFormat> MakeHtmlFormat(const OptionSet& options) {
  return std::make_unique<HtmlFormat>(options);
}

}  // namespace parlune
