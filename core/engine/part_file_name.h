// The file name a MIME part gives itself, read from its header's own text
// where the parameter's value holds bytes that a C string cannot carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parlune {

// The value of the extended parameter `name` (RFC 2231: name*=charset'lang'
// percent-encoded bytes, or its numbered sections name*0*=, name*1=, ...)
// in the header value `header` ("attachment; filename*=utf-8''a%00b.txt"),
// converted from its charset to UTF-8, when that value holds a NUL byte;
// nothing otherwise (the parameter missing, not extended, or without NUL),
// so that every other name stays as the MIME parser reads it. The NUL and
// any other control characters are left in: the caller drops them.
std::optional<std::string> FileNameWithNul(std::string_view header, std::string_view name);

}  // namespace parlune
