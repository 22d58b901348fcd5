// A part's content read from GMime's stream: as it stood, or decoded from
// its transfer encoding a piece at a time.
#include "core/engine/mime_transfer.h"

#include <array>

namespace parlune {
namespace {

// The base64 alphabet, its padding and white space, looked up per byte.
constexpr std::array<bool, 256> kBase64Characters = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c)
    table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/' || c == '=' || c == '\r' || c == '\n' || c == ' ' || c == '\t';
  return table;
}();

bool IsBase64Character(char c) { return kBase64Characters[static_cast<unsigned char>(c)]; }

std::string_view MissingPadding(GMimeContentEncoding encoding, const GMimeEncoding& state) {
  if (encoding != GMIME_CONTENT_ENCODING_BASE64) return {};
  constexpr int kTwoOfFour = 2, kThreeOfFour = 3;
  if (state.state == kTwoOfFour) return "==";
  if (state.state == kThreeOfFour) return "=";
  return {};
}

}  // namespace

// The content as it stood in the message, before its transfer decoding.
std::string RawContent(GMimeDataWrapper* content) {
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

// Where the base64 of a part stops being base64: the start of the first
// line holding another character; npos when there is none. Read in
// pieces, so that a large attachment is not copied to be checked.
std::size_t Base64End(GMimeDataWrapper* content) {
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

std::string DecodeBase64(std::string_view encoded) {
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
std::string DecodedStream(GMimeDataWrapper* content) {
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

}  // namespace parlune
