// What every page written beside an index page carries in its head: the
// content security policy (nothing runs, nothing outside the folder loads,
// whatever markup slipped through) and the style sheets.
#pragma once

#include <string>
#include <string_view>

namespace parlune {

// Images from the page's own folder only ('self'; file: where a browser
// gives a page opened from disk an opaque origin), styles only inline.
inline constexpr std::string_view kSecurityPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'; img-src 'self' file:\">";

// What every page's style sheet begins with: a readable width, system
// fonts, light and dark as the reader's system prefers. Each page adds its
// own rules after it.
inline constexpr std::string_view kBasePageStyle =
    ":root{color-scheme:light dark}\r\n"
    "body{font-family:system-ui,sans-serif;max-width:72em;margin:1em auto;padding:0 1em;"
    "line-height:1.4;color:#222;background:#fff}\r\n"
    "a{color:#0645ad}\r\n";

// Message pages: the navigation lines set apart.
inline constexpr std::string_view kMessagePageStyle =
    ".nav{font-size:90%;padding:.4em 0;margin:.5em 0;border-top:1px solid #ddd;"
    "border-bottom:1px solid #ddd}\r\n"
    ".nav a,.nav span{margin-right:1em;white-space:nowrap}\r\n"
    "@media (prefers-color-scheme:dark){body{color:#ddd;background:#1b1b1d}a{color:#8ab4f8}"
    ".nav{border-color:#444}}\r\n";

// Decoded message text: its spaces and line breaks kept as the mail has
// them, long lines wrapped, in the system's monospace so that columns,
// code and quoted text stay aligned. ("monospace" is not alone in the list:
// alone, browsers shrink it below the page's size.)
inline constexpr std::string_view kMessageTextStyle =
    ".body{white-space:pre-wrap;overflow-wrap:anywhere;font-family:ui-monospace,monospace}\r\n";

// The head of a page this program writes itself, up to and with <body>:
// the policy, the title (already markup) and the base style with the
// page's own rules. Lines end in CR LF.
inline void AppendOwnPageHead(std::string& page, std::string_view titleMarkup,
                              std::string_view ownStyle) {
  auto line = [&page](std::string_view text) {
    page += text;
    page += "\r\n";
  };
  line("<!DOCTYPE html>");
  line("<html lang=\"en\">");
  line("<head>");
  line("<meta charset=\"utf-8\">");
  line(kSecurityPolicy);
  page += "<title>";
  page += titleMarkup;
  line("</title>");
  line("<style>");
  page += kBasePageStyle;
  page += ownStyle;
  line("</style>");
  line("</head>");
  line("<body>");
}

}  // namespace parlune
