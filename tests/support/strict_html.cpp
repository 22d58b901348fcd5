// The strict HTML scanner. Line by line, because the program writes HTML
// line by line and mail text can never hold a line end of its own.
#include "support/strict_html.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace parlune::test {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Names of the tags that converted enriched text may hold, as "<name>" or
// "</name>".
constexpr std::array<std::string_view, 24> kEnrichedTagNames = {
    "pre",    "b",         "i",       "tt",     "blockquote", "u",          "small",      "big",
    "center", "p",         "P",       "nofill", "bold",       "italic",     "fixed",      "excerpt",
    "x-rich", "underline", "smaller", "bigger", "flushright", "paraindent", "fontfamily", "param"};

// Only the start of `text` is matched: "<!", one of the two fixed paragraph alignments, or
// "<name>" or "</name>" for a listed name. So "<b>bold" passes here while "<b x>" does not.
bool BeginsEnrichedMarkup(std::string_view text) {
  if (text.starts_with("<!") || text.starts_with("<P ALIGN=RIGHT>") ||
      text.starts_with("<P ALIGN=LEFT>")) {
    return true;
  }
  for (std::string_view name : kEnrichedTagNames) {
    for (std::string_view open : {"<", "</"}) {
      // The name must be followed at once by ">", so "<bx>" and "<b class=y>" do not match "b".
      if (text.starts_with(std::string(open) + std::string(name) + ">")) return true;
    }
  }
  return false;
}

// What a link's href must be for the text it shows.
std::string HrefFor(std::string_view shown) {
  std::string href = shown.starts_with("www.") ? "http://" : "";
  // Each double quote becomes %22 so the href cannot close its attribute early; for example, shown
  // a"b needs href a%22b.
  for (char c : shown) href += c == '"' ? std::string("%22") : std::string(1, c);
  return href;
}

bool HoldsNoTag(std::string_view text) { return text.find('<') == kNone; }

// "<hN>text</hN>", optionally followed by "<hr>", with no tag in the text.
bool IsHeading(std::string_view line) {
  // A heading may carry one trailing rule, which is cut off before the shape is tested.
  if (line.ends_with("<hr>")) line.remove_suffix(4);
  // Nine bytes is the length of "<h1></h1>", the shortest heading, whose text is empty; the level
  // digit must be 1 to 6.
  if (line.size() < 9 || !line.starts_with("<h") || line[2] < '1' || line[2] > '6' ||
      line[3] != '>')
    return false;
  // The close must name the same level, so "<h2>x</h3>" fails.
  const std::string close = "</h" + std::string(1, line[2]) + ">";
  if (!line.ends_with(close)) return false;
  // The text runs from index 4 up to the five-byte close.
  return HoldsNoTag(line.substr(4, line.size() - 4 - close.size()));
}

bool IsTitle(std::string_view line) {
  constexpr std::string_view kOpen = "<HEAD><TITLE>";
  constexpr std::string_view kClose = "</TITLE></HEAD>";
  // The length check keeps the substr length below from wrapping when the prefix and suffix would
  // overlap.
  if (!line.starts_with(kOpen) || !line.ends_with(kClose) ||
      line.size() < kOpen.size() + kClose.size())
    return false;
  return HoldsNoTag(line.substr(kOpen.size(), line.size() - kOpen.size() - kClose.size()));
}

// The path a reply link's target names, its "%XX" decoded; nothing when the
// target holds a byte that should have been encoded (anything but A-Z a-z
// 0-9 "-" "." "_" "~" "/") or a "%" without two upper-case hex digits.
std::optional<std::string> DecodedTarget(std::string_view target) {
  // Lower-case a to f give -1, so "%2f" makes the whole target fail.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string path;
  for (std::size_t i = 0; i < target.size(); ++i) {
    const char c = target[i];
    if (c == '%') {
      // A "%" needs two bytes after it: "%4" (size 2, i+2 = 2) fails, "%41" (size 3) goes on.
      if (i + 2 >= target.size()) return std::nullopt;
      const int high = hex(target[i + 1]);
      const int low = hex(target[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // For example, "%20" gives 2*16+0 = 32, a space.
      path += static_cast<char>(high * 16 + low);
      // Skips the two digits; the loop's ++i then moves past the second one.
      i += 2;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      path += c;
    } else {
      return std::nullopt;
    }
  }
  return path;
}

// «Reply  1 to this message can be found in: <a href="file://T" > P</a><br>»,
// where the target T is the path P percent-encoded.
bool IsReplyLink(std::string_view line) {
  constexpr std::string_view kHref = " to this message can be found in: <a href=\"file://";
  constexpr std::string_view kShown = "\" > ";
  constexpr std::string_view kEnd = "</a><br>";
  // This cheap shape test runs before any search.
  if (!line.starts_with("Reply ") || !line.ends_with(kEnd)) return false;
  const std::size_t href = line.find(kHref);
  if (href == kNone) return false;
  const std::size_t targetStart = href + kHref.size();
  // The target ends at the first "\" > " after it; any quote inside it is refused by
  // DecodedTarget.
  const std::size_t quote = line.find(kShown, targetStart);
  if (quote == kNone) return false;
  const std::string_view shown =
      line.substr(quote + kShown.size(), line.size() - kEnd.size() - quote - kShown.size());
  const auto path = DecodedTarget(line.substr(targetStart, quote - targetStart));
  // Passes only when the decoded target equals the shown path byte for byte and the shown text
  // holds neither "<" nor ">". For example, target /m%20x.htm must show /m x.htm.
  return path && *path == shown && HoldsNoTag(shown) && shown.find('>') == kNone;
}

// Splits at each CR LF and keeps a final piece that has no CR LF, but not an empty tail. So
// "a\r\nb\r\n" gives {"a","b"} and "a\r\n\r\n" gives {"a",""}.
std::vector<std::string_view> SplitCrLf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != kNone; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

// Jumps from each "<" to the next, so bytes outside tags are not examined. The first "<" that
// opens neither an allowed link nor (with enrichedTags) enriched markup is reported with up to 30
// bytes from it.
std::string ForeignMarkup(std::string_view html, bool enrichedTags, bool linksAllowed) {
  for (std::size_t i = html.find('<'); i != kNone; i = html.find('<', i + 1)) {
    const std::string_view rest = html.substr(i);
    if (linksAllowed && rest.starts_with("<a href=\"")) {
      // Nine is the length of "<a href=\"", so `value` indexes the first byte of the href.
      const std::size_t value = i + 9;
      const std::size_t quote = html.find('"', value);
      // The href ends at its first quote, which must be followed directly by ">"; hrefs the
      // program writes hold no quote, since HrefFor turns each into %22.
      if (quote == kNone || html.substr(quote, 2) != "\">") {
        return "href not closed by \\\">: " + std::string(rest);
      }
      const std::size_t close = html.find("</a>", quote + 2);
      // The first "</a>" after the opening ends the link, and the shown text is everything before
      // it.
      if (close == kNone) return "link without </a>: " + std::string(rest);
      const std::string_view href = html.substr(value, quote - value);
      const std::string_view shown = html.substr(quote + 2, close - quote - 2);
      // The href must be exactly what HrefFor makes of the shown text.
      if (href != HrefFor(shown)) return "href " + std::string(href) + " for " + std::string(shown);
      // The shown text is scanned again with links off, so a link inside a link fails, while
      // enriched tags still pass when enrichedTags is set.
      const std::string inside = ForeignMarkup(shown, enrichedTags, false);
      if (!inside.empty()) return inside;
      // The next find starts at close+1, which skips the "<" of "</a>" itself.
      i = close;
      continue;
    }
    // Only the start of enriched markup is matched; the scan then moves on to the next "<".
    if (enrichedTags && BeginsEnrichedMarkup(rest)) continue;
    return "foreign markup: " + std::string(rest.substr(0, 30));
  }
  return "";
}

namespace {

// The tags the index page writer makes; "<a href=" is checked apart.
constexpr std::array<std::string_view, 33> kIndexTags = {"<!DOCTYPE html>",
                                                         "<html lang=\"en\">",
                                                         "</html>",
                                                         "<head>",
                                                         "</head>",
                                                         "<meta charset=\"utf-8\">",
                                                         "<meta http-equiv=\"Content-Security-"
                                                         "Policy\" content=\"default-src 'none'; "
                                                         "style-src 'unsafe-inline'; img-src "
                                                         "'self' file:\">",
                                                         "<p class=\"nav\">",
                                                         "<h2>",
                                                         "</h2>",
                                                         "<ul class=\"dates\">",
                                                         "<span class=\"subject\">",
                                                         "<span class=\"parts\">",
                                                         "<span class=\"labels\">",
                                                         "<title>",
                                                         "</title>",
                                                         "<style>",
                                                         "</style>",
                                                         "<body>",
                                                         "</body>",
                                                         "<h1>",
                                                         "</h1>",
                                                         "<p>",
                                                         "</p>",
                                                         "<ul class=\"threads\">",
                                                         "<ul>",
                                                         "</ul>",
                                                         "<li>",
                                                         "</li>",
                                                         "<span class=\"date\">",
                                                         "<span class=\"sender\">",
                                                         "<span class=\"size\">",
                                                         "</span>"};

// An "&" in an index page must begin one of these; "&nbsp;", for example, fails the page.
constexpr std::array<std::string_view, 5> kReferences = {"&lt;", "&gt;", "&amp;", "&quot;",
                                                         "&#39;"};

// An index href may hold letters and digits as std::isalnum judges them, and "-" "." "_" "~" "%".
bool IsHrefByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' ||
         c == '~' || c == '%';
}

// The tag's name as it opens or closes: "ul" for "<ul ...>" and "</ul>".
std::string_view TagName(std::string_view tag) {
  // A closing tag's name starts at index 2, any other at 1, and it stops at the first space or
  // ">". So "<ul class=\"dates\">" gives "ul" and "<!DOCTYPE html>" gives "!DOCTYPE".
  std::size_t start = tag[1] == '/' ? 2 : 1;
  std::size_t end = tag.find_first_of(" >", start);
  return tag.substr(start, end - start);
}

// These open no element, so they are never pushed on the nesting stack and need no closing tag.
bool IsVoid(std::string_view name) { return name == "meta" || name == "!DOCTYPE"; }

}  // namespace

// Scans byte by byte, keeping a stack of open element names. Every tag must match a kIndexTags
// entry or the link form exactly, each closing tag must pop the top name, and the stack must be
// empty at the end.
std::string ForeignMarkupInIndexPage(std::string_view page, std::size_t* maxDepth) {
  std::vector<std::string_view> open;
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const std::string_view rest = page.substr(i);
    if (page[i] == '&') {
      bool known = false;
      for (auto ref : kReferences) known = known || rest.starts_with(ref);
      if (!known) return "unknown reference: " + std::string(rest.substr(0, 12));
      // Only the "&" is consumed here; the rest of the reference is then read as plain text.
      continue;
    }
    if (page[i] != '<') continue;
    // A tag runs to its first ">", so any ">" inside an attribute value would split it.
    std::size_t close = rest.find('>');
    if (close == kNone) return "tag not closed: " + std::string(rest.substr(0, 30));
    std::string_view tag = rest.substr(0, close + 1);
    if (tag.starts_with("<a href=\"")) {
      // The href lies between the nine bytes of "<a href=\"" and the two of "\">"; "<a
      // href=\"x.htm\">" gives "x.htm".
      std::string_view href = tag.substr(9, tag.size() - 11);
      if (!tag.ends_with("\">") || href.empty()) return "bad link: " + std::string(tag);
      for (char c : href)
        if (!IsHrefByte(c)) return "href byte: " + std::string(tag);
    } else if (tag != "</a>" &&
               std::find(kIndexTags.begin(), kIndexTags.end(), tag) == kIndexTags.end()) {
      return "foreign markup: " + std::string(tag);
    }
    const std::string_view name = TagName(tag);
    // A closing tag must close the element opened last, so "<ul><li></ul>" fails at "</ul>".
    if (tag[1] == '/') {
      if (open.empty() || open.back() != name) return "misnested " + std::string(tag);
      open.pop_back();
    } else if (!IsVoid(name)) {
      open.push_back(name);
      // The depth is the number of open "ul" elements less the outermost one: the threads list
      // alone gives 0, and one reply list nested inside it gives 1.
      if (name == "ul")
        deepest = std::max<std::size_t>(deepest, std::count(open.begin(), open.end(), "ul") - 1);
      // The style sheet's text up to "</style>" must hold no "<", so the scan can walk through it
      // and reach "</style>" as an ordinary closing tag.
      if (name == "style") {
        std::size_t end = page.find("</style>", i);
        if (end == kNone || page.substr(i + 1, end - i - 1).find('<') != kNone)
          return "style sheet holds markup";
      }
    }
    // Jumps to the tag's ">"; the loop's ++i then moves past it.
    i += close;
  }
  // An element left open fails the page, and the innermost one is named.
  if (!open.empty()) return "unclosed " + std::string(open.back());
  // The depth is written only when the page passes.
  if (maxDepth != nullptr) *maxDepth = deepest;
  return "";
}

std::string ForeignMarkupInFile(std::string_view file, bool enrichedTags) {
  // With a final CR LF, the epilogue's empty line is the text between the last two CR LFs that
  // SplitCrLf yields.
  if (!file.ends_with("\r\n")) return "the file does not end with CR LF";
  const std::vector<std::string_view> lines = SplitCrLf(file);
  constexpr std::array<std::string_view, 2> kPrologue = {
      "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">", "<HTML>"};
  // At least six lines are needed: the DOCTYPE, "<HTML>", the title, an empty line, then "</HTML>"
  // and an empty line.
  if (lines.size() < 6 || lines[0] != kPrologue[0] || lines[1] != kPrologue[1] ||
      !IsTitle(lines[2]) || !lines[3].empty())
    return "no prologue";
  // The epilogue stands before any reply links appended later.
  std::size_t end = lines.size();
  while (end > 4 && (IsReplyLink(lines[end - 1]) || lines[end - 1] == "<hr>")) --end;
  // After trimming, "</HTML>" and an empty line must be last; end < 6 also fails an epilogue that
  // would overlap the prologue.
  if (end < 6 || lines[end - 2] != "</HTML>" || !lines[end - 1].empty()) return "no epilogue";
  for (std::size_t i = 4; i + 2 < end; ++i) {
    const std::string_view line = lines[i];
    if (line == "<hr>" || IsHeading(line)) continue;
    std::string wrong = "line " + std::to_string(i + 1) + ": ";
    // Any other body line must end with "<br>", which is cut off before ForeignMarkup sees the
    // rest.
    if (!line.ends_with("<br>")) return wrong + "neither a heading nor a stored line";
    const std::string foreign = ForeignMarkup(line.substr(0, line.size() - 4), enrichedTags);
    if (!foreign.empty()) return wrong + foreign;
  }
  return "";
}

}  // namespace parlune::test
