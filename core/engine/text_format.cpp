// Plain-text message files: lines as they stand, a rule after the kept
// header fields, no headings, no opening or closing lines, no reply links.
#include <memory>

#include "core/engine/markup.h"
#include "core/engine/output_format.h"
#include "core/engine/part_saver.h"

namespace parlune {
namespace {

// Drawn after the kept header fields and again above the saved-parts list.
constexpr std::string_view kTextRule = "______________________________________";

// Every line ends with kFileLineEnd, the same end bodyLineEnd gives, so header, rule and body
// lines share one line end.
void AppendLine(std::string& out, std::string_view text) {
  out += text;
  out += kFileLineEnd;
}

class TextFormat final : public OutputFormat {
 public:
  explicit TextFormat(const OptionSet& options) : options_(options) {}

  std::string_view bodyLineEnd() const override { return kFileLineEnd; }

  std::string markUpLine(std::string_view line) const override {
    return MarkUpTextLine(options_, line);
  }
  void appendMarkedUpLine(std::string_view line, std::string& out) const override {
    AppendMarkedUpTextLine(options_, line, out);
  }

  void appendMailText(std::string& out, std::string_view text) const override { out += text; }

  void appendPrologue(std::string&, const MessageRecord&, bool) const override {}
  void appendSeparator(std::string& out, const MessageRecord& message) const override {
    AppendLine(out, message.separatorLine);
  }
  void appendHeadings(std::string&, const MessageRecord&) const override {}
  // Name and value are joined with nothing between them, so any separator must already be in
  // `name`.
  void appendField(std::string& out, std::string_view name, std::string_view value) const override {
    out += name;
    AppendLine(out, value);
  }
  void appendFieldText(std::string& out, std::string_view text) const override {
    AppendLine(out, text);
  }
  // The rule and then an empty line, so the body starts after a blank line.
  void appendFieldsEnd(std::string& out) const override {
    AppendLine(out, kTextRule);
    AppendLine(out, "");
  }
  // No parts writes nothing. Otherwise each part gets one line, e.g. partsFolder "m1" and fileName
  // "a.pdf" give "m1/a.pdf" followed directly by its ContentSummary.
  void appendSavedParts(std::string& out, const MessageRecord& message) const override {
    if (message.parts.empty()) return;
    AppendLine(out, kTextRule);
    AppendLine(out, "Saved parts:");
    for (const MessagePart& part : message.parts) {
      out += message.partsFolder;
      out += '/';
      out += part.fileName;
      AppendLine(out, ContentSummary(part));
    }
  }
  void appendClosing(std::string&) const override {}

  // False makes WillThreadReplies false, so ThreadReplies never runs for plain-text output.
  bool linksReplies() const override { return false; }
  // Plain text has no links: nothing is appended.
  void appendReplyLink(std::string&, int, const std::string&) const override {}

 private:
  // Held by reference: the OptionSet passed in must outlive this format.
  const OptionSet& options_;
};

}  // namespace

std::unique_ptr<OutputFormat> MakeTextFormat(const OptionSet& options) {
  return std::make_unique<TextFormat>(options);
}

}  // namespace parlune
