// Texts as the index page and the manifest show them: UTF-8, and dates in
// the sortable ISO form.
#pragma once

#include <string>
#include <string_view>

#include "core/base/utf8.h"
#include "core/engine/date_parts.h"

namespace parlune {

// `text` as UTF-8: kept when it already is valid UTF-8 (decoded headers,
// file names, plain ASCII), else read as Latin-1, the way the status list
// shows a line.
std::string ShownAsUtf8(std::string_view text);

// Whether IsoDateText gives a date for `date`.
bool HasIsoForm(const DateParts& date);

// "YYYY-MM-DD" + `separator` + "HH:MM:SS"; empty when the date is unusable
// or a field lies outside the calendar (a year outside 0..9999 included).
std::string IsoDateText(const DateParts& date, char separator);

}  // namespace parlune
