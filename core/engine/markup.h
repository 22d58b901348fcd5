// The per-line markup of stored message lines, as the output formats use
// it: angle brackets escaped and addresses linked for HTML, enriched-text
// codes stripped or converted.
#pragma once

#include <string>
#include <string_view>

#include "core/options/option_set.h"

namespace parlune {

// The line as it is stored in the message, marked up for HTML as the
// option ETFtoHTML asks.
std::string MarkUpHtmlLine(const OptionSet& options, std::string_view line);
// MarkUpHtmlLine appended to `out`; a line that needs no markup is copied
// straight in.
void AppendMarkedUpHtmlLine(const OptionSet& options, std::string_view line, std::string& out);

// The line marked up for plain text as the option collapseETF asks.
std::string MarkUpTextLine(const OptionSet& options, std::string_view line);
void AppendMarkedUpTextLine(const OptionSet& options, std::string_view line, std::string& out);

// Where a line that comes in pieces may be cut: the marked-up text of
// text[0, cut) followed by that of the rest of the line is the marked-up
// line, whatever the rest holds. `html`: the HTML markup, else the plain
// text one. Enriched-text codes and a "<<" reach across the line, so a cut
// comes only before the line's first angle bracket; for HTML, whose
// addresses run to a blank (and " www." begins with one), before a blank,
// or inside a word that holds no address. `bracketSeen` records, across the
// pieces of one line, that the line held an angle bracket, after which no
// cut is safe. 0: none. `text` must begin where the line or its last cut
// did.
std::size_t SafeLineCut(const OptionSet& options, bool html, std::string_view text,
                        bool& bracketSeen);

// Turns every address that begins with `marker` ("http://", "ftp://" or
// " www."; for decoded mail also "https://" and "mailto:") into a link.
// `tidyEnds` (decoded mail): an address also ends before an escaped angle
// bracket or a double quote, and trailing ".,;:!?" and a ")" that opens
// nothing in it are left outside.
std::string LinkPass(std::string_view line, std::string_view marker, bool tidyEnds = false);

}  // namespace parlune
