// Charset labels of mail mapped to iconv names: a short table of the labels
// real mail uses that iconv does not take, then GMime's own aliases.
#include "core/engine/charset_names.h"

#include <gmime/gmime.h>

#include <array>
#include <mutex>

namespace parlune {
namespace {

struct Alias {
  std::string_view label;  // lower case
  std::string_view iconvName;
};

// Labels seen in real mail that iconv rejects or reads too narrowly.
constexpr std::array<Alias, 22> kAliases = {{
    {"utf8", "UTF-8"},
    {"uft-8", "UTF-8"},
    {"utf-8n", "UTF-8"},
    {"x-utf-8", "UTF-8"},
    {"unicode-1-1-utf-7", "UTF-7"},
    {"eucgb2312_cn", "GBK"},
    {"gb2312", "GBK"},
    {"x-gbk", "GBK"},
    {"x-euc-cn", "GBK"},
    {"ks_c_5601-1987", "CP949"},
    {"ks_c_5601", "CP949"},
    {"ks_c_5601-1989", "CP949"},
    {"x-windows-949", "CP949"},
    {"x-sjis", "CP932"},
    {"shift-jis", "CP932"},
    {"x-euc-jp", "EUC-JP"},
    {"x-euc-tw", "EUC-TW"},
    {"iso-8859-8-i", "ISO-8859-8"},
    {"x-mac-roman", "MACINTOSH"},
    {"x-user-defined", "WINDOWS-1252"},
    {"x-unknown", "WINDOWS-1252"},
    {"windows-874", "CP874"},
}};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The label without the quotes and blanks some mailers put around it.
std::string_view Bare(std::string_view label) {
  constexpr std::string_view kAround = " \t\"'";
  std::size_t first = label.find_first_not_of(kAround);
  if (first == std::string_view::npos) return {};
  std::size_t last = label.find_last_not_of(kAround);
  return label.substr(first, last - first + 1);
}

}  // namespace

std::string IconvCharsetName(std::string_view label) {
  std::string bare(Bare(label));
  std::string lower;
  for (char c : bare) lower += Lower(c);
  for (const Alias& alias : kAliases)
    if (alias.label == lower) return std::string(alias.iconvName);
  if (bare.empty()) return bare;
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
  const char* known = g_mime_charset_iconv_name(bare.c_str());
  return known ? std::string(known) : bare;
}

}  // namespace parlune
