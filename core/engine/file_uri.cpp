#include "core/engine/file_uri.h"

namespace parlune {
namespace {

bool StandsAsItIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

// Written into room made for the longest result: appending piece by piece
// cost more than the rest of a navigation line.
void AppendPercentEncoded(std::string& out, std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const std::size_t start = out.size();
  out.resize(start + path.size() * 3);
  char* to = out.data() + start;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (StandsAsItIs(byte)) {
      *to++ = c;
      continue;
    }
    *to++ = '%';
    *to++ = kHex[byte >> 4];
    *to++ = kHex[byte & 0x0F];
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string PercentEncoded(std::string_view path) {
  std::string out;
  out.reserve(path.size() * 3);
  AppendPercentEncoded(out, path);
  return out;
}

std::string FileUri(std::string_view path) {
  std::string uri = "file://";
  uri.reserve(uri.size() + path.size() * 3);
  AppendPercentEncoded(uri, path);
  return uri;
}

}  // namespace parlune
