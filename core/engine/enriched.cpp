// Enriched-text codes of one line.
//
// StripEnrichedLine removes the codes for plain-text output; ConvertEnrichedLine
// replaces them by HTML markup; NeutraliseForeignTags then escapes every "<"
// that does not begin markup the conversion makes, so that mail text can never
// turn into a tag of its own.
//
// Both scans walk the line once. The text before the code being handled is
// final and is kept in `done`; the rest is always a suffix of the input line,
// so removing or replacing a code only moves an index. Searches for ">" go
// through a finder that remembers its last answer, because the scan positions
// that the rules ask from mostly grow and an unfinished code must not make
// every later search run to the end of the line again.
#include "core/engine/enriched.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/base/text.h"
#include "core/engine/html_escape.h"

namespace parlune {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

constexpr std::string_view kParamName = "param";
constexpr std::string_view kParamEnd = "</param>";

// Codes that stripping removes (the code alone; "param" is handled apart).
constexpr std::array<std::string_view, 29> kStrippedCodes = {
    "nofill",     "/nofill",     "bold",       "/bold",       "italic",     "/italic",
    "fixed",      "/fixed",      "excerpt",    "/excerpt",    "x-rich",     "/x-rich",
    "underline",  "/underline",  "smaller",    "/smaller",    "bigger",     "/bigger",
    "center",     "/center",     "flushright", "/flushright", "paraindent", "/paraindent",
    "fontfamily", "/fontfamily", "color",      "/color",      "/param"};

// Where the scan goes on after a replacement: past the replacement ("plain"),
// then past one more ">" or "<" of the line when the rule says so.
enum class ScanRule { Plain, ExtraClosingBracket, ExtraOpeningBracket };

struct Conversion {
  std::string_view code;
  std::string_view replacement;
  ScanRule rule;
};

constexpr std::array<Conversion, 28> kConversions = {{
    {"nofill", "<pre>", ScanRule::Plain},
    {"/nofill", "</pre>", ScanRule::Plain},
    {"bold", "<b>", ScanRule::Plain},
    {"/bold", "</b>", ScanRule::Plain},
    {"italic", "<i>", ScanRule::Plain},
    {"/italic", "</i>", ScanRule::Plain},
    {"fixed", "<tt>", ScanRule::Plain},
    {"/fixed", "</tt>", ScanRule::Plain},
    {"excerpt", "<blockquote>", ScanRule::Plain},
    {"/excerpt", "</blockquote>", ScanRule::Plain},
    {"x-rich", "<!x-rich>", ScanRule::Plain},
    {"/x-rich", "<!/x-rich>", ScanRule::Plain},
    {"underline", "<u>", ScanRule::Plain},
    {"/underline", "</u>", ScanRule::Plain},
    {"smaller", "<small>", ScanRule::Plain},
    {"/smaller", "</small>", ScanRule::Plain},
    {"bigger", "<big>", ScanRule::Plain},
    {"/bigger", "</big>", ScanRule::Plain},
    {"center", "<center>", ScanRule::Plain},
    {"/center", "</center>", ScanRule::Plain},
    {"flushright", "<P><P ALIGN=RIGHT>", ScanRule::ExtraClosingBracket},
    {"/flushright", "<P ALIGN=LEFT></p>", ScanRule::ExtraClosingBracket},
    {"paraindent", "<!paraindent>", ScanRule::Plain},
    {"/paraindent", "<!/paraindent>", ScanRule::Plain},
    {"fontfamily", "<!fontfamily>", ScanRule::Plain},
    {"/fontfamily", "<!/fontfamily>", ScanRule::Plain},
    {"param", "<!param><!", ScanRule::ExtraOpeningBracket},
    {"/param", "><!/param>", ScanRule::ExtraClosingBracket},
}};

// Tag names that may stand as "<name>" or "</name>" after conversion: the
// HTML tags the conversion writes, and enriched codes that a scan rule may
// leave in the line unconverted.
constexpr std::array<std::string_view, 24> kKeptTagNames = {
    "pre",    "b",         "i",       "tt",     "blockquote", "u",          "small",      "big",
    "center", "p",         "P",       "nofill", "bold",       "italic",     "fixed",      "excerpt",
    "x-rich", "underline", "smaller", "bigger", "flushright", "paraindent", "fontfamily", "param"};

constexpr std::array<std::string_view, 2> kKeptAlignTags = {"<P ALIGN=RIGHT>", "<P ALIGN=LEFT>"};

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The first occurrence of `piece` at or after a position of a fixed text.
// Remembers its last answer, which stays right for every later question
// asked from a position between the one asked then and the answer.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, std::string_view piece) : text_(text), piece_(piece) {}

  std::size_t from(std::size_t position) {
    if (position < asked_ || position > found_) {
      asked_ = position;
      found_ = text_.find(piece_, position);
    }
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view piece_;
  std::size_t asked_ = kNone;  // nothing asked yet: the first question always searches
  std::size_t found_ = kNone;
};

bool IsDoubledBracket(std::string_view line, std::size_t at) {
  return at + 1 < line.size() && line[at + 1] == '<';
}

// ------------------------------------------------------------------ strip

// Positions here are 0-based. The line being edited is `done` followed by
// line[rest...]; p, the "<" being handled, is always the first character of
// the rest, at position done.size(). The scan position s is a position in
// that edited line.
std::string StripCodes(std::string_view line, std::size_t firstBracket) {
  ForwardFinder closing(line, ">");
  ForwardFinder paramEnd(line, kParamEnd);
  std::string done(line.substr(0, firstBracket));
  std::size_t rest = firstBracket;
  std::size_t s = 0;
  for (;;) {
    const std::size_t p = done.size();
    if (IsDoubledBracket(line, rest)) {
      // "<<" becomes "<". s stays at or before p here, so the ">" may lie in
      // the final text.
      ++rest;
      const std::size_t inDone = s < p ? done.find('>', s) : kNone;
      if (inDone != kNone) {
        s = inDone + 1;
      } else {
        const std::size_t g = closing.from(rest + (s > p ? s - p : 0));
        if (g == kNone) break;
        s = p + (g - rest) + 1;
      }
    } else {
      s = p + 1;
      const std::size_t g = closing.from(rest + 1);
      if (g == kNone) break;
      const std::string_view name = line.substr(rest + 1, g - rest - 1);
      if (IsOneOf(name, kStrippedCodes)) {
        rest = g + 1;
        s = p;
      } else if (name == kParamName) {
        // The parameter goes with its code, up to the closing code.
        const std::size_t end = paramEnd.from(rest + 1);
        rest = end == kNone ? g + 1 : end + kParamEnd.size();
        s = p;
      }
    }
    // The next "<" at or after s. The final text holds no "<" at or after s
    // (p was the first one there), so only the rest needs looking at.
    const std::size_t next = line.find('<', rest + (s > p ? s - p : 0));
    if (next == kNone) break;
    done.append(line.substr(rest, next - rest));
    rest = next;
  }
  done.append(line.substr(rest));
  return done;
}

// ---------------------------------------------------------------- convert

// The replacement for a code, with its scan rule; a code of any other name
// shows as its own text. `shownName` is the name as the line holds it.
struct Replacement {
  std::string text;
  ScanRule rule;
};

Replacement ReplacementFor(std::string_view name, std::string_view shownName) {
  for (const Conversion& conversion : kConversions) {
    if (conversion.code == name) return {std::string(conversion.replacement), conversion.rule};
  }
  return {"&lt;" + std::string(shownName) + "&gt;<!?>", ScanRule::Plain};
}

// A "<<" writes the first ">" after it as "&gt;". The conversion remembers
// this as a bound: every ">" of the input before `shownBefore` has been
// written so (a ">" before it that was not is part of a removed code).
struct EditedLine {
  std::string_view line;
  std::string done;
  std::size_t rest = 0;
  std::size_t shownBefore = 0;

  std::string shown(std::size_t from, std::size_t to) const {
    std::string text;
    for (std::size_t i = from; i < to && i < shownBefore; ++i) {
      if (line[i] == '>') {
        text += "&gt;";
      } else {
        text += line[i];
      }
    }
    if (to > std::max(from, shownBefore)) {
      text.append(line.substr(std::max(from, shownBefore), to - std::max(from, shownBefore)));
    }
    return text;
  }

  void commitTo(std::size_t next) {
    done += shown(rest, next);
    rest = next;
  }
};

// After a replacement has been put in front of the rest: the scan position
// as an index into the input line (past the whole replacement), or kNone when
// the scan ends. The search runs over the replacement and then the rest.
std::size_t ScanPastReplacement(const Replacement& replacement, EditedLine& edit,
                                ForwardFinder& closing) {
  const std::string& text = replacement.text;
  auto find = [&](char wanted, std::size_t from) -> std::size_t {
    if (from < text.size()) {
      const std::size_t inText = text.find(wanted, from);
      if (inText != kNone) return inText;
      from = text.size();
    }
    const std::size_t at = edit.rest + (from - text.size());
    const std::size_t found = wanted == '>' ? closing.from(at) : edit.line.find(wanted, at);
    return found == kNone ? kNone : text.size() + (found - edit.rest);
  };
  std::size_t s = find('>', 1);
  if (s == kNone) return kNone;
  ++s;
  if (replacement.rule != ScanRule::Plain) {
    const char extra = replacement.rule == ScanRule::ExtraClosingBracket ? '>' : '<';
    const std::size_t found = find(extra, s);
    if (found != kNone) s = found + 1;
  }
  // Every replacement holds no "<" after the scan position, so the next code
  // lies in the rest.
  return edit.rest + (s > text.size() ? s - text.size() : 0);
}

std::string ConvertCodes(std::string_view line, std::size_t firstBracket) {
  ForwardFinder closing(line, ">");
  EditedLine edit{line, std::string(line.substr(0, firstBracket)), firstBracket, 0};
  for (;;) {
    std::size_t scanFrom = kNone;
    if (IsDoubledBracket(line, edit.rest)) {
      // "<<x>" shows as "&lt;x&gt;", and the scan goes on inside it. A "<<"
      // with no ">" after it shows as "&lt;" alone, and the scan goes on
      // after it, so nothing of the line is lost.
      const std::size_t g = closing.from(std::max(edit.rest + 2, edit.shownBefore));
      edit.done += "&lt;";
      edit.rest += 2;
      if (g != kNone) edit.shownBefore = g + 1;
      scanFrom = edit.rest;
    } else {
      const std::size_t g = closing.from(std::max(edit.rest + 1, edit.shownBefore));
      if (g == kNone)
        return EscapeAngleBrackets(edit.done) + EscapeAngleBrackets(line.substr(edit.rest));
      const Replacement replacement = ReplacementFor(line.substr(edit.rest + 1, g - edit.rest - 1),
                                                     edit.shown(edit.rest + 1, g));
      edit.done += replacement.text;
      edit.rest = g + 1;
      scanFrom = ScanPastReplacement(replacement, edit, closing);
      if (scanFrom == kNone) break;
    }
    const std::size_t next = line.find('<', scanFrom);
    if (next == kNone) break;
    edit.commitTo(next);
    if (next + 1 == line.size()) {  // a lone "<" ends the line
      edit.done += "&lt;";
      return edit.done;
    }
  }
  edit.commitTo(line.size());
  return edit.done;
}

// Whether `text`, which begins with "<", begins markup that may stay.
bool BeginsKeptMarkup(std::string_view text) {
  if (StartsWith(text, "<!")) return true;
  for (std::string_view tag : kKeptAlignTags) {
    if (StartsWith(text, tag)) return true;
  }
  const std::size_t nameStart = StartsWith(text, "</") ? 2 : 1;
  constexpr std::size_t kLongestName = 10;
  const std::size_t close = text.substr(0, nameStart + kLongestName + 1).find('>', nameStart);
  return close != kNone && IsOneOf(text.substr(nameStart, close - nameStart), kKeptTagNames);
}

}  // namespace

std::string StripEnrichedLine(std::string_view line) {
  if (line.size() == 1) return std::string(line);
  const std::size_t first = line.find('<');
  if (first == kNone) return std::string(line);
  return StripCodes(line, first);
}

std::string ConvertEnrichedLine(std::string_view line) {
  if (line == "<") return "&lt;";
  const std::size_t first = line.find('<');
  if (first == kNone) return std::string(line);
  return ConvertCodes(line, first);
}

// The text between the "<" that are escaped goes over in one piece.
std::string NeutraliseForeignTags(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  std::size_t from = 0;
  for (std::size_t i = line.find('<'); i != kNone; i = line.find('<', i + 1)) {
    if (BeginsKeptMarkup(line.substr(i))) continue;
    out.append(line.substr(from, i - from));
    out += "&lt;";
    from = i + 1;
  }
  out.append(line.substr(from));
  return out;
}

}  // namespace parlune
