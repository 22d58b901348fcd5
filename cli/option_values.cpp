// Option values on the command line: the store's forms, plus the words for
// on and off that a check or a flag is commonly written with.
#include "cli/option_values.h"

#include <array>
#include <string_view>

namespace parlune::cli {
namespace {

// Both lists must stay in lower case, because SameIgnoringCase lowers only the typed value;
// IsOneOf's parameter type fixes each list at three words.
constexpr std::array<std::string_view, 3> kOnWords = {"true", "yes", "on"};
constexpr std::array<std::string_view, 3> kOffWords = {"false", "no", "off"};

// Only ASCII capitals in `a` are lowered and `b` is compared as it stands, so "YES" matches "yes"
// but "yes" does not match "YES".
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

bool IsOneOf(std::string_view value, const std::array<std::string_view, 3>& words) {
  for (std::string_view word : words)
    if (SameIgnoringCase(value, word)) return true;
  return false;
}

}  // namespace

std::optional<std::string> ConvertOptionValue(Option option, std::string_view value) {
  OptionKind kind = InfoOf(option).kind;
  // Words are tried only for these two kinds; any other text, such as "1" or "True", goes on to
  // the store's own conversion.
  if (kind == OptionKind::Check || kind == OptionKind::Flag) {
    bool on = IsOneOf(value, kOnWords);
    if (on || IsOneOf(value, kOffWords)) {
      // A check stores "1" or "0", a flag stores "True" or "False", so "Yes" given for a flag
      // becomes "True".
      if (kind == OptionKind::Check) return on ? "1" : "0";
      return on ? "True" : "False";
    }
  }
  return ConvertStoredValue(option, value);
}

std::string AcceptedValues(Option option) {
  const OptionInfo& info = InfoOf(option);
  switch (info.kind) {
    case OptionKind::Check:
      return "0 or 1 (or true/false, yes/no, on/off)";
    case OptionKind::Flag:
      return "True or False (or yes/no, on/off, or a number, 0 being False)";
    case OptionKind::Choice: {
      std::string items = "one of ";
      for (std::size_t i = 0; i < info.items.size(); ++i) {
        if (i > 0) items += ", ";
        // Each item is quoted and the items are joined by commas: items a and b give "one of 'a',
        // 'b'".
        items += "'" + std::string(info.items[i]) + "'";
      }
      return items;
    }
    case OptionKind::FreeText:
      break;
  }
  return "any text";
}

}  // namespace parlune::cli
