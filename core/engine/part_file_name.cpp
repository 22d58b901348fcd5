// Extended parameters of a part's header, read for the one case the MIME
// parser's C strings cannot hold: a percent-encoded NUL byte, which would
// cut the name there ("a%00b.txt" read as "a").
#include "core/engine/part_file_name.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/engine/mime_charset.h"

namespace parlune {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "%41%00b" as its bytes; a "%" without two hex digits stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    int high = 0, low = 0;
    if (text[i] == '%' && i + 2 < text.size() && (high = HexValue(text[i + 1])) >= 0 &&
        (low = HexValue(text[i + 2])) >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A parameter's value: a quoted string (its backslashes escaping) or a token.
// `pos` moves past it.
std::string ValueAt(std::string_view header, std::size_t& pos) {
  std::string value;
  if (pos < header.size() && header[pos] == '"') {
    for (++pos; pos < header.size() && header[pos] != '"'; ++pos) {
      if (header[pos] == '\\' && pos + 1 < header.size()) ++pos;
      value += header[pos];
    }
    if (pos < header.size()) ++pos;
    return value;
  }
  const std::size_t end = std::min(header.find(';', pos), header.size());
  value = std::string(Trimmed(header.substr(pos, end - pos)));
  pos = end;
  return value;
}

struct Section {
  bool extended = false;  // percent-encoded (the name ends in "*")
  std::string value;
};

}  // namespace

std::optional<std::string> FileNameWithNul(std::string_view header, std::string_view name) {
  // Sections by number; an unnumbered extended parameter is section 0.
  std::map<int, Section> sections;
  for (std::size_t pos = header.find(';'); pos < header.size();) {
    ++pos;  // past ";"
    const std::size_t equals = header.find('=', pos);
    if (equals == std::string_view::npos) break;
    std::string_view key = Trimmed(header.substr(pos, equals - pos));
    pos = equals + 1;
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == '\t')) ++pos;
    std::string value = ValueAt(header, pos);
    pos = std::min(header.find(';', pos), header.size());
    if (key.size() <= name.size() || !SameNameIgnoringCase(key.substr(0, name.size()), name) ||
        key[name.size()] != '*')
      continue;
    std::string_view rest = key.substr(name.size() + 1);  // after "name*"
    Section section;
    int number = 0;
    if (rest.empty()) {
      section.extended = true;
    } else {
      section.extended = rest.back() == '*';
      if (section.extended) rest.remove_suffix(1);
      if (rest.empty() || rest.size() > 3 ||
          !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      number = std::stoi(std::string(rest));
    }
    section.value = std::move(value);
    sections.emplace(number, std::move(section));
  }
  if (sections.empty() || !sections.begin()->second.extended) return std::nullopt;

  // The first section begins with charset'language'.
  std::string charset;
  std::string bytes;
  bool first = true;
  for (auto& [number, section] : sections) {
    std::string_view value = section.value;
    if (first) {
      const std::size_t quote = value.find('\'');
      const std::size_t second =
          quote == std::string_view::npos ? quote : value.find('\'', quote + 1);
      if (second == std::string_view::npos) return std::nullopt;
      charset = std::string(value.substr(0, quote));
      value.remove_prefix(second + 1);
      first = false;
    }
    bytes += section.extended ? PercentDecoded(value) : std::string(value);
  }
  if (bytes.find('\0') == std::string::npos) return std::nullopt;
  return ConvertToUtf8(bytes, charset).text;
}

}  // namespace parlune
