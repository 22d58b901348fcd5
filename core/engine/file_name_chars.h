// The bytes no file name this program makes may hold.
#pragma once

namespace parlune {

// Control and non-ASCII bytes, the separators and wildcards of path names,
// and the period (so that only the extension's period ever stands in a name).
inline constexpr bool IsIllegalInFileName(unsigned char c) {
  if (c < 32 || c > 126) return true;
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '.':
      return true;
    default:
      return false;
  }
}

}  // namespace parlune
