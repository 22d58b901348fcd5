// MIME decoding with GMime. The scanner has stored the message's lines as
// read; they are handed to GMime as one message, whose tree the body
// collector walks for the text that becomes the body and for the parts that
// are saved. The stage then stands in for the scanner's markup: every line
// it produces is marked up as the options ask, so the file's markup stays
// the same.
#include "core/engine/mime_decode.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/numbers.h"
#include "core/base/text.h"
#include "core/base/utf8.h"
#include "core/engine/body_collector.h"
#include "core/engine/charset_names.h"
#include "core/engine/gmime_support.h"
#include "core/engine/markup.h"
#include "core/engine/message_text_stream.h"
#include "core/engine/sender_date.h"

namespace parlune {
namespace {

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

// Calls `take` with each line of `text`; a line ends at CR, LF or CR LF.
template <typename Take>
void ForEachLine(std::string_view text, Take&& take) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    take(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) take(text.substr(start));
}

// The index of the line after the first line that is `wanted`, read
// through the stored text of lines ended by a line feed (lines not held in
// memory included); 0 when there is none.
std::size_t LineAfter(const MessageLines& lines, std::string_view wanted) {
  std::vector<char> buffer(std::size_t{64} * 1024);
  std::size_t line = 0, column = 0;
  bool same = true;  // the line so far is the start of `wanted`
  std::uint64_t offset = 0;
  for (std::size_t n; (n = lines.readText(0, offset, buffer.data(), buffer.size())) > 0;
       offset += n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        if (same && column == wanted.size()) return line + 1;
        ++line;
        column = 0;
        same = true;
        continue;
      }
      same = same && column < wanted.size() && buffer[i] == wanted[column];
      ++column;
    }
  }
  return 0;
}

// Index of the message's own separator among its lines, when it is there:
// the MIME message begins after it. A mailbox's leading lines may come
// before it.
std::size_t MimeStart(const MessageLines& lines, const MessageRecord& message) {
  if (!message.separatorInLines) return 0;
  if (lines.lineEnd() == "\n") return LineAfter(lines, message.separatorLine);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == message.separatorLine) return i + 1;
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
// lines[textStart] when the header ended without one, every line ended by
// a line feed. The header is copied, mended for GMime; the text from
// lines[textStart] on is read where it is stored, when it is stored with
// line feeds (else it is copied too).
GObjectPtr<GMimeStream> MessageStream(const std::shared_ptr<const MessageLines>& lines,
                                      std::size_t start, std::size_t textStart) {
  GObjectPtr<GMimeStream> prefix(g_mime_stream_mem_new());
  auto append = [&prefix](std::string_view text) {
    g_mime_stream_write(prefix.get(), text.data(), text.size());
  };
  // GMime reads no message whose header begins with a continuation.
  std::size_t first = start;
  while (first < textStart && ((*lines)[first][0] == ' ' || (*lines)[first][0] == '\t')) ++first;
  const bool readInPlace = lines->lineEnd() == "\n";
  std::size_t copiedEnd = readInPlace ? textStart : lines->size();
  // A byte order mark some programs put before the first field.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (first == copiedEnd && first < lines->size() && StartsWith((*lines)[first], kByteOrderMark))
    ++copiedEnd;
  for (std::size_t i = first; i < copiedEnd; ++i) {
    if (i == textStart && !(*lines)[i].empty()) append("\n");
    std::string_view line = (*lines)[i];
    if (i == first && StartsWith(line, kByteOrderMark)) line.remove_prefix(3);
    append(line);
    append("\n");
  }
  if (copiedEnd >= lines->size()) {
    g_mime_stream_reset(prefix.get());
    return prefix;
  }
  // The text's first line, when it is not empty, follows an empty line.
  char firstByte = 0;
  if (copiedEnd == textStart && lines->readText(textStart, 0, &firstByte, 1) == 1 &&
      firstByte != '\n')
    append("\n");
  g_mime_stream_reset(prefix.get());
  GObjectPtr<GMimeStream> text(NewMessageTextStream(lines, copiedEnd));
  GObjectPtr<GMimeStream> whole(g_mime_stream_cat_new());
  g_mime_stream_cat_add_source(GMIME_STREAM_CAT(whole.get()), prefix.get());
  g_mime_stream_cat_add_source(GMIME_STREAM_CAT(whole.get()), text.get());
  return whole;
}

// The parser leaves each part's content in the stream: a part is read
// from the stored text when it is decoded.
GObjectPtr<GMimeMessage> Parse(const std::shared_ptr<const MessageLines>& lines, std::size_t start,
                               std::size_t textStart, GMimeParserOptions* options) {
  GObjectPtr<GMimeStream> stream = MessageStream(lines, start, textStart);
  GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_persist_stream(parser.get(), TRUE);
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
  const auto length = static_cast<std::size_t>(ctx.run.numbers.subjectLength);
  ctx.message.subjectText = TrimBlanks(Utf8FirstCharacters(subject, length));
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

// The body's lines, marked up, after the lines in `decoded`. Room for them
// is made at once: a large body is not copied while the buffer grows.
void AddBodyLines(const OutputFormat& format, std::string_view body, MessageLines& decoded) {
  std::size_t breaks = 0;
  for (char c : body) breaks += c == '\n' || c == '\r' ? 1 : 0;
  std::string& buffer = decoded.openLine();
  buffer.reserve(buffer.size() + body.size() + (breaks + 1) * decoded.lineEnd().size());
  ForEachLine(body, [&](std::string_view line) {
    format.appendMarkedUpLine(line, decoded.openLine());
    decoded.closeLine();
  });
}

// A message GMime cannot read: its lines stay, read as UTF-8 (all of them
// at once: such a message is read whole).
void KeepLinesAsRead(RunContext& ctx, const MessageLines& raw, GMimeParserOptions* options,
                     MessageLines& decoded) {
  const OutputFormat& format = ctx.format();
  for (std::size_t i = 0; i < raw.size(); ++i) decoded.push_back(format.markUpLine(AsUtf8(raw[i])));
  // The header ends at an empty line only when all before it is header;
  // otherwise every line is written, none taken for a header.
  const std::size_t headerEnd = HeaderEnd(raw, MimeStart(raw, ctx.message));
  const bool emptyLineEnds = headerEnd < raw.size() && raw[headerEnd].empty();
  ctx.message.headerEnded = emptyLineEnds;
  ctx.message.headerEndLine = emptyLineEnds ? headerEnd + 1 : 0;
  TakeDecodedSender(ctx, options);
  DecodeKeptFields(ctx.message, options);
  ctx.message.subjectLine = AsUtf8(ctx.message.subjectLine);
  ctx.message.subjectText = AsUtf8(ctx.message.subjectText);
}

// Decodes the message whose stored lines are `raw` into `decoded`. The
// saved parts keep `raw` while they are not written.
void DecodeStoredLines(RunContext& ctx, const std::shared_ptr<const MessageLines>& raw,
                       GMimeParserOptions* options, MessageLines& decoded) {
  MessageRecord& message = ctx.message;
  const OutputFormat& format = ctx.format();
  const std::size_t start = MimeStart(*raw, message);
  const std::size_t headerEnd = HeaderEnd(*raw, start);
  GObjectPtr<GMimeMessage> parsed = Parse(raw, start, headerEnd, options);
  if (!parsed) {
    NoteProblem(message.mimeProblems, "no MIME message");
    KeepLinesAsRead(ctx, *raw, options, decoded);
    return;
  }
  const std::string textCharset = TextCharset(parsed.get());
  SetHeaderCharsets(options, textCharset);

  // Lines before the MIME message (a mailbox's leading lines, the
  // separator), then the header lines decoded, up to the header's end.
  std::size_t i = 0;
  for (; i < start; ++i) decoded.push_back(format.markUpLine(AsUtf8((*raw)[i])));
  for (; i < headerEnd; ++i) decoded.push_back(format.markUpLine(DecodeWith(options, (*raw)[i])));
  const bool headerEnded = i < raw->size();
  message.headerEnded = headerEnded;
  message.headerEndLine = 0;
  if (headerEnded) {
    decoded.push_back(format.markUpLine(""));
    message.headerEndLine = decoded.size();
    std::string body = CollectBody(g_mime_message_get_mime_part(parsed.get()), options, message);
    AddBodyLines(format, body, decoded);
  }

  TakeSubject(ctx, parsed.get(), options);
  // A "From" field the scanner did not take as one (after a byte order
  // mark, say) still names the sender.
  if (message.fromValue.empty()) message.fromValue = TrimBlanks(FirstField(parsed.get(), "From"));
  TakeDecodedSender(ctx, options);
  DecodeKeptFields(message, options);
  message.separatorLine = AsUtf8(message.separatorLine);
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
  // The stored lines go to the parsed message, which reads them where they
  // are; the decoded lines take their place.
  auto raw = std::make_shared<MessageLines>(std::move(message.lines));
  MessageLines decoded;
  decoded.reset(ctx.format().bodyLineEnd());
  DecodeStoredLines(ctx, raw, options.get(), decoded);
  message.lines = std::move(decoded);
}

}  // namespace parlune
