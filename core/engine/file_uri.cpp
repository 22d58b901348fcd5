#include "core/engine/file_uri.h"

namespace parlune {
namespace {

bool StandsAsItIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

// Runs of bytes that stand as they are go out in one append.
void AppendPercentEncoded(std::string& out, std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t from = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (StandsAsItIs(c)) continue;
    out.append(path.data() + from, i - from);
    const char escape[] = {'%', kHex[c >> 4], kHex[c & 0x0F]};
    out.append(escape, sizeof escape);
    from = i + 1;
  }
  out.append(path.data() + from, path.size() - from);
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
