// What the MIME stages share of GMime.
#include "core/engine/gmime_support.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/base/utf8.h"
#include "core/engine/encoded_words.h"

namespace parlune {

// std::call_once runs g_mime_init a single time, even when several threads call this first at
// once.
void InitialiseGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

// Works on its own copy: tab, CR, LF and DEL each become one blank, so "a\r\nb" gives "a  b".
std::string WithoutControls(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

void NoteProblem(std::vector<std::string>& problems, std::string problem) {
  // Cleaned before the check, so two problems differing only in control characters are noted once,
  // in first-seen order.
  problem = WithoutControls(AsUtf8(problem));
  if (std::find(problems.begin(), problems.end(), problem) == problems.end())
    problems.push_back(std::move(problem));
}

std::string DecodeWith(GMimeParserOptions* options, std::string_view text) {
  if (text.empty()) return {};
  // GMime reads C strings: a NUL byte would end the text early.
  std::string copy = ReadableEncodedWords(text);
  // The NUL bytes are replaced after ReadableEncodedWords has run.
  std::replace(copy.begin(), copy.end(), '\0', ' ');
  GText decoded(g_mime_utils_header_decode_text(options, copy.c_str()));
  return WithoutControls(AsUtf8(decoded ? std::string_view(decoded.get()) : std::string_view()));
}

std::string CollapsedBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') c = ' ';
    // A blank goes in only after a non-blank: "\t a  b " builds "a b ", never a leading or doubled
    // blank.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  // Runs are already single, so at most one trailing blank needs dropping.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string FirstField(GMimeMessage* message, const char* fieldName) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  int count = headers ? g_mime_header_list_get_count(headers) : 0;
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const char* name = g_mime_header_get_name(header);
    // The name is matched ignoring ASCII case, and the value is returned raw, not decoded.
    if (name && g_ascii_strcasecmp(name, fieldName) == 0)
      return TextOrEmpty(g_mime_header_get_raw_value(header));
  }
  return {};
}

}  // namespace parlune
