// A GMime stream over a message's stored text, read through the message's
// lines a piece at a time, so that the parser can leave the parts where
// they stand and read them from there when they are decoded.
#pragma once

#include <gmime/gmime.h>

#include <cstddef>
#include <memory>

#include "core/engine/message_record.h"

namespace parlune {

// A seekable stream of `lines`' text from line `first` to the end, each
// line with its stored line end. The stream, and every substream made of
// it, keeps the lines alive.
GMimeStream* NewMessageTextStream(std::shared_ptr<const MessageLines> lines, std::size_t first);

}  // namespace parlune
