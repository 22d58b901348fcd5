// MIME decoding of a scanned message (the option decodemime).
#pragma once

#include <string>
#include <string_view>

#include "core/engine/run_context.h"

namespace parlune {

// Replaces ctx.message's lines, as the scanner read them, by their decoded
// form, and its header values by their decoded values (UTF-8):
//  - the header runs to the first empty line; each header line has its
//    encoded words decoded; the empty line is the header's end;
//  - the body is the message's text: text parts decoded from their transfer
//    encoding and charset, an HTML-only body through an HTML parser,
//    enclosed messages with their main header fields;
//  - every other part goes to ctx.message.parts, to be saved;
//  - what could not be decoded stands as it was, and is named in
//    ctx.message.mimeProblems.
// Every line is then marked up as the options ask. A message that is no
// MIME message at all keeps its lines, read as UTF-8. The decoded lines
// spill to a scratch file as the scanner's do. Returns 0, or the errno of a
// scratch file that could not be made, written or read back: the decoded
// lines are not whole then.
int DecodeMimeMessage(RunContext& ctx);

// A header text with its encoded words (RFC 2047) decoded and 8-bit bytes
// read as UTF-8 or Windows-1252; control characters become blanks.
std::string DecodeHeaderText(std::string_view text);

}  // namespace parlune
