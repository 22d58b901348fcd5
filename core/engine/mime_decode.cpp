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
#include "core/engine/markup.h"
#include "core/engine/mime_charset.h"
#include "core/engine/mime_html.h"
#include "core/engine/part_file_name.h"
#include "core/engine/sender_date.h"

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

// Options shared by every parse: 8-bit header bytes are tried as UTF-8,
// then as Windows-1252. The warning callback is set per parse.
GMimeParserOptions* NewParserOptions() {
  static const char* kFallback[] = {"UTF-8", "windows-1252", nullptr};
  GMimeParserOptions* options = g_mime_parser_options_new();
  g_mime_parser_options_set_fallback_charsets(options, kFallback);
  return options;
}

struct ParserOptionsDeleter {
  void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};
using ParserOptions = std::unique_ptr<GMimeParserOptions, ParserOptionsDeleter>;

std::string DecodeWith(GMimeParserOptions* options, std::string_view text) {
  if (text.empty()) return {};
  // GMime reads C strings: a NUL byte would end the text early.
  std::string copy(text);
  std::replace(copy.begin(), copy.end(), '\0', ' ');
  GText decoded(g_mime_utils_header_decode_text(options, copy.c_str()));
  return WithoutControls(AsUtf8(decoded ? std::string_view(decoded.get()) : std::string_view()));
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
    field("Subject: ", WithoutControls(AsUtf8(TextOrEmpty(g_mime_message_get_subject(message)))));
    if (!heading.empty()) section(heading);
    object(g_mime_message_get_mime_part(message), depth + 1);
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

  void multipart(GMimeMultipart* multipart, int depth) {
    if (IsType(GMIME_OBJECT(multipart), "multipart", "alternative")) {
      object(chosenAlternative(multipart), depth + 1);
      return;
    }
    int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) object(g_mime_multipart_get_part(multipart, i), depth + 1);
    // A multipart whose parts could not be told apart (no boundary, say)
    // holds its content as text around them: nothing is lost.
    if (count == 0) {
      section(AsUtf8(TextOrEmpty(g_mime_multipart_get_prologue(multipart))));
      section(AsUtf8(TextOrEmpty(g_mime_multipart_get_epilogue(multipart))));
    }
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

  Content decoded(GMimePart* part) {
    Content content;
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper) return content;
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
    if (declared) {
      const char* iconvName = g_mime_charset_iconv_name(declared);
      charset = iconvName ? iconvName : declared;
    }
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

  void part(GMimePart* part) {
    GMimeObject* object = GMIME_OBJECT(part);
    bool attachment = g_mime_part_is_attachment(part);
    bool html = IsType(object, "text", "html");
    if (!attachment && IsType(object, "text", "*")) {
      Content content = decoded(part);
      std::string text = textOf(part, content.bytes);
      section(html ? HtmlToText(text) : text);
      // What could not be decoded goes in as it stood: nothing is lost.
      if (!content.undecoded.empty()) section(AsUtf8(content.undecoded));
      return;
    }
    MessagePart saved;
    saved.suggestedName = FileNameOf(part);
    GMimeContentType* contentType = g_mime_object_get_content_type(object);
    if (contentType) {
      GText type(g_mime_content_type_get_mime_type(contentType));
      saved.contentType = WithoutControls(AsUtf8(TextOrEmpty(type.get())));
    }
    Content content = decoded(part);
    saved.bytes = std::move(content.bytes);
    message_.parts.push_back(std::move(saved));
    if (!content.undecoded.empty()) section(AsUtf8(content.undecoded));
  }

  GMimeParserOptions* options_;
  MessageRecord& message_;
  std::string text_;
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

GObjectPtr<GMimeMessage> Parse(const MessageLines& lines, std::size_t start,
                               GMimeParserOptions* options) {
  GByteArray* array = g_byte_array_new();
  for (std::size_t i = start; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    g_byte_array_append(array, reinterpret_cast<const guint8*>(line.data()),
                        static_cast<guint>(line.size()));
    g_byte_array_append(array, reinterpret_cast<const guint8*>("\n"), 1);
  }
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
  GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  return GObjectPtr<GMimeMessage>(g_mime_parser_construct_message(parser.get(), options));
}

void TakeSubject(RunContext& ctx, GMimeMessage* message) {
  std::string subject = WithoutControls(AsUtf8(TextOrEmpty(g_mime_message_get_subject(message))));
  if (TrimBlanks(subject).empty()) {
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
  std::string line = "From: " + DecodeWith(options, message.fromValue);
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
  GObjectPtr<GMimeMessage> parsed = Parse(message.lines, start, options.get());
  if (!parsed) {
    NoteProblem(message.mimeProblems, "no MIME message");
    KeepLinesAsRead(ctx, options.get());
    return;
  }

  // Lines before the MIME message (a mailbox's leading lines, the
  // separator), then the header lines decoded, up to the first empty line.
  std::vector<std::string> lines;
  std::size_t i = 0;
  for (; i < start; ++i) lines.push_back(AsUtf8(message.lines[i]));
  for (; i < message.lines.size() && !message.lines[i].empty(); ++i)
    lines.push_back(DecodeWith(options.get(), message.lines[i]));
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

  TakeSubject(ctx, parsed.get());
  TakeDecodedSender(ctx, options.get());
  DecodeKeptFields(message, options.get());
  message.separatorLine = AsUtf8(message.separatorLine);
}

}  // namespace parlune
