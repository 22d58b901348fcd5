// The charset names mail declares, as names the C library's iconv knows.
#pragma once

#include <string>
#include <string_view>

namespace parlune {

// The iconv name for a charset label found in mail (a Content-Type charset
// parameter or an encoded word's charset): labels that mail programs write
// but iconv does not know ("eucgb2312_cn", "ks_c_5601-1987", "x-sjis",
// "utf8", "uft-8", ...) are mapped to the charset they mean, a few to its
// common superset (GB2312 to GBK, KS C 5601 to CP949) since mail labelled so
// holds the superset's characters; GMime's aliases are asked next; any other
// label is returned as it stands (quotes and blanks removed).
std::string IconvCharsetName(std::string_view label);

}  // namespace parlune
