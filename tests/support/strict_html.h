// A strict scanner for the HTML that Parlune writes: it accepts only the
// markup the program itself generates and reports anything else, so a test
// can show that no mail text became a tag or an attribute.
#pragma once

#include <string>
#include <string_view>

namespace parlune::test {

// Every "<" of an HTML line must begin markup the program writes: a link
// "<a href=\"...\">...</a>" whose href is its own text (so no quote in it),
// or, with `enrichedTags`, a tag or declaration of converted enriched text.
// Returns what is wrong, or "" when the line passes.
std::string ForeignMarkup(std::string_view html, bool enrichedTags, bool linksAllowed = true);

// A whole HTML message file, line by line: the prologue, headings whose text
// holds no "<", the "<hr>" rules, stored lines ended by "<br>" that pass
// ForeignMarkup, the epilogue and reply link lines. Returns what is wrong
// (with the line's number), or "" when the file passes.
std::string ForeignMarkupInFile(std::string_view file, bool enrichedTags);

// A whole index page: every tag must be one the page writer makes (exactly,
// attributes included, a link's href made only of unreserved characters and
// %XX), tags must nest, every "&" must begin one of the five references the
// writer uses, and the style sheet must hold no "<". Returns what is wrong,
// or "" when the page passes. `maxDepth` receives the deepest nesting of
// reply lists (0 when no reply is nested).
std::string ForeignMarkupInIndexPage(std::string_view page, std::size_t* maxDepth = nullptr);

}  // namespace parlune::test
