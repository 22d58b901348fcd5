// The body of a parsed MIME message, walked part by part.
#pragma once

#include <gmime/gmime.h>

#include <string>

#include "core/engine/message_record.h"

namespace parlune {

// The text shown for `root` and what it holds: text parts decoded from
// their transfer encoding and charset, one alternative of each
// multipart/alternative, HTML as text, enclosed messages under their main
// header fields. Every other part goes to message.parts; what could not be
// decoded stays as it stood and is named in message.mimeProblems. Header
// texts are decoded with `options`.
std::string CollectBody(GMimeObject* root, GMimeParserOptions* options, MessageRecord& message);

}  // namespace parlune
