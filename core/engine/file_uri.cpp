#include "core/engine/file_uri.h"

namespace parlune {
namespace {

bool StandsAsItIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

void AppendPercentEncoded(std::string& out, std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char byte : path) {
    auto c = static_cast<unsigned char>(byte);
    if (StandsAsItIs(c)) {
      out += byte;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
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
