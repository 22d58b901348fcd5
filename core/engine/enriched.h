// Enriched-text codes of one line: removed for plain text, or turned into
// HTML markup. Each line stands alone; nothing is carried between lines.
#pragma once

#include <string>
#include <string_view>

namespace parlune {

// Removes the enriched-text codes (and "<<" becomes "<").
std::string StripEnrichedLine(std::string_view line);

// Replaces the enriched-text codes by HTML markup.
std::string ConvertEnrichedLine(std::string_view line);

// After conversion: every "<" that does not begin markup the conversion
// makes is written as "&lt;", so mail text never becomes a tag.
std::string NeutraliseForeignTags(std::string_view line);

}  // namespace parlune
