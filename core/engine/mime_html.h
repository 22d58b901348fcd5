// The readable text of an HTML part, through libxml2's HTML parser.
#pragma once

#include <string>
#include <string_view>

namespace parlune {

// The text of the HTML document `html` (UTF-8), as lines joined by "\n":
// block elements and <br> break lines, runs of white space outside <pre>
// become one blank, scripts, styles and the head are left out, and a link
// keeps its target as text after its own text («see the page
// https://example.org/») unless the text already is the target.
std::string HtmlToText(std::string_view html);

}  // namespace parlune
