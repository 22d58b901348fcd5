// A part's content read from GMime's stream: as it stood, or decoded from
// its transfer encoding a piece at a time.
#include "core/engine/mime_transfer.h"

#include <algorithm>
#include <array>
#include <vector>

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
std::string RawContent(GMimeDataWrapper* content, std::uint64_t from) {
  GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
  std::string raw;
  if (!stream) return raw;
  g_mime_stream_reset(stream);
  char buffer[4096];
  for (std::uint64_t offset = 0;;) {
    gssize n = g_mime_stream_read(stream, buffer, sizeof buffer);
    if (n <= 0) break;
    const auto size = static_cast<std::uint64_t>(n);
    if (offset + size > from) {
      const std::uint64_t skip = from > offset ? from - offset : 0;
      raw.append(buffer + skip, static_cast<std::size_t>(size - skip));
    }
    offset += size;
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

int DecodeInPieces(GMimeDataWrapper* content, std::uint64_t limit, const ContentSink& sink) {
  GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
  if (!stream) return 0;
  const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
  const bool filtered = encoding == GMIME_CONTENT_ENCODING_BASE64 ||
                        encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
                        encoding == GMIME_CONTENT_ENCODING_UUENCODE;
  // Content cut short is base64 that broke off: decoded as it stands.
  const bool whole = limit == kWholeContent;
  GMimeEncoding state;
  if (filtered) g_mime_encoding_init_decode(&state, encoding);
  g_mime_stream_reset(stream);
  constexpr std::size_t kPiece = 65536;
  std::vector<char> in(kPiece);
  std::vector<char> out;
  int error = 0;
  // Decodes `size` bytes of `data` and hands them on.
  auto step = [&](const char* data, std::size_t size, bool flush) {
    if (!filtered) return sink(std::string_view(data, size));
    constexpr std::size_t kFlushRoom = 64;
    out.resize(g_mime_encoding_outlen(&state, size) + kFlushRoom);
    char* bytes = const_cast<char*>(data);
    const std::size_t n = flush ? g_mime_encoding_flush(&state, bytes, size, out.data())
                                : g_mime_encoding_step(&state, bytes, size, out.data());
    return n == 0 ? 0 : sink(std::string_view(out.data(), n));
  };
  std::uint64_t left = limit;
  while (error == 0 && left > 0) {
    const gssize n = g_mime_stream_read(
        stream, in.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, left)));
    if (n <= 0) break;
    if (!whole) left -= static_cast<std::uint64_t>(n);
    error = step(in.data(), static_cast<std::size_t>(n), false);
  }
  // Base64 that ends without its padding still holds its last bytes: the
  // decoder's state counts the characters of the quantum it waits to end.
  if (std::string_view missing = whole ? MissingPadding(encoding, state) : std::string_view();
      error == 0 && !missing.empty())
    error = step(missing.data(), missing.size(), false);
  if (error == 0 && filtered) error = step(in.data(), 0, true);
  g_mime_stream_reset(stream);
  return error;
}

std::uint64_t DecodedSize(GMimeDataWrapper* content, std::uint64_t limit) {
  std::uint64_t size = 0;
  DecodeInPieces(content, limit, [&size](std::string_view piece) {
    size += piece.size();
    return 0;
  });
  return size;
}

namespace {

// A part's content read from the message each time it is written. It holds
// the data wrapper, which holds the stream of the message it came in.
class DecodedContent final : public PartContent {
 public:
  DecodedContent(GMimeDataWrapper* wrapper, std::uint64_t limit)
      : wrapper_(GMIME_DATA_WRAPPER(g_object_ref(wrapper))), limit_(limit) {}
  ~DecodedContent() override { g_object_unref(wrapper_); }
  DecodedContent(const DecodedContent&) = delete;
  DecodedContent& operator=(const DecodedContent&) = delete;

  int writeTo(const ContentSink& sink) const override {
    return DecodeInPieces(wrapper_, limit_, sink);
  }

 private:
  GMimeDataWrapper* wrapper_;
  std::uint64_t limit_;
};

}  // namespace

std::shared_ptr<const PartContent> StreamedContent(GMimeDataWrapper* content, std::uint64_t limit) {
  return std::make_shared<DecodedContent>(content, limit);
}

}  // namespace parlune
