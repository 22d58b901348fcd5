// File names from decoded mail texts: message file names that keep letters
// of any script, safe names for saved parts, and links to them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parlune {

// The longest name a file may have here, in bytes.
inline constexpr std::size_t kLongestFileNameBytes = 255;

// `name` (UTF-8) without the characters that may not stand in a message
// file name: the ASCII ones the plain rule names, control characters
// (C0, DEL, C1), bidirectional controls and bytes that are no UTF-8.
// Each is deleted or replaced by `substitute`. Letters of any script stay.
std::string WithoutIllegalUtf8Characters(std::string_view name, bool deleteThem,
                                         const std::string& substitute);

// The name a saved part gets from its own (decoded, untrusted) file name:
// no directory parts, no control or bidirectional characters, never empty,
// "." or "..", at most kLongestPartNameBytes bytes, cut only between
// characters and keeping a short extension. A part without a usable name
// is called "part" + number (1-based `index`) with an extension for its type.
std::string SafePartName(std::string_view suggested, std::size_t index,
                         std::string_view contentType);

// Room is left below the file system's limit for a number that makes a
// taken name unique.
inline constexpr std::size_t kLongestPartNameBytes = 200;

// The n-th numbered variant of a name: the number before its extension.
std::string NumberedName(std::string_view name, std::size_t n);

}  // namespace parlune
