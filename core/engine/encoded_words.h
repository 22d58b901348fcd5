// Encoded words (RFC 2047) made fit for GMime's header decoder.
#pragma once

#include <string>
#include <string_view>

namespace parlune {

// `text` with its encoded words rewritten so that the decoder reads them
// whole: each word's charset label becomes the iconv name it stands for
// (IconvCharsetName), and a run of base64 words in one charset, separated
// only by white space, becomes one word holding their bytes, so that the
// padding ending one word does not cut the next one off and a character
// split between two words is joined again. Other text stays as it is.
std::string ReadableEncodedWords(std::string_view text);

}  // namespace parlune
