// The stream loops over a part's content: read as it stood, checked for
// where its base64 breaks off, decoded from its transfer encoding. Each
// reads in pieces and leaves the stream at its start.
#pragma once

#include <gmime/gmime.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace parlune {

// The content as it stood in the message, before its transfer decoding.
std::string RawContent(GMimeDataWrapper* content);

// Where the base64 of a part stops being base64: the start of the first
// line holding another character; npos when there is none.
std::size_t Base64End(GMimeDataWrapper* content);

std::string DecodeBase64(std::string_view encoded);

// The content decoded from its transfer encoding into one string; base64
// that ends without its padding keeps its last bytes.
std::string DecodedStream(GMimeDataWrapper* content);

}  // namespace parlune
