// Files sent uuencoded: blocks in a text ("begin 644 NAME" ... "end"), as
// mail programs wrote them before MIME, and parts in that transfer encoding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace parlune {

struct UuencodedFile {
  std::string name;   // as the "begin" line gives it; untrusted
  std::string bytes;  // decoded
};

// `text` with every whole uuencoded block taken out and appended to `files`.
// A block is a line "begin MODE NAME" (MODE three or four octal digits),
// lines of the encoding, and a line "end"; a block without its end, or
// with a line that is no uuencoding, stays in the text as it is.
std::string WithoutUuencodedFiles(std::string_view text, std::vector<UuencodedFile>& files);

}  // namespace parlune
