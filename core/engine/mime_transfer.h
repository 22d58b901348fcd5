// The stream loops over a part's content: read as it stood, checked for
// where its base64 breaks off, decoded from its transfer encoding. Each
// reads in pieces and leaves the stream at its start.
#pragma once

#include <gmime/gmime.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/engine/message_record.h"

namespace parlune {

// The content as it stood in the message, before its transfer decoding,
// from its byte `from` on.
std::string RawContent(GMimeDataWrapper* content, std::uint64_t from = 0);

// Where the base64 of a part stops being base64: the start of the first
// line holding another character; npos when there is none.
std::size_t Base64End(GMimeDataWrapper* content);

// No limit: DecodeInPieces decodes the content whole.
constexpr std::uint64_t kWholeContent = UINT64_MAX;

// The content decoded from its transfer encoding, handed to `sink` a piece
// at a time; base64 that ends without its padding keeps its last bytes.
// With a `limit`, only the first `limit` bytes of the content are decoded,
// as they stand (base64 that broke off there). Returns 0 or the sink's
// first non-zero answer.
int DecodeInPieces(GMimeDataWrapper* content, std::uint64_t limit, const ContentSink& sink);

// How many bytes DecodeInPieces would hand on.
std::uint64_t DecodedSize(GMimeDataWrapper* content, std::uint64_t limit);

// The content as a saved part keeps it: decoded again, a piece at a time,
// each time it is written; it keeps the message it came in alive.
std::shared_ptr<const PartContent> StreamedContent(GMimeDataWrapper* content, std::uint64_t limit);

}  // namespace parlune
