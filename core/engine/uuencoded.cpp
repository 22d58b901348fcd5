// Uuencoded blocks found line by line and decoded with GMime's uudecoder.
#include "core/engine/uuencoded.h"

#include <gmime/gmime.h>

#include <optional>

#include "core/base/text.h"

namespace parlune {
namespace {

// The longest line the encoding writes holds 45 bytes.
constexpr std::size_t kLongestLineBytes = 45;

struct Line {
  std::string_view text;  // without its line end
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the line end
};

std::optional<Line> LineAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  std::size_t newline = text.find('\n', pos);
  Line line;
  line.begin = pos;
  line.end = newline == std::string_view::npos ? text.size() : newline + 1;
  line.text = text.substr(pos, (newline == std::string_view::npos ? text.size() : newline) - pos);
  if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
  return line;
}

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The file name of a "begin MODE NAME" line, or nullopt.
std::optional<std::string_view> BeginName(std::string_view line) {
  if (!StartsWith(line, "begin ")) return std::nullopt;
  std::string_view rest = line.substr(6);
  std::size_t digits = 0;
  while (digits < rest.size() && IsOctalDigit(rest[digits])) ++digits;
  if (digits < 3 || digits > 4 || digits >= rest.size() || rest[digits] != ' ') return std::nullopt;
  std::string_view name = TrimBlanks(rest.substr(digits + 1));
  if (name.empty()) return std::nullopt;
  return name;
}

bool IsEndLine(std::string_view line) { return TrimBlanks(line) == "end"; }

// A line of the encoding: its first character counts the bytes it holds,
// and it has the characters for them (mailers may cut trailing blanks, so
// fewer characters are taken for blanks).
bool IsEncodedLine(std::string_view line) {
  if (line.empty()) return false;
  for (char c : line)
    if (c < ' ' || c > '`') return false;
  const auto count = static_cast<std::size_t>((line[0] - ' ') & 0x3F);
  return count <= kLongestLineBytes;
}

std::string Decoded(std::string_view encoded) {
  std::string out(encoded.size() * 3 / 4 + 8, '\0');
  int state = GMIME_UUDECODE_STATE_BEGIN;
  guint32 save = 0;
  std::size_t n = g_mime_encoding_uudecode_step(
      reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size(),
      reinterpret_cast<unsigned char*>(out.data()), &state, &save);
  out.resize(n);
  return out;
}

// The block that begins with the line at `begin`, when it is whole:
// its file, and where the text after it begins.
std::optional<std::size_t> BlockAt(std::string_view text, const Line& begin, UuencodedFile& file) {
  std::optional<std::string_view> name = BeginName(begin.text);
  if (!name) return std::nullopt;
  std::string encoded;
  for (std::optional<Line> line = LineAt(text, begin.end); line; line = LineAt(text, line->end)) {
    if (IsEndLine(line->text)) {
      file.name = std::string(*name);
      file.bytes = Decoded(encoded);
      return line->end;
    }
    // Mailers cut the blank that stands for a line of no bytes.
    if (line->text.empty()) continue;
    if (!IsEncodedLine(line->text)) return std::nullopt;
    encoded.append(line->text);
    encoded += '\n';
  }
  return std::nullopt;
}

}  // namespace

std::string WithoutUuencodedFiles(std::string_view text, std::vector<UuencodedFile>& files) {
  if (text.find("begin ") == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t kept = 0;  // text before this has been copied or taken out
  for (std::optional<Line> line = LineAt(text, 0); line;) {
    UuencodedFile file;
    if (std::optional<std::size_t> after = BlockAt(text, *line, file)) {
      out.append(text.substr(kept, line->begin - kept));
      files.push_back(std::move(file));
      kept = *after;
      line = LineAt(text, *after);
    } else {
      line = LineAt(text, line->end);
    }
  }
  out.append(text.substr(kept));
  return out;
}

}  // namespace parlune
