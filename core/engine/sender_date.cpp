// The sender's name from the "From: " header line, dates read from "Date: "
// lines and separator lines, the choice of the message date once a message
// is complete, and the date filter that skips messages dated outside the
// chosen range. Positions below count from 1, as Find and Mid do.
#include "core/engine/sender_date.h"

#include <array>
#include <cstdint>
#include <limits>

#include "core/engine/naming.h"
#include "core/base/numbers.h"
#include "core/base/text.h"

namespace parlune {
namespace {

std::int16_t PieceValue(std::string_view text, std::size_t start, std::size_t length) {
  return ToInt16(NumericValue(Mid(text, start, length)));
}

// The text between the 1-based positions `open` and `close`, both excluded.
std::string_view Between(std::string_view text, std::size_t open, std::size_t close) {
  return Mid(text, open + 1, close - open - 1);
}

// The friendly name: the quoted text, the parenthesised text (unless it is a
// "by way of" note), or what stands before the address in angle brackets.
// Returns nothing when none of these applies.
std::optional<std::string_view> FriendlyName(std::string_view from) {
  if (std::size_t q1 = Find(from, "\""); q1 > 0) {
    // q2 counts from the character after the first quote: 1 means "" (nothing between).
    std::size_t q2 = Find(from.substr(q1), "\"");
    if (q2 > 1) return Mid(from, q1 + 1, q2 - 1);
  }
  std::size_t open = Find(from, "(");
  std::size_t close = Find(from, ")");
  if (open > 0 && open < close) {
    std::string_view inner = Between(from, open, close);
    if (!StartsWith(inner, "by way of")) return inner;
  }
  if (std::size_t angle = Find(from, "<"); angle > 0) {
    if (angle == 1) return from;
    return from.substr(0, angle - 2);
  }
  return std::nullopt;
}

// The address form: the address in angle brackets, or what stands before "(".
std::string_view AddressName(std::string_view from) {
  std::size_t open = Find(from, "<");
  std::size_t close = Find(from, ">");
  if (open > 0 && open < close) return Between(from, open, close);
  if (std::size_t paren = Find(from, "("); paren > 0) return from.substr(0, paren - 1);
  return from;
}

bool InRange(const RunContext& ctx, const DateParts& date) {
  std::int32_t day = DayNumber(date.year, date.month, date.day);
  return ctx.run.rangeStartDay <= day && day <= ctx.run.rangeEndDay;
}

// Says so; the caller then has the source pass over the rest of the message.
void RejectMessage(RunContext& ctx) {
  ctx.observer.setProgressNote("Skipping message dated: " + ctx.message.dateText);
  ctx.observer.setProgressStatus("");
  ctx.observer.refreshProgress();
}

void TakeSeparatorDate(MessageRecord& message) {
  message.dateText = message.separatorDateText;
  message.messageDate = message.separatorDate;
  message.dateFromSeparator = true;
}

// The day number of the month name at `p`: written before it («04 Sep») or,
// when that reads as no day, after it and a blank («Sep 04»).
std::int16_t DayAround(std::string_view text, std::size_t p) {
  std::int16_t day = PieceValue(text, p - 3, 2);
  if (day >= 32 || day <= 0) day = PieceValue(text, p + 4, 2);
  return day;
}

// The year near the colon at `c`: four digits before or after the time, else
// two digits right before it. Nothing when none reads as a year.
std::optional<std::int16_t> YearAround(std::string_view text, std::size_t c) {
  for (std::size_t start : {c - 7, c + 7}) {
    std::int16_t y = PieceValue(text, start, 4);
    if (y >= 1970 && y <= 2069) return y;
  }
  std::int16_t y = PieceValue(text, c - 5, 2);
  if (y < 0 || y > 99) return std::nullopt;
  return static_cast<std::int16_t>(y >= 51 ? 1900 + y : 2000 + y);
}

// The 1-based first position of every weekday and month name in a text (0
// for a name it lacks), as Find gives them, in one pass over the text: the
// names are three letters each, compared as one number.
struct NamePositions {
  std::array<std::size_t, 7> weekdays{};
  std::array<std::size_t, 12> months{};
};

constexpr std::uint32_t NameKey(std::string_view name) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16;
}

template <std::size_t N>
constexpr std::array<std::uint32_t, N> NameKeys(const std::array<std::string_view, N>& names) {
  std::array<std::uint32_t, N> keys{};
  for (std::size_t i = 0; i < N; ++i) keys[i] = NameKey(names[i]);
  return keys;
}

constexpr auto kWeekdayKeys = NameKeys(kWeekdayNames);
constexpr auto kMonthKeys = NameKeys(kMonthNames);

template <std::size_t N>
void NotePosition(std::array<std::size_t, N>& first, const std::array<std::uint32_t, N>& keys,
                  std::uint32_t key, std::size_t position) {
  for (std::size_t i = 0; i < N; ++i)
    if (keys[i] == key && first[i] == 0) first[i] = position;
}

NamePositions FindNames(std::string_view text) {
  NamePositions found;
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    if (text[i] < 'A' || text[i] > 'Z') continue;  // every name begins with a capital
    std::uint32_t key = NameKey(text.substr(i, 3));
    NotePosition(found.weekdays, kWeekdayKeys, key, i + 1);
    NotePosition(found.months, kMonthKeys, key, i + 1);
  }
  return found;
}

}  // namespace

void TakeSender(RunContext& ctx, std::string_view line) {
  MessageRecord& message = ctx.message;
  message.viaRelay = Contains(line, "by way of");
  message.fromValue = TrimLeadingBlanks(MidToEnd(line, 7));
  std::string_view from = message.fromValue;

  std::optional<std::string_view> friendly;
  if (ctx.options.isOn(Option::useFriendlyName)) friendly = FriendlyName(from);
  std::string_view name = friendly ? *friendly : AddressName(from);

  if (ctx.options.isOn(Option::deleteDomain)) {
    if (std::size_t at = Find(name, "@"); at > 0) name = name.substr(0, at - 1);
  }
  message.senderName = name;
}

DateParts ParseDateText(std::string_view text) {
  DateParts date;  // year -1, weekday 0
  const NamePositions names = FindNames(text);
  for (std::size_t i = 0; i < kWeekdayNames.size(); ++i) {
    if (names.weekdays[i] != 0) {
      date.weekday = static_cast<std::int16_t>(i + 1);
      break;
    }
  }

  bool monthFound = false;
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    std::size_t p = names.months[i];
    if (p == 0) continue;
    // No day can stand before a month in the first three characters.
    if (p <= 3) return date;
    monthFound = true;
    date.month = static_cast<std::int16_t>(i + 1);
    date.day = DayAround(text, p);
  }
  if (!monthFound) return date;

  std::size_t c = Find(text, ":");
  if (c <= 2) return date;  // no colon, or no room for the hour before it
  date.hour = PieceValue(text, c - 2, 2);
  date.minute = PieceValue(text, c + 1, 2);
  date.second = PieceValue(text, c + 4, 2);

  if (c <= 7) return date;
  if (auto year = YearAround(text, c)) date.year = *year;
  return date;
}

std::int32_t DayNumber(std::int32_t year, std::int32_t month, std::int32_t day) {
  std::int64_t y = year;
  std::int64_t m = month;
  std::int64_t d = day;
  std::int64_t a = (m - 14) / 12;  // -1 for January and February, 0 otherwise
  std::int64_t n = d - 32075 + 1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - 12 * a) / 12 -
                   3 * ((y + 4900 + a) / 100) / 4;
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(n < kLow ? kLow : (n > kHigh ? kHigh : n));
}

std::optional<ScanOutcome> TakeHeaderDate(RunContext& ctx, std::string_view line) {
  MessageRecord& message = ctx.message;
  DateParts date = ParseDateText(MidToEnd(line, 7));
  message.messageDate = date;
  if (!date.usable()) return std::nullopt;
  message.dateText = FormatDateText(date, ctx.options.isOn(Option::monthDayYear));
  if (ctx.options.isOn(Option::allDates)) return std::nullopt;
  if (!InRange(ctx, date)) {
    RejectMessage(ctx);
    return ctx.scanner.source->skipFromLine(line);
  }
  ctx.observer.setProgressNote("");
  return std::nullopt;
}

ScanOutcome SettleMessage(RunContext& ctx) {
  MessageRecord& message = ctx.message;
  if (message.subjectText.empty()) {
    message.subjectText = "No Subject";
    message.subjectLine = "No Subject";
  }
  if (message.fromValue.empty()) message.senderName = "Unidentified Sender";

  bool haveSeparatorDate = !message.separatorDateText.empty();
  if (message.dateText.empty()) {
    if (haveSeparatorDate)
      TakeSeparatorDate(message);
    else
      message.dateText = "No Date";
  }
  if (haveSeparatorDate && message.viaRelay) TakeSeparatorDate(message);

  if (!message.dateFromSeparator) return ScanOutcome::Complete;
  if (ctx.options.isOn(Option::allDates)) {
    ctx.observer.setProgressNote("");
    return ScanOutcome::Complete;
  }
  if (InRange(ctx, message.messageDate)) return ScanOutcome::Complete;
  RejectMessage(ctx);
  return ctx.scanner.source->skipFromEnd();
}

}  // namespace parlune
