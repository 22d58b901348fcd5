// MarkUpLine over arbitrary lines, under each combination of addhtml,
// ETFtoHTML and collapseETF (the first byte chooses it; the option set's own
// rules fold the two where HTML output and stripping are both on into
// combinations it allows, so the property is checked on what it holds).
//
// Properties:
// - AppendMarkedUpLine appends what MarkUpLine returns;
// - HTML output holds no tag or attribute but the program's own (the strict
//   scanner), and with enriched-text conversion off it is the escaped line
//   with some addresses wrapped in links: no character lost or added;
// - text output without stripping is the line unchanged; with stripping it
//   keeps the line's characters in order, only leaving some out.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/engine/html_escape.h"
#include "core/engine/markup.h"
#include "core/engine/output_format.h"
#include "fuzz_check.h"
#include "support/strict_html.h"

namespace {

// The text of an HTML line with every link "<a href=\"...\">text</a>"
// replaced by its text. Only called on lines the strict scanner passed.
std::string WithoutLinks(const std::string& html) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t link = html.find("<a href=\""); link != std::string::npos;
       link = html.find("<a href=\"", from)) {
    const std::size_t text = html.find("\">", link + 9) + 2;
    const std::size_t close = html.find("</a>", text);
    out.append(html, from, link - from);
    out.append(html, text, close - text);
    from = close + 4;
  }
  out.append(html, from);
  return out;
}

bool IsSubsequence(const std::string& part, const std::string& whole) {
  std::size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlune;
  using fuzz::Require;
  FuzzedDataProvider input(data, size);
  const auto bits = input.ConsumeIntegral<std::uint8_t>();
  std::string line = input.ConsumeRemainingBytesAsString();
  // A stored line never holds a CR: the mailbox reader ends lines there.
  line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());

  OptionSet options;
  options.setOn(Option::stripEnrichedText, (bits & 4) != 0);
  options.setOn(Option::htmlOutput, (bits & 1) != 0);
  options.setOn(Option::enrichedToHtml, (bits & 2) != 0);
  const std::string marked = MarkUpLine(options, line);

  Require(marked.find('\r') == std::string::npos, "no line end is added");
  std::string appended = "x";
  AppendMarkedUpLine(options, line, appended);
  Require(appended == "x" + marked, "appending gives the same markup", appended);
  if (options.isOn(Option::htmlOutput)) {
    const bool converted = options.isOn(Option::enrichedToHtml);
    const std::string foreign = test::ForeignMarkup(marked, converted);
    Require(foreign.empty(), "only the program's own markup", foreign + "\nin: " + marked);
    if (!converted)
      Require(WithoutLinks(marked) == EscapeAngleBrackets(line), "the escaped line, linked",
              marked);
  } else if (options.isOn(Option::stripEnrichedText)) {
    Require(IsSubsequence(marked, line), "stripping only leaves characters out", marked);
  } else {
    Require(marked == line, "text output leaves the line as it is", marked);
  }
  return 0;
}
