// Names for decoded mail: the character rules and the caps.
#include "core/engine/mime_names.h"

#include <array>
#include <string>

#include "core/base/text.h"
#include "core/base/utf8.h"
#include "core/engine/file_name_chars.h"

namespace parlune {
namespace {

// The characters the plain naming rule forbids among the ASCII ones.
bool IsIllegalAscii(char32_t c) {
  return c < 0x80 && IsIllegalInFileName(static_cast<unsigned char>(c));
}

// Control characters and the marks that reorder text for display (a name
// could otherwise show "gpj.exe" as "exe.jpg").
bool IsControlOrBidi(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

struct TypeExtension {
  std::string_view type;
  std::string_view extension;
};

constexpr std::array<TypeExtension, 12> kExtensions = {{{"image/jpeg", ".jpg"},
                                                        {"image/png", ".png"},
                                                        {"image/gif", ".gif"},
                                                        {"application/pdf", ".pdf"},
                                                        {"text/plain", ".txt"},
                                                        {"text/html", ".html"},
                                                        {"message/rfc822", ".eml"},
                                                        {"application/pgp-signature", ".asc"},
                                                        {"application/pkcs7-signature", ".p7s"},
                                                        {"application/zip", ".zip"},
                                                        {"text/calendar", ".ics"},
                                                        {"text/x-patch", ".patch"}}};

std::string_view ExtensionForType(std::string_view contentType) {
  for (const TypeExtension& entry : kExtensions)
    if (entry.type == contentType) return entry.extension;
  return ".bin";
}

// Where the extension of a name begins (its last period, not the first
// character), or the name's length when it has none worth keeping.
std::size_t ExtensionStart(std::string_view name) {
  constexpr std::size_t kLongestExtension = 16;
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kLongestExtension)
    return name.size();
  return dot;
}

// The last part of a path written with either separator.
std::string_view LastComponent(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string WithoutIllegalUtf8Characters(std::string_view name, bool deleteThem,
                                         const std::string& substitute) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t pos = 0; pos < name.size();) {
    char32_t c = 0;
    std::size_t length = Utf8SequenceAt(name, pos, c);
    bool illegal = length == 0 || IsIllegalAscii(c) || IsControlOrBidi(c);
    if (length == 0) length = 1;
    if (!illegal)
      out.append(name.substr(pos, length));
    else if (!deleteThem)
      out += substitute;
    pos += length;
  }
  return out;
}

std::string SafePartName(std::string_view suggested, std::size_t index,
                         std::string_view contentType) {
  std::string valid = AsUtf8(LastComponent(suggested));
  std::string name;
  for (std::size_t pos = 0; pos < valid.size();) {
    char32_t c = 0;
    std::size_t length = Utf8SequenceAt(valid, pos, c);
    if (length == 0)
      length = 1;  // cannot happen after AsUtf8; moves on all the same
    else if (!IsControlOrBidi(c))
      name.append(valid, pos, length);
    pos += length;
  }
  name = std::string(TrimBlanks(name));
  if (name.empty() || name == "." || name == "..")
    return "part" + std::to_string(index) + std::string(ExtensionForType(contentType));
  if (name.size() <= kLongestPartNameBytes) return name;
  std::size_t extension = ExtensionStart(name);
  std::string tail = name.substr(extension);
  return std::string(Utf8CutBytes(name.substr(0, extension), kLongestPartNameBytes - tail.size())) +
         tail;
}

std::string NumberedName(std::string_view name, std::size_t n) {
  std::size_t extension = ExtensionStart(name);
  return std::string(name.substr(0, extension)) + std::to_string(n) +
         std::string(name.substr(extension));
}

}  // namespace parlune
