// UTF-8 helpers for the texts that MIME decoding produces: validity, cutting
// at character boundaries, counting characters, and reading Windows-1252
// bytes as UTF-8 (the fallback for text of an unknown or wrong charset).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parlune {

// The length of the well-formed UTF-8 sequence at `pos` (1 to 4), or 0 when
// the bytes there are not one (a stray continuation byte, an overlong form,
// a surrogate, a sequence cut short). `codePoint` receives its value.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos, char32_t& codePoint);

bool IsValidUtf8(std::string_view text);

// The longest beginning of `text` of at most `maxBytes` bytes that does not
// end inside a UTF-8 sequence.
std::string_view Utf8CutBytes(std::string_view text, std::size_t maxBytes);

// `pos`, moved back to the first byte of the UTF-8 sequence it lies in.
std::size_t Utf8CharStart(std::string_view text, std::size_t pos);

// The first `count` characters of `text`; a byte that is no well-formed
// sequence counts as one character.
std::string_view Utf8FirstCharacters(std::string_view text, std::size_t count);

// Every byte read as Windows-1252 (the five bytes it leaves undefined as the
// C1 controls of the same value), so that no byte is lost.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text with a few bytes that are no UTF-8: every well-formed sequence
// kept, each other byte read as Windows-1252.
std::string Utf8KeepingStrayBytes(std::string_view bytes);

// The text itself when it is valid UTF-8, else read as Windows-1252.
std::string AsUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace parlune
