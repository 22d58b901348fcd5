// Text of a MIME part in its declared charset, converted to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace parlune {

struct CharsetResult {
  std::string text;     // UTF-8
  std::string problem;  // empty, or why the declared charset was not used
};

// `bytes` read in `charset` (an iconv name; empty means US-ASCII) as UTF-8.
// Nothing is dropped: a few bytes that are not in the charset (fewer than
// one in twenty), or not UTF-8 in a text that claims UTF-8 or ASCII, are
// read as Windows-1252 each, the rest as the charset says; a charset that
// iconv does not know, or that most bytes do not fit, falls back to the
// bytes themselves when they are valid UTF-8 and to Windows-1252 otherwise.
// The problem names the charset then.
CharsetResult ConvertToUtf8(std::string_view bytes, std::string_view charset);
// The same, taking the bytes: text that needs no conversion is not copied.
CharsetResult ConvertToUtf8(std::string&& bytes, std::string_view charset);

// ConvertToUtf8 a piece at a time, for text that comes in pieces: the same
// text however the bytes are cut, a sequence cut between two pieces
// included, and no more memory than the text it makes.
class Utf8Converter {
 public:
  explicit Utf8Converter(std::string_view charset);
  ~Utf8Converter();
  Utf8Converter(const Utf8Converter&) = delete;
  Utf8Converter& operator=(const Utf8Converter&) = delete;

  // Room for a text of about `size` bytes, made at once.
  void reserve(std::size_t size);
  void add(std::string_view piece);
  // After the last piece: the text and its problem. False when the text
  // cannot be made a piece at a time (a charset iconv does not know, or
  // that most bytes do not fit): it is then AsUtf8 of all the bytes, and
  // only the problem is set.
  bool finish(CharsetResult& result);

 private:
  void convert(std::string_view bytes, bool last);
  void convertWithIconv(std::string_view bytes, bool last);

  std::string charset_;
  void* cd_ = nullptr;  // the iconv descriptor, for a charset other than UTF-8 or ASCII
  bool unknown_ = false;
  std::string text_;
  std::string carry_;  // a sequence the last piece cut short
  std::size_t size_ = 0;
  std::size_t stray_ = 0;
};

}  // namespace parlune
