// The body of a parsed MIME message: the text that is shown, section by
// section, and the parts that are saved.
#include "core/engine/body_collector.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/text.h"
#include "core/base/utf8.h"
#include "core/engine/charset_names.h"
#include "core/engine/gmime_support.h"
#include "core/engine/mime_charset.h"
#include "core/engine/mime_html.h"
#include "core/engine/mime_transfer.h"
#include "core/engine/part_file_name.h"
#include "core/engine/uuencoded.h"

namespace parlune {
namespace {

// Deeper nesting than any real mail; a hostile message is not walked
// further, and what lies deeper is kept as the text it stood as.
constexpr int kDeepestNesting = 32;

// The text of a message body, built section by section.
class BodyCollector {
 public:
  BodyCollector(GMimeParserOptions* options, MessageRecord& message)
      : options_(options), message_(message) {}

  void object(GMimeObject* object, int depth) {
    if (!object) return;
    if (depth > kDeepestNesting) {
      NoteProblem(message_.mimeProblems, "parts nested too deep");
      message_.nestedTooDeep = true;
      section(AsUtf8(AsText(object)));
      return;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
      enclosedMessage(g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)), depth);
    } else if (GMIME_IS_MULTIPART(object)) {
      multipart(GMIME_MULTIPART(object), depth);
    } else if (GMIME_IS_MESSAGE_PARTIAL(object) &&
               wholePartial(GMIME_MESSAGE_PARTIAL(object), depth)) {
      return;
    } else if (GMIME_IS_PART(object)) {
      part(GMIME_PART(object));
    }
  }

  std::string take() { return std::move(text_); }

 private:
  static bool IsType(GMimeObject* object, const char* type, const char* subtype) {
    GMimeContentType* contentType = g_mime_object_get_content_type(object);
    return contentType && g_mime_content_type_is_type(contentType, type, subtype);
  }

  void section(std::string_view text) {
    if (text.empty()) return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (!text_.empty()) text_ += "\n\n";
    text_ += text;
  }
  // The first section is taken as it is: a large text is not copied.
  void section(std::string&& text) {
    if (!text_.empty() || text.empty()) {
      section(std::string_view(text));
      return;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    text_ = std::move(text);
  }

  void enclosedMessage(GMimeMessage* message, int depth) {
    if (!message) return;
    std::string heading;
    auto field = [&](const char* name, const std::string& value) {
      if (value.empty()) return;
      if (!heading.empty()) heading += '\n';
      heading += name;
      heading += value;
    };
    field(
        "From: ",
        DecodeWith(options_, TextOrEmpty(g_mime_object_get_header(GMIME_OBJECT(message), "From"))));
    field(
        "Date: ",
        DecodeWith(options_, TextOrEmpty(g_mime_object_get_header(GMIME_OBJECT(message), "Date"))));
    field("Subject: ", CollapsedBlanks(DecodeWith(options_, FirstField(message, "Subject"))));
    if (!heading.empty()) section(heading);
    object(g_mime_message_get_mime_part(message), depth + 1);
  }

  // A message/partial that is the whole message (no "total" beyond one) is
  // shown as an enclosed message; a real fragment is saved as it is. Its
  // content is copied to be parsed, so one inside another is saved instead:
  // a hostile nest of them cannot multiply the message in memory.
  bool wholePartial(GMimeMessagePartial* partial, int depth) {
    if (insidePartial_ || g_mime_message_partial_get_total(partial) > 1) return false;
    GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(partial));
    if (!wrapper) return false;
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(wrapper, stream.get());
    g_mime_stream_reset(stream.get());
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options_));
    if (!message) return false;
    insidePartial_ = true;
    enclosedMessage(message.get(), depth);
    insidePartial_ = false;
    return true;
  }

  // The plain part of an alternative, else its HTML part, else a multipart
  // (HTML with its images, say); the other alternatives are the same
  // content in another form and are left out.
  GMimeObject* chosenAlternative(GMimeMultipart* multipart) {
    int count = g_mime_multipart_get_count(multipart);
    GMimeObject* html = nullptr;
    GMimeObject* nested = nullptr;
    for (int i = 0; i < count; ++i) {
      GMimeObject* child = g_mime_multipart_get_part(multipart, i);
      if (GMIME_IS_PART(child) && IsType(child, "text", "plain") &&
          !g_mime_part_is_attachment(GMIME_PART(child)))
        return child;
      if (!html && GMIME_IS_PART(child) && IsType(child, "text", "html")) html = child;
      if (!nested && GMIME_IS_MULTIPART(child)) nested = child;
    }
    if (html) return html;
    if (nested) return nested;
    return count > 0 ? g_mime_multipart_get_part(multipart, 0) : nullptr;
  }

  // The parts of an alternative that is not shown: its text is the shown
  // text in another form, but its images and files are its own.
  void filesOf(GMimeObject* object, int depth) {
    if (!object || depth > kDeepestNesting) return;
    if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (message) filesOf(g_mime_message_get_mime_part(message), depth + 1);
    } else if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      int count = g_mime_multipart_get_count(multipart);
      for (int i = 0; i < count; ++i) filesOf(g_mime_multipart_get_part(multipart, i), depth + 1);
    } else if (GMIME_IS_PART(object) &&
               (g_mime_part_is_attachment(GMIME_PART(object)) || !IsText(object))) {
      saveFile(GMIME_PART(object));
    }
  }

  void multipart(GMimeMultipart* multipart, int depth) {
    int count = g_mime_multipart_get_count(multipart);
    // A multipart whose parts could not be told apart (no boundary, or a
    // message cut short) holds its content as text around them: nothing
    // is lost.
    if (count == 0) {
      section(AsUtf8(TextOrEmpty(g_mime_multipart_get_prologue(multipart))));
      section(AsUtf8(TextOrEmpty(g_mime_multipart_get_epilogue(multipart))));
      return;
    }
    if (IsType(GMIME_OBJECT(multipart), "multipart", "alternative")) {
      GMimeObject* chosen = chosenAlternative(multipart);
      object(chosen, depth + 1);
      for (int i = 0; i < count; ++i)
        if (GMimeObject* other = g_mime_multipart_get_part(multipart, i); other != chosen)
          filesOf(other, depth + 1);
      return;
    }
    for (int i = 0; i < count; ++i) object(g_mime_multipart_get_part(multipart, i), depth + 1);
  }

  // An object with its header and everything it holds, as MIME text.
  static std::string AsText(GMimeObject* object) {
    GText text(g_mime_object_to_string(object, nullptr));
    return TextOrEmpty(text.get());
  }

  struct Content {
    std::string bytes;
    std::string undecoded;  // what followed base64 that broke off, as it stood
  };

  // A uuencoded part: its file, and any text around the block.
  Content uudecoded(GMimeDataWrapper* wrapper, std::string& name) {
    Content content;
    std::vector<UuencodedFile> files;
    std::string rest = WithoutUuencodedFiles(RawContent(wrapper), files);
    if (files.empty()) {
      NoteProblem(message_.mimeProblems, "broken uuencoding");
      content.undecoded = std::move(rest);
      return content;
    }
    name = std::move(files.front().name);
    content.bytes = std::move(files.front().bytes);
    for (std::size_t i = 1; i < files.size(); ++i)
      save(std::move(files[i].name), "application/octet-stream", std::move(files[i].bytes));
    if (rest.find_first_not_of(" \t\r\n") != std::string::npos) content.undecoded = std::move(rest);
    return content;
  }

  static std::string CharsetOf(GMimePart* part) {
    const char* declared = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    return declared ? IconvCharsetName(declared) : std::string();
  }

  std::string converted(CharsetResult result) {
    if (!result.problem.empty()) NoteProblem(message_.mimeProblems, result.problem);
    return std::move(result.text);
  }

  // How much of a part's content decodes: all of it, unless base64 breaks
  // off; what follows the break is kept, undecoded, in `content`.
  std::uint64_t decodableLength(GMimeDataWrapper* wrapper, Content& content) {
    if (g_mime_data_wrapper_get_encoding(wrapper) != GMIME_CONTENT_ENCODING_BASE64)
      return kWholeContent;
    const std::size_t end = Base64End(wrapper);
    if (end == std::string::npos) return kWholeContent;
    NoteProblem(message_.mimeProblems, "broken base64");
    content.undecoded = RawContent(wrapper, end);
    return end;
  }

  // A text part's text: decoded and converted to UTF-8 a piece at a time,
  // so that its bytes and its text are not held side by side. What is
  // not decoded goes to `content`.
  std::string textOf(GMimePart* part, Content& content, std::string& uuencodedName) {
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper) return converted(ConvertToUtf8(std::string(), CharsetOf(part)));
    if (g_mime_data_wrapper_get_encoding(wrapper) == GMIME_CONTENT_ENCODING_UUENCODE) {
      content = uudecoded(wrapper, uuencodedName);
      return converted(ConvertToUtf8(std::move(content.bytes), CharsetOf(part)));
    }
    const std::uint64_t limit = decodableLength(wrapper, content);
    const std::string charset = CharsetOf(part);
    Utf8Converter converter(charset);
    if (GMimeStream* stream = g_mime_data_wrapper_get_stream(wrapper))
      if (gint64 length = g_mime_stream_length(stream); length > 0)
        converter.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(length), limit)));
    DecodeInPieces(wrapper, limit, [&converter](std::string_view piece) {
      converter.add(piece);
      return 0;
    });
    CharsetResult result;
    if (!converter.finish(result)) {
      // The charset did not hold: the bytes are read again, as UTF-8 or
      // Windows-1252.
      std::string bytes;
      DecodeInPieces(wrapper, limit, [&bytes](std::string_view piece) {
        bytes += piece;
        return 0;
      });
      result.text = AsUtf8(bytes);
    }
    return converted(std::move(result));
  }

  // The part's own file name, its control characters left for the safe
  // name to drop. The parser's reading would end it at a NUL byte, so a
  // name holding one is read from the header's text.
  static std::string FileNameOf(GMimePart* part) {
    GMimeObject* object = GMIME_OBJECT(part);
    const bool disposition =
        g_mime_object_get_content_disposition_parameter(object, "filename") != nullptr;
    const char* header =
        g_mime_object_get_header(object, disposition ? "Content-Disposition" : "Content-Type");
    if (header != nullptr)
      if (auto name = FileNameWithNul(header, disposition ? "filename" : "name")) return *name;
    return AsUtf8(TextOrEmpty(g_mime_part_get_filename(part)));
  }

  // A Content-Type without a subtype ("text", "application-x-gzip"): GMime
  // reads no type from it; MIME reads such a part as plain text.
  static bool HasNoSubtype(GMimeObject* object) {
    const std::string header = TextOrEmpty(g_mime_object_get_header(object, "Content-Type"));
    std::string_view value = std::string_view(header).substr(0, header.find(';'));
    return !TrimBlanks(value).empty() && value.find('/') == std::string_view::npos;
  }

  // A delivery or disposition report's fields are text to read, though
  // their type is message/*.
  static bool IsReportFields(GMimeObject* object) {
    return IsType(object, "message", "delivery-status") ||
           IsType(object, "message", "global-delivery-status") ||
           IsType(object, "message", "disposition-notification") ||
           IsType(object, "message", "global-disposition-notification") ||
           IsType(object, "message", "feedback-report");
  }

  static bool IsText(GMimeObject* object) {
    return IsType(object, "text", "*") || HasNoSubtype(object) || IsReportFields(object);
  }

  void save(std::string name, std::string contentType, std::string bytes) {
    MessagePart saved;
    saved.bytes = std::move(bytes);
    save(std::move(name), std::move(contentType), std::move(saved));
  }
  void save(std::string name, std::string contentType, MessagePart saved) {
    // Control characters are left for the safe name to drop.
    saved.suggestedName = AsUtf8(name);
    saved.contentType = WithoutControls(AsUtf8(contentType));
    message_.parts.push_back(std::move(saved));
  }

  // A saved part's content: where it stands in the message, decoded only
  // when it is written (its size is counted now, for the list of parts).
  // A uuencoded part is held: its file is found in its text.
  Content contentToSave(GMimePart* part, std::string& uuencodedName, MessagePart& saved) {
    Content content;
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper) return content;
    if (g_mime_data_wrapper_get_encoding(wrapper) == GMIME_CONTENT_ENCODING_UUENCODE) {
      content = uudecoded(wrapper, uuencodedName);
      saved.bytes = std::move(content.bytes);
      return content;
    }
    const std::uint64_t limit = decodableLength(wrapper, content);
    saved.content = StreamedContent(wrapper, limit);
    saved.contentSize = DecodedSize(wrapper, limit);
    return content;
  }

  // A part that is not text: saved, under its own name.
  void saveFile(GMimePart* part) {
    std::string type;
    if (GMimeContentType* contentType = g_mime_object_get_content_type(GMIME_OBJECT(part))) {
      GText mimeType(g_mime_content_type_get_mime_type(contentType));
      type = TextOrEmpty(mimeType.get());
    }
    std::string name = FileNameOf(part);
    std::string uuencodedName;
    MessagePart saved;
    Content content = contentToSave(part, uuencodedName, saved);
    save(name.empty() ? std::move(uuencodedName) : std::move(name), std::move(type),
         std::move(saved));
    if (!content.undecoded.empty()) section(AsUtf8(content.undecoded));
  }

  void part(GMimePart* part) {
    GMimeObject* object = GMIME_OBJECT(part);
    if (g_mime_part_is_attachment(part) || !IsText(object)) {
      saveFile(part);
      return;
    }
    std::string uuencodedName;
    Content content;
    std::string text = textOf(part, content, uuencodedName);
    if (IsType(object, "text", "html")) {
      text = HtmlToText(text);
    } else if (text.find("begin ") != std::string::npos) {
      // Files written into the text by a mail program of the uuencoding
      // days are saved as parts, like attachments.
      std::vector<UuencodedFile> files;
      text = WithoutUuencodedFiles(text, files);
      for (UuencodedFile& file : files)
        save(std::move(file.name), "application/octet-stream", std::move(file.bytes));
    }
    section(std::move(text));
    // What could not be decoded goes in as it stood: nothing is lost.
    if (!content.undecoded.empty()) section(AsUtf8(content.undecoded));
  }

  GMimeParserOptions* options_;
  MessageRecord& message_;
  std::string text_;
  bool insidePartial_ = false;
};

}  // namespace

std::string CollectBody(GMimeObject* root, GMimeParserOptions* options, MessageRecord& message) {
  BodyCollector body(options, message);
  body.object(root, 0);
  return body.take();
}

}  // namespace parlune
