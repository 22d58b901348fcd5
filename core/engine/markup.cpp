// Per-line markup of the lines stored for a message, for each output format.
//
// For HTML a line's angle brackets are escaped, or its enriched-text codes
// converted and every other tag-like "<" escaped, and then web and
// file-transfer addresses become links. For plain text enriched-text codes
// may be stripped; plain text never gets links. Each line stands alone.
#include "core/engine/markup.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/base/text.h"
#include "core/engine/enriched.h"
#include "core/engine/html_escape.h"

namespace parlune {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The three link passes, in the order they run.
constexpr std::string_view kBareWebMarker = " www.";
constexpr std::array<std::string_view, 3> kLinkMarkers = {"http://", "ftp://", kBareWebMarker};
// Decoded mail: secure web and mail addresses as well; "https://" first, so
// that a web address inside it is not linked on its own.
constexpr std::array<std::string_view, 5> kDecodedLinkMarkers = {"https://", "http://", "ftp://",
                                                                 "mailto:", kBareWebMarker};

constexpr std::string_view kLinkOpen = "<a href=\"";
constexpr std::string_view kLinkClose = "</a>";

// A double quote would end the href early and let the rest of the address
// be read as attributes, so inside the href it is written as %22.
void AppendHref(std::string& out, std::string_view address) {
  for (char c : address) {
    if (c == '"') {
      out += "%22";
    } else {
      out += c;
    }
  }
}

void AppendLink(std::string& out, std::string_view hrefPrefix, std::string_view address) {
  out += kLinkOpen;
  out += hrefPrefix;
  AppendHref(out, address);
  out += "\">";
  out += address;
  out += kLinkClose;
}

// False when no link marker can be in the text: "http://" and "ftp://" hold
// "://", " www." holds "www.", and these are quick to look for, where the
// markers' own first characters (a blank, an "h") are everywhere.
bool MayHoldAddress(std::string_view text, bool decoded = false) {
  return Contains(text, "://") || Contains(text, "www.") || (decoded && Contains(text, "mailto:"));
}

// Where a decoded mail's address that could run from `start` to `stop`
// ends: before an angle bracket ("<" and ">" are escaped by now) or a
// double quote, and before trailing punctuation that closes the sentence
// rather than the address; a ")" stays when the address opened it.
std::size_t TidyEnd(std::string_view line, std::size_t start, std::size_t stop) {
  std::string_view address = line.substr(start, stop - start);
  for (std::string_view ender :
       {std::string_view("&gt;"), std::string_view("&lt;"), std::string_view("\"")})
    address = address.substr(0, std::min(address.size(), address.find(ender)));
  auto closesNothing = [](std::string_view text) {
    return text.back() == ')' &&
           std::count(text.begin(), text.end(), '(') < std::count(text.begin(), text.end(), ')');
  };
  while (!address.empty() &&
         (std::string_view(".,;:!?").find(address.back()) != kNone || closesNothing(address)))
    address.remove_suffix(1);
  return start + address.size();
}

// Just past the "</a>" of the link that begins at `link`.
std::size_t EndOfLink(std::string_view line, std::size_t link) {
  const std::size_t close = line.find(kLinkClose, link);
  return close == kNone ? line.size() : close + kLinkClose.size();
}

// Where an address that could run from `start` to `stop` ends. With
// converted enriched text the line may hold a tag with a blank in it
// ("<P ALIGN=RIGHT>"), and an address that ended at that blank would put its
// "</a>" inside the tag: such an address ends before the unfinished tag.
std::size_t EndBeforeUnfinishedTag(std::string_view line, std::size_t start, std::size_t stop) {
  const std::string_view address = line.substr(start, stop - start);
  const std::size_t lastClose = address.find_last_of('>');
  const std::size_t unfinished = address.find('<', lastClose == kNone ? 0 : lastClose + 1);
  return unfinished == kNone ? stop : start + unfinished;
}

// Angle brackets for HTML: escaped, or enriched-text codes converted and
// every other tag-like "<" escaped.
std::string MarkUpHtmlBrackets(const OptionSet& options, std::string_view line) {
  const bool convert = options.isOn(Option::enrichedToHtml);
  std::string marked(line);
  if (Contains(line, "<"))
    marked = convert ? NeutraliseForeignTags(ConvertEnrichedLine(line)) : EscapeAngleBrackets(line);
  if (!convert && Contains(marked, ">")) marked = EscapeAngleBrackets(marked);
  return marked;
}

}  // namespace

// An address ends before the first blank, or before an unfinished tag. It
// also ends where a link made by an earlier pass begins, and a marker inside
// such a link is not linked again: otherwise an address holding another
// pass's marker ("http://a/?u=ftp://b", "www.a/?u=http://b") would get a link
// nested in a link, whose quotes would let address text be read as
// attributes. Any "<a href=\"" in the line is such a link: mail text reaches
// these passes with its own "<" escaped.
std::string LinkPass(std::string_view line, std::string_view marker, bool tidyEnds) {
  if (marker.empty()) return std::string(line);  // an empty marker would match without end
  const bool bareWeb = marker == kBareWebMarker;
  std::string out;
  out.reserve(line.size());
  std::size_t from = 0;
  std::size_t at = line.find(marker);
  std::size_t link = line.find(kLinkOpen);
  std::size_t blank = line.find(' ');
  while (at != kNone) {
    if (link <= at) {
      const std::size_t end = EndOfLink(line, link);
      out.append(line.substr(from, end - from));
      from = end;
      link = line.find(kLinkOpen, from);
      if (at < from) at = line.find(marker, from);
      continue;
    }
    // For " www." the blank stays in front of the link.
    const std::size_t start = bareWeb ? at + 1 : at;
    if (blank < start) blank = line.find(' ', start);
    std::size_t stop = EndBeforeUnfinishedTag(line, start, std::min({blank, link, line.size()}));
    if (tidyEnds) stop = TidyEnd(line, start, stop);
    if (tidyEnds && stop <= start + marker.size() - (bareWeb ? 1 : 0)) {  // the marker alone
      at = line.find(marker, at + 1);
      continue;
    }
    if (stop == start) {  // only a marker that begins with "<" can leave no address
      at = line.find(marker, at + 1);
      continue;
    }
    out.append(line.substr(from, start - from));
    AppendLink(out, bareWeb ? "http://" : "", line.substr(start, stop - start));
    from = stop;
    at = line.find(marker, from);
  }
  out.append(line.substr(from));
  return out;
}

// A pass whose marker is not in the line would only copy it.
std::string MarkUpHtmlLine(const OptionSet& options, std::string_view line) {
  std::string marked = MarkUpHtmlBrackets(options, line);
  const bool decoded = options.isOn(Option::decodeMime);
  if (!MayHoldAddress(marked, decoded)) return marked;
  if (decoded) {
    for (std::string_view marker : kDecodedLinkMarkers)
      if (Contains(marked, marker)) marked = LinkPass(marked, marker, true);
    return marked;
  }
  for (std::string_view marker : kLinkMarkers)
    if (Contains(marked, marker)) marked = LinkPass(marked, marker);
  return marked;
}

// Most lines need no more than one pass: without an address a line is
// copied with its angle brackets escaped (or as it stands when enriched text
// is converted and it holds no "<"). Any other line is marked up in full.
void AppendMarkedUpHtmlLine(const OptionSet& options, std::string_view line, std::string& out) {
  if (!MayHoldAddress(line, options.isOn(Option::decodeMime))) {
    if (!options.isOn(Option::enrichedToHtml)) {
      AppendEscapedAngleBrackets(out, line);
      return;
    }
    if (!Contains(line, "<")) {
      out += line;
      return;
    }
  }
  out += MarkUpHtmlLine(options, line);
}

std::size_t SafeLineCut(const OptionSet& options, bool html, std::string_view text,
                        bool& bracketSeen) {
  // Decoded lines are stored as read; plain text without stripping as it stands.
  if (options.isOn(Option::decodeMime) || (!html && !options.isOn(Option::stripEnrichedText)))
    return text.size();
  // Escaping alone (no enriched codes converted) treats each bracket alone.
  const bool bracketsReach = !html || options.isOn(Option::enrichedToHtml);
  std::size_t end = text.size();
  if (bracketsReach) {
    if (bracketSeen) return 0;
    end = std::min(text.size(), text.find_first_of("<>"));
    bracketSeen = end < text.size();
  }
  if (!html) return end;
  const std::string_view before = text.substr(0, end);
  const std::size_t blank = before.rfind(' ');
  if (blank != kNone && blank > 0) return blank;
  // No blank to cut before (a line of encoded data): inside a word no
  // address reaches, as none begins in it, short of the last bytes, where
  // one may begin that the rest completes.
  constexpr std::size_t kLongestMarker = 7;  // "http://"
  if (end <= kLongestMarker || Contains(before, "://") || Contains(before, "www.")) return 0;
  return end - kLongestMarker;
}

// Plain text never gets links.
std::string MarkUpTextLine(const OptionSet& options, std::string_view line) {
  std::string marked;
  AppendMarkedUpTextLine(options, line, marked);
  return marked;
}

// A line with no enriched-text code to strip is copied.
void AppendMarkedUpTextLine(const OptionSet& options, std::string_view line, std::string& out) {
  if (options.isOn(Option::stripEnrichedText) && Contains(line, "<"))
    out += StripEnrichedLine(line);
  else
    out += line;
}

}  // namespace parlune
