// MIME decoding with GMime. The scanner has stored the message's lines as
// read; they are handed to GMime as one message, whose tree is walked for
// the text that becomes the body and for the parts that are saved. The
// stage then stands in for the scanner's markup: every line it produces is
// marked up as the options ask, so the file's markup stays the same.
#include "core/engine/mime_decode.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/numbers.h"
#include "core/base/text.h"
#include "core/base/utf8.h"
#include "core/engine/charset_names.h"
#include "core/engine/encoded_words.h"
#include "core/engine/markup.h"
#include "core/engine/mime_charset.h"
#include "core/engine/mime_html.h"
#include "core/engine/part_file_name.h"
#include "core/engine/sender_date.h"
#include "core/engine/uuencoded.h"

namespace parlune {
namespace {

// Deeper nesting than any real mail; a hostile message is not walked
// further, and what lies deeper is kept as the text it stood as.
constexpr int kDeepestNesting = 32;

void InitialiseGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

// Control characters would break a header text into lines of its own.
std::string WithoutControls(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

// What the parser reports of a malformed message, in the status line's words.
const char* WarningText(GMimeParserWarning warning) {
  switch (warning) {
    case GMIME_WARN_MALFORMED_MULTIPART:
      return "a multipart without parts";
    case GMIME_WARN_TRUNCATED_MESSAGE:
      return "a missing closing boundary";
    case GMIME_WARN_MALFORMED_MESSAGE:
      return "a malformed message";
    case GMIME_WARN_INVALID_CONTENT_TYPE:
      return "an invalid content type";
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
      return "a multipart without boundary";
    case GMIME_CRIT_NESTING_OVERFLOW:
      return "parts nested too deep";
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
      return "a part without header or content";
    default:
      return nullptr;  // harmless oddities: duplicated headers and the like
  }
}

void NoteProblem(std::vector<std::string>& problems, std::string problem) {
  problem = WithoutControls(AsUtf8(problem));
  if (std::find(problems.begin(), problems.end(), problem) == problems.end())
    problems.push_back(std::move(problem));
}

void OnParserWarning(gint64, GMimeParserWarning warning, const gchar*, gpointer data) {
  if (const char* text = WarningText(warning))
    NoteProblem(*static_cast<std::vector<std::string>*>(data), text);
}

// Options for a parse: 8-bit header bytes are tried as UTF-8, then in the
// charset of the message's text when it names one (a mailer that left its
// header undeclared wrote it in the same charset), then as Windows-1252.
// The warning callback is set per parse.
void SetHeaderCharsets(GMimeParserOptions* options, const std::string& bodyCharset) {
  const char* charsets[] = {"UTF-8", "windows-1252", nullptr, nullptr};
  if (!bodyCharset.empty()) {
    charsets[1] = bodyCharset.c_str();
    charsets[2] = "windows-1252";
  }
  g_mime_parser_options_set_fallback_charsets(options, charsets);
}

GMimeParserOptions* NewParserOptions() {
  GMimeParserOptions* options = g_mime_parser_options_new();
  SetHeaderCharsets(options, std::string());
  return options;
}

struct ParserOptionsDeleter {
  void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};
using ParserOptions = std::unique_ptr<GMimeParserOptions, ParserOptionsDeleter>;

std::string DecodeWith(GMimeParserOptions* options, std::string_view text) {
  if (text.empty()) return {};
  // GMime reads C strings: a NUL byte would end the text early.
  std::string copy = ReadableEncodedWords(text);
  std::replace(copy.begin(), copy.end(), '\0', ' ');
  GText decoded(g_mime_utils_header_decode_text(options, copy.c_str()));
  return WithoutControls(AsUtf8(decoded ? std::string_view(decoded.get()) : std::string_view()));
}

// Runs of blanks as one blank, none at the ends: decoded names and headings
// read as their words.
std::string CollapsedBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The first field of a name as it stood (GMime's subject is the last one).
std::string FirstField(GMimeMessage* message, const char* fieldName) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  int count = headers ? g_mime_header_list_get_count(headers) : 0;
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const char* name = g_mime_header_get_name(header);
    if (name && g_ascii_strcasecmp(name, fieldName) == 0)
      return TextOrEmpty(g_mime_header_get_raw_value(header));
  }
  return {};
}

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

  // The content as it stood in the message, before its transfer decoding.
  static std::string RawContent(GMimeDataWrapper* content) {
    GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
    std::string raw;
    if (!stream) return raw;
    g_mime_stream_reset(stream);
    char buffer[4096];
    for (;;) {
      gssize n = g_mime_stream_read(stream, buffer, sizeof buffer);
      if (n <= 0) break;
      raw.append(buffer, static_cast<std::size_t>(n));
    }
    g_mime_stream_reset(stream);
    return raw;
  }

  // The base64 alphabet, its padding and white space, looked up per byte.
  static constexpr std::array<bool, 256> kBase64Characters = [] {
    std::array<bool, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c)
      table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '+' || c == '/' || c == '=' || c == '\r' || c == '\n' || c == ' ' ||
                 c == '\t';
    return table;
  }();

  static bool IsBase64Character(char c) { return kBase64Characters[static_cast<unsigned char>(c)]; }

  // Where the base64 of a part stops being base64: the start of the first
  // line holding another character; npos when there is none. Read in
  // pieces, so that a large attachment is not copied to be checked.
  static std::size_t Base64End(GMimeDataWrapper* content) {
    GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
    if (!stream) return std::string::npos;
    g_mime_stream_reset(stream);
    std::size_t offset = 0, lineStart = 0, end = std::string::npos;
    char buffer[65536];
    for (gssize n;
         end == std::string::npos && (n = g_mime_stream_read(stream, buffer, sizeof buffer)) > 0;
         offset += static_cast<std::size_t>(n)) {
      for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        if (!IsBase64Character(buffer[i])) {
          end = lineStart;
          break;
        }
        if (buffer[i] == '\n') lineStart = offset + i + 1;
      }
    }
    g_mime_stream_reset(stream);
    return end;
  }

  static std::string DecodeBase64(std::string_view encoded) {
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, GMIME_CONTENT_ENCODING_BASE64);
    std::string out(g_mime_encoding_outlen(&state, encoded.size()) + 4, '\0');
    std::size_t n = g_mime_encoding_flush(&state, encoded.data(), encoded.size(), out.data());
    out.resize(n);
    return out;
  }

  static std::string_view MissingPadding(GMimeContentEncoding encoding,
                                         const GMimeEncoding& state) {
    if (encoding != GMIME_CONTENT_ENCODING_BASE64) return {};
    constexpr int kTwoOfFour = 2, kThreeOfFour = 3;
    if (state.state == kTwoOfFour) return "==";
    if (state.state == kThreeOfFour) return "=";
    return {};
  }

  // The content decoded from its transfer encoding straight into one
  // string, a piece at a time: a large attachment is held once, decoded,
  // beside the message it came in.
  static std::string DecodedStream(GMimeDataWrapper* content) {
    std::string out;
    GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
    if (!stream) return out;
    GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    bool filtered = encoding == GMIME_CONTENT_ENCODING_BASE64 ||
                    encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
                    encoding == GMIME_CONTENT_ENCODING_UUENCODE;
    GMimeEncoding state;
    if (filtered) g_mime_encoding_init_decode(&state, encoding);
    g_mime_stream_reset(stream);
    if (gint64 length = g_mime_stream_length(stream); length > 0) {
      auto raw = static_cast<std::size_t>(length);
      out.reserve(encoding == GMIME_CONTENT_ENCODING_BASE64 ? raw / 4 * 3 + 3 : raw);
    }
    char buffer[65536];
    for (gssize n; (n = g_mime_stream_read(stream, buffer, sizeof buffer)) > 0;) {
      const auto size = static_cast<std::size_t>(n);
      if (!filtered) {
        out.append(buffer, size);
        continue;
      }
      std::size_t old = out.size();
      out.resize(old + g_mime_encoding_outlen(&state, size));
      out.resize(old + g_mime_encoding_step(&state, buffer, size, out.data() + old));
    }
    // Base64 that ends without its padding still holds its last bytes: the
    // decoder's state counts the characters of the quantum it waits to end.
    if (std::string_view missing = MissingPadding(encoding, state); !missing.empty()) {
      std::size_t old = out.size();
      out.resize(old + g_mime_encoding_outlen(&state, missing.size()));
      out.resize(old +
                 g_mime_encoding_step(&state, missing.data(), missing.size(), out.data() + old));
    }
    if (filtered) {
      constexpr std::size_t kFlushRoom = 64;
      std::size_t old = out.size();
      out.resize(old + kFlushRoom);
      out.resize(old + g_mime_encoding_flush(&state, buffer, 0, out.data() + old));
    }
    g_mime_stream_reset(stream);
    return out;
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

  Content decoded(GMimePart* part, std::string& uuencodedName) {
    Content content;
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper) return content;
    if (g_mime_data_wrapper_get_encoding(wrapper) == GMIME_CONTENT_ENCODING_UUENCODE)
      return uudecoded(wrapper, uuencodedName);
    if (g_mime_data_wrapper_get_encoding(wrapper) == GMIME_CONTENT_ENCODING_BASE64) {
      std::size_t end = Base64End(wrapper);
      if (end != std::string::npos) {
        std::string raw = RawContent(wrapper);
        NoteProblem(message_.mimeProblems, "broken base64");
        content.bytes = DecodeBase64(std::string_view(raw).substr(0, end));
        content.undecoded = raw.substr(end);
        return content;
      }
    }
    content.bytes = DecodedStream(wrapper);
    return content;
  }

  std::string textOf(GMimePart* part, const std::string& bytes) {
    const char* declared = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    std::string charset;
    if (declared) charset = IconvCharsetName(declared);
    CharsetResult result = ConvertToUtf8(bytes, charset);
    if (!result.problem.empty()) NoteProblem(message_.mimeProblems, result.problem);
    return std::move(result.text);
  }

  // The part's own file name, its control characters left for the safe
  // name to drop. The parser's reading would end it at a NUL byte, so a
  // name holding one is read from the header's text.
  static std::string FileNameOf(GMimePart* part) {
    GMimeObject* object = GMIME_OBJECT(part);
    const bool disposition =
        g_mime_object_get_content_disposition_parameter(object, "filename") != nullptr;
    const char* header = g_mime_object_get_header(object, disposition ? "Content-Disposition"
                                                                       : "Content-Type");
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
    // Control characters are left for the safe name to drop.
    saved.suggestedName = AsUtf8(name);
    saved.contentType = WithoutControls(AsUtf8(contentType));
    saved.bytes = std::move(bytes);
    message_.parts.push_back(std::move(saved));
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
    Content content = decoded(part, uuencodedName);
    save(name.empty() ? std::move(uuencodedName) : std::move(name), std::move(type),
         std::move(content.bytes));
    if (!content.undecoded.empty()) section(AsUtf8(content.undecoded));
  }

  void part(GMimePart* part) {
    GMimeObject* object = GMIME_OBJECT(part);
    if (g_mime_part_is_attachment(part) || !IsText(object)) {
      saveFile(part);
      return;
    }
    std::string uuencodedName;
    Content content = decoded(part, uuencodedName);
    std::string text = textOf(part, content.bytes);
    if (IsType(object, "text", "html")) {
      text = HtmlToText(text);
    } else {
      // Files written into the text by a mail program of the uuencoding
      // days are saved as parts, like attachments.
      std::vector<UuencodedFile> files;
      text = WithoutUuencodedFiles(text, files);
      for (UuencodedFile& file : files)
        save(std::move(file.name), "application/octet-stream", std::move(file.bytes));
    }
    section(text);
    // What could not be decoded goes in as it stood: nothing is lost.
    if (!content.undecoded.empty()) section(AsUtf8(content.undecoded));
  }

  GMimeParserOptions* options_;
  MessageRecord& message_;
  std::string text_;
  bool insidePartial_ = false;
};

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Index of the message's own separator among its lines, when it is there:
// the MIME message begins after it.
std::size_t MimeStart(const MessageRecord& message) {
  if (!message.separatorInLines) return 0;
  for (std::size_t i = 0; i < message.lines.size(); ++i)
    if (message.lines[i] == message.separatorLine) return i + 1;
  return 0;
}

// A header field: "Name: value" (mailers of old put blanks before the colon).
bool IsFieldLine(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  if (name.empty()) return false;
  for (char c : name)
    if (c <= ' ' || c > '~') return false;
  return true;
}

// A line of a header: a field, or the continuation of one (also taken at
// the start, where mailers have left a line of blanks before the first
// field), or a mailbox's "From " line where no separator was recognised.
bool IsHeaderLine(std::string_view line, bool first) {
  if (line.empty()) return false;
  if (line[0] == ' ' || line[0] == '\t') return true;
  if (first && (StartsWith(line, "From ") || StartsWith(line, ">From "))) return true;
  return IsFieldLine(line);
}

// Where the header of the message in lines[start...] ends: the first empty
// line, or a line that is no header line and not followed by a field (a
// message without a header, or without the empty line after it, begins its
// text there; a stray line between fields is a broken field). lines.size()
// when every line is a header line.
std::size_t HeaderEnd(const MessageLines& lines, std::size_t start) {
  for (std::size_t i = start; i < lines.size(); ++i) {
    if (IsHeaderLine(lines[i], i == start)) continue;
    if (lines[i].empty() || i + 1 >= lines.size() || !IsFieldLine(lines[i + 1])) return i;
  }
  return lines.size();
}

// The message from lines[start] on, with an empty line put before
// lines[textStart] when the header ended without one.
GObjectPtr<GMimeMessage> Parse(const MessageLines& lines, std::size_t start, std::size_t textStart,
                               GMimeParserOptions* options) {
  // Sized once (the stored lines, their line ends and a line feed each):
  // growing it would hold a large message three times over.
  const std::size_t room = lines.textFrom(start).size() + lines.size() - start + 2;
  GByteArray* array =
      g_byte_array_sized_new(static_cast<guint>(std::min<std::size_t>(room, G_MAXUINT)));
  // GMime reads no message whose header begins with a continuation.
  std::size_t first = start;
  while (first < textStart && (lines[first][0] == ' ' || lines[first][0] == '\t')) ++first;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i == textStart && !lines[i].empty())
      g_byte_array_append(array, reinterpret_cast<const guint8*>("\n"), 1);
    std::string_view line = lines[i];
    // A byte order mark some programs put before the first field.
    if (i == first && StartsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
    g_byte_array_append(array, reinterpret_cast<const guint8*>(line.data()),
                        static_cast<guint>(line.size()));
    g_byte_array_append(array, reinterpret_cast<const guint8*>("\n"), 1);
  }
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
  GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  return GObjectPtr<GMimeMessage>(g_mime_parser_construct_message(parser.get(), options));
}

// The charset of the message's first text part that names one beyond
// ASCII and UTF-8; empty when none does.
std::string TextCharset(GMimeMessage* message) {
  std::string charset;
  GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
  do {
    GMimeObject* object = g_mime_part_iter_get_current(iter);
    if (!object || !GMIME_IS_PART(object)) continue;
    const char* declared = g_mime_object_get_content_type_parameter(object, "charset");
    if (!declared) continue;
    std::string name = IconvCharsetName(declared);
    if (g_ascii_strcasecmp(name.c_str(), "UTF-8") == 0 ||
        g_ascii_strcasecmp(name.c_str(), "US-ASCII") == 0 || name.empty())
      continue;
    charset = std::move(name);
    break;
  } while (g_mime_part_iter_next(iter));
  g_mime_part_iter_free(iter);
  return charset;
}

void TakeSubject(RunContext& ctx, GMimeMessage* message, GMimeParserOptions* options) {
  std::string subject = CollapsedBlanks(DecodeWith(options, FirstField(message, "Subject")));
  if (subject.empty()) {
    ctx.message.subjectLine = AsUtf8(ctx.message.subjectLine);
    ctx.message.subjectText = AsUtf8(ctx.message.subjectText);
    return;
  }
  int trun = std::max(0, static_cast<int>(ToInt16(NumericValue(ctx.options.text(Option::trun)))));
  ctx.message.subjectText =
      TrimBlanks(Utf8FirstCharacters(subject, static_cast<std::size_t>(trun)));
  ctx.message.subjectLine = "Subject: " + subject;
}

// The sender's name is taken again from the decoded "From: " value; whether
// the message came by way of a relay stays as the line read said.
void TakeDecodedSender(RunContext& ctx, GMimeParserOptions* options) {
  MessageRecord& message = ctx.message;
  if (message.fromValue.empty()) return;
  bool viaRelay = message.viaRelay;
  std::string line = "From: " + CollapsedBlanks(DecodeWith(options, message.fromValue));
  TakeSender(ctx, line);
  message.viaRelay = viaRelay;
}

void DecodeKeptFields(MessageRecord& message, GMimeParserOptions* options) {
  for (std::string& line : message.toLines) line = DecodeWith(options, line);
  for (std::string& line : message.ccLines) line = DecodeWith(options, line);
  for (std::string& line : message.userFieldLines) line = DecodeWith(options, line);
  message.xSenderValue = DecodeWith(options, message.xSenderValue);
  message.xMailerValue = DecodeWith(options, message.xMailerValue);
}

void MarkUpAll(const OutputFormat& format, std::vector<std::string>& lines) {
  for (std::string& line : lines) line = format.markUpLine(line);
}

// A message GMime cannot read: its lines stay, read as UTF-8.
void KeepLinesAsRead(RunContext& ctx, GMimeParserOptions* options) {
  std::vector<std::string> lines;
  lines.reserve(ctx.message.lines.size());
  for (std::size_t i = 0; i < ctx.message.lines.size(); ++i)
    lines.push_back(AsUtf8(ctx.message.lines[i]));
  MarkUpAll(ctx.format(), lines);
  // The header ends at an empty line only when all before it is header;
  // otherwise every line is written, none taken for a header.
  const std::size_t headerEnd = HeaderEnd(ctx.message.lines, MimeStart(ctx.message));
  const bool emptyLineEnds =
      headerEnd < ctx.message.lines.size() && ctx.message.lines[headerEnd].empty();
  ctx.message.headerEnded = emptyLineEnds;
  ctx.message.headerEndLine = emptyLineEnds ? headerEnd + 1 : 0;
  ctx.message.lines = lines;
  TakeDecodedSender(ctx, options);
  DecodeKeptFields(ctx.message, options);
  ctx.message.subjectLine = AsUtf8(ctx.message.subjectLine);
  ctx.message.subjectText = AsUtf8(ctx.message.subjectText);
}

}  // namespace

std::string DecodeHeaderText(std::string_view text) {
  InitialiseGMime();
  ParserOptions options(NewParserOptions());
  return DecodeWith(options.get(), text);
}

void DecodeMimeMessage(RunContext& ctx) {
  InitialiseGMime();
  MessageRecord& message = ctx.message;
  ParserOptions options(NewParserOptions());
  g_mime_parser_options_set_warning_callback(options.get(), OnParserWarning, &message.mimeProblems);
  const std::size_t start = MimeStart(message);
  const std::size_t headerEnd = HeaderEnd(message.lines, start);
  GObjectPtr<GMimeMessage> parsed = Parse(message.lines, start, headerEnd, options.get());
  if (!parsed) {
    NoteProblem(message.mimeProblems, "no MIME message");
    KeepLinesAsRead(ctx, options.get());
    return;
  }
  const std::string textCharset = TextCharset(parsed.get());
  SetHeaderCharsets(options.get(), textCharset);

  // Lines before the MIME message (a mailbox's leading lines, the
  // separator), then the header lines decoded, up to the header's end.
  std::vector<std::string> lines;
  std::size_t i = 0;
  for (; i < start; ++i) lines.push_back(AsUtf8(message.lines[i]));
  for (; i < headerEnd; ++i) lines.push_back(DecodeWith(options.get(), message.lines[i]));
  bool headerEnded = i < message.lines.size();
  message.headerEnded = headerEnded;
  message.headerEndLine = 0;
  message.lines.release();  // the raw lines are in the parsed message now

  BodyCollector body(options.get(), message);
  if (headerEnded) {
    lines.emplace_back();
    message.headerEndLine = lines.size();
    body.object(g_mime_message_get_mime_part(parsed.get()), 0);
  }
  std::vector<std::string> bodyLines = SplitLines(body.take());
  lines.insert(lines.end(), std::make_move_iterator(bodyLines.begin()),
               std::make_move_iterator(bodyLines.end()));
  MarkUpAll(ctx.format(), lines);
  message.lines = lines;

  TakeSubject(ctx, parsed.get(), options.get());
  // A "From" field the scanner did not take as one (after a byte order
  // mark, say) still names the sender.
  if (message.fromValue.empty()) message.fromValue = TrimBlanks(FirstField(parsed.get(), "From"));
  TakeDecodedSender(ctx, options.get());
  DecodeKeptFields(message, options.get());
  message.separatorLine = AsUtf8(message.separatorLine);
}

}  // namespace parlune
