// Encoded words prepared for decoding. GMime joins the text of adjacent
// base64 words before decoding it, which stops at the first word's padding;
// here each word's base64 is decoded on its own, and the run is given back
// as one word in one charset.
#include "core/engine/encoded_words.h"

#include <gmime/gmime.h>

#include <optional>
#include <vector>

#include "core/engine/charset_names.h"

namespace parlune {
namespace {

struct EncodedWord {
  std::size_t begin = 0;  // "=?" at text[begin]
  std::size_t end = 0;    // one past "?="
  std::string_view charset;
  char encoding = 0;  // 'B' or 'Q'
  std::string_view payload;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoded word that begins at `pos`: "=?" charset "?" B|Q "?" text "?=",
// with no white space inside.
std::optional<EncodedWord> WordAt(std::string_view text, std::size_t pos) {
  if (text.substr(pos, 2) != "=?") return std::nullopt;
  std::size_t charsetEnd = text.find('?', pos + 2);
  if (charsetEnd == std::string_view::npos || charsetEnd == pos + 2) return std::nullopt;
  if (charsetEnd + 2 >= text.size() || text[charsetEnd + 2] != '?') return std::nullopt;
  char encoding = text[charsetEnd + 1];
  if (encoding == 'b') encoding = 'B';
  if (encoding == 'q') encoding = 'Q';
  if (encoding != 'B' && encoding != 'Q') return std::nullopt;
  std::size_t payloadStart = charsetEnd + 3;
  std::size_t payloadEnd = text.find("?=", payloadStart);
  if (payloadEnd == std::string_view::npos) return std::nullopt;
  EncodedWord word;
  word.begin = pos;
  word.end = payloadEnd + 2;
  word.charset = text.substr(pos + 2, charsetEnd - pos - 2);
  word.encoding = encoding;
  word.payload = text.substr(payloadStart, payloadEnd - payloadStart);
  for (char c : text.substr(pos, word.end - pos))
    if (IsBlank(c)) return std::nullopt;
  return word;
}

std::vector<EncodedWord> WordsIn(std::string_view text) {
  std::vector<EncodedWord> words;
  for (std::size_t pos = text.find("=?"); pos != std::string_view::npos;) {
    if (std::optional<EncodedWord> word = WordAt(text, pos)) {
      words.push_back(*word);
      pos = text.find("=?", word->end);
    } else {
      pos = text.find("=?", pos + 2);
    }
  }
  return words;
}

// The charset without an RFC 2231 language ("utf-8*en"), as iconv names it.
std::string CharsetOf(const EncodedWord& word) {
  std::string_view charset = word.charset.substr(0, word.charset.find('*'));
  return IconvCharsetName(charset);
}

bool OnlyBlanksBetween(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (!IsBlank(text[i])) return false;
  return true;
}

std::string DecodedBase64(std::string_view payload) {
  std::string out(payload.size() * 3 / 4 + 4, '\0');
  int state = 0;
  guint32 save = 0;
  std::size_t n = g_mime_encoding_base64_decode_step(
      reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
      reinterpret_cast<unsigned char*>(out.data()), &state, &save);
  out.resize(n);
  return out;
}

std::string EncodedBase64(std::string_view bytes) {
  // Four characters for every three bytes, a line break for every 57.
  std::string out(bytes.size() / 3 * 4 + bytes.size() / 57 + 8, '\0');
  int state = 0;
  guint32 save = 0;
  std::size_t n = g_mime_encoding_base64_encode_close(
      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
      reinterpret_cast<unsigned char*>(out.data()), &state, &save);
  out.resize(n);
  // The encoder breaks lines; an encoded word holds none.
  std::erase(out, '\n');
  return out;
}

void AppendWord(std::string& out, const std::string& charset, char encoding,
                std::string_view payload) {
  out += "=?";
  out += charset;
  out += '?';
  out += encoding;
  out += '?';
  out += payload;
  out += "?=";
}

}  // namespace

std::string ReadableEncodedWords(std::string_view text) {
  std::vector<EncodedWord> words = WordsIn(text);
  if (words.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t i = 0; i < words.size();) {
    const EncodedWord& first = words[i];
    out.append(text.substr(done, first.begin - done));
    const std::string charset = CharsetOf(first);
    if (first.encoding != 'B') {
      AppendWord(out, charset, 'Q', first.payload);
      done = first.end;
      ++i;
      continue;
    }
    // The run of base64 words in the same charset, blanks only between.
    std::string bytes = DecodedBase64(first.payload);
    std::size_t next = i + 1;
    for (; next < words.size(); ++next) {
      const EncodedWord& word = words[next];
      if (word.encoding != 'B' || CharsetOf(word) != charset ||
          !OnlyBlanksBetween(text, words[next - 1].end, word.begin))
        break;
      bytes += DecodedBase64(word.payload);
    }
    AppendWord(out, charset, 'B', EncodedBase64(bytes));
    done = words[next - 1].end;
    i = next;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace parlune
