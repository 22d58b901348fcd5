// The form of a run's message files: plain text or HTML. One format object
// is chosen once per run from the options; the stages ask it for every
// piece of the file whose form depends on the format (line ends, escaping,
// markup of stored lines, headings, the opening and closing lines, the list
// of saved parts, reply links) and never test which format it is. A further
// format is one more implementation, chosen in ChooseOutputFormat.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/engine/message_record.h"
#include "core/options/option_set.h"

namespace parlune {

// Every line the format appends ends with this.
inline constexpr std::string_view kFileLineEnd = "\r\n";

class OutputFormat {
 public:
  virtual ~OutputFormat() = default;

  // What follows a stored message line in the file.
  virtual std::string_view bodyLineEnd() const = 0;

  // A line as it is stored from the message, marked up for the file.
  virtual std::string markUpLine(std::string_view line) const = 0;
  // markUpLine appended to `out`; a line that needs no markup is copied straight in.
  virtual void appendMarkedUpLine(std::string_view line, std::string& out) const = 0;

  // Mail text appended so that none of it becomes markup of its own.
  virtual void appendMailText(std::string& out, std::string_view text) const = 0;

  // The sections of a message file, each appended to `out` as whole lines.
  // The lines that open the file; `utf8`: the text is decoded UTF-8.
  virtual void appendPrologue(std::string& out, const MessageRecord& message, bool utf8) const = 0;
  // The separator line that opened the message, kept with the entire header.
  virtual void appendSeparator(std::string& out, const MessageRecord& message) const = 0;
  // Where no header fields are kept: the message's date, subject and sender.
  virtual void appendHeadings(std::string& out, const MessageRecord& message) const = 0;
  // A kept header field: `name` (no mail text) followed by the mail text `value`.
  virtual void appendField(std::string& out, std::string_view name,
                           std::string_view value) const = 0;
  // A kept header field whose text is the program's own (the date).
  virtual void appendFieldText(std::string& out, std::string_view text) const = 0;
  // What follows the kept header fields.
  virtual void appendFieldsEnd(std::string& out) const = 0;
  // What encloses the stored lines written to the file: the opening comes
  // right before the first line, the closing right after the last line and
  // its bodyLineEnd(). Neither when no line is written.
  virtual void appendBodyOpening(std::string& /*out*/) const {}
  virtual void appendBodyClosing(std::string& /*out*/) const {}
  // The list of the message's saved parts (decodemime); nothing without parts.
  virtual void appendSavedParts(std::string& out, const MessageRecord& message) const = 0;
  // The lines that close the file.
  virtual void appendClosing(std::string& out) const = 0;

  // Whether the file is markup whose text a reader sees only once its tags
  // and entities are read (the PDF's text is taken from it then).
  virtual bool isMarkup() const { return false; }
  // Whether a mailbox's replies can be linked from the files they answer.
  virtual bool linksReplies() const = 0;
  // The reply link that is the `replyCount`-th of an answered file, to the
  // reply's file at `replyPath` (the first one preceded by a rule). Only
  // when linksReplies().
  virtual void appendReplyLink(std::string& out, int replyCount,
                               const std::string& replyPath) const = 0;
};

// The format the options ask for. The object reads the options it depends
// on when asked; `options` must outlive it.
std::unique_ptr<OutputFormat> ChooseOutputFormat(const OptionSet& options);

// The two formats of today.
std::unique_ptr<OutputFormat> MakeTextFormat(const OptionSet& options);
std::unique_ptr<OutputFormat> MakeHtmlFormat(const OptionSet& options);

// The line marked up as the options' format does it, for callers without a
// run; AppendMarkedUpLine appends it to `out`.
std::string MarkUpLine(const OptionSet& options, std::string_view line);
void AppendMarkedUpLine(const OptionSet& options, std::string_view line, std::string& out);

}  // namespace parlune
