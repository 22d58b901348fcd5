// The block is an HTML comment of one row a line, each field percent-encoded
// (so that no "-->" and no markup can stand in it); the page's table is made
// again from the rows each time, with every text escaped and every link
// percent-encoded, so whatever a tampered block holds stays text.
#include "core/engine/destination_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/base/civil_days.h"
#include "core/base/numbers.h"
#include "core/engine/file_uri.h"
#include "core/engine/html_escape.h"
#include "core/engine/index_threads.h"
#include "core/engine/page_style.h"
#include "core/engine/run_texts.h"
#include "core/engine/source_folders.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

// WriteDestinationIndex joins this name straight onto destinationDir with no separator added, so
// the page sits in the destination folder itself.
constexpr std::string_view kPageName = "index.htm";
// The block is found by this exact text, version and line end included. A page that lacks it is
// not read as one of these pages, and WriteDestinationIndex then leaves it alone.
constexpr std::string_view kBlockOpen = "<!-- parlune-archive 1\r\n";
constexpr std::string_view kBlockClose = "-->";
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::string_view kStyle =
    "table{border-collapse:collapse}\r\n"
    "th,td{text-align:left;padding:.3em 1em .3em 0;border-bottom:1px solid #ddd}\r\n"
    "td.count{text-align:right}\r\n"
    "@media (prefers-color-scheme:dark){body{color:#ddd;background:#1b1b1d}a{color:#8ab4f8}"
    "th,td{border-color:#444}}\r\n";

// Only these bytes stand bare in a field. Every other byte, the separating blank and '%' among
// them, becomes %XX, so no field can hold a space, a line end, '<' or '>'.
bool IsPlainByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '~' || c == '/' || c == '-';
}

// Example: "My box" becomes "My%20box", and a byte 0xC3 becomes "%C3", high nibble first.
void AppendField(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    if (IsPlainByte(c)) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
}

// Takes either case, though AppendField writes only uppercase; -1 marks a byte that is no hex
// digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The field decoded; nothing for a field that holds what the block never writes.
std::optional<std::string> DecodedField(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      // A bare byte that AppendField would have escaped means the block was not written as this
      // code writes it, so the whole row is refused.
      if (!IsPlainByte(text[i])) return std::nullopt;
      out += text[i];
      continue;
    }
    // Example: "%4" (size 2) fails because 0+2 >= 2, while "%41" (size 3) passes and decodes to
    // 'A'.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// A "." or ".." folder step would lead out of the destination; two dots
// inside a name ("notes..mbx") are only part of it.
bool HasDotStep(std::string_view name) {
  // An empty step also counts, so "a//b.htm" and a trailing slash are refused; for "x/../y.htm"
  // the second step is "..", so the result is true.
  for (std::size_t start = 0;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view step = name.substr(start, slash - start);
    if (step == "." || step == ".." || step.empty()) return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

bool IsPageName(std::string_view name) {
  // Page names come back from a block that may have been edited and become links. Only relative
  // .htm paths are taken: no dot steps, backslashes, control bytes or ':', so no link can carry a
  // scheme or a drive.
  if (name.empty() || name.front() == '/' || !name.ends_with(".htm")) return false;
  if (HasDotStep(name) || name.find('\\') != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':';
  });
}

bool IsDate(std::string_view text) {
  // Empty stands for a mailbox with no dated message. Otherwise only the shape YYYY-MM-DD is
  // checked, digit by digit, not the ranges, so a month of 99 passes.
  if (text.empty()) return true;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

std::optional<ArchiveRow> RowOf(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    // Fields split on single blanks; two blanks in a row give an empty field, which decodes to ""
    // and still counts toward the six.
    const std::size_t blank = line.find(' ', start);
    auto field =
        DecodedField(line.substr(start, blank == std::string_view::npos ? blank : blank - start));
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  // The fields come in ArchiveBlock's order: threads page, dates page, mailbox, count, first day,
  // last day. fields[3] is left out here and parsed apart.
  if (fields.size() != 6) return std::nullopt;
  ArchiveRow row{fields[0], fields[1], fields[2], 0, fields[4], fields[5]};
  const std::string& count = fields[3];
  // A nonempty run of at most 12 digits stays below 10^12, so std::stoll can neither reject it nor
  // overflow.
  if (count.empty() || count.size() > 12 ||
      !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  row.messages = std::stoll(count);
  if (!IsPageName(row.threadsPage) || !IsPageName(row.datesPage) || !IsDate(row.first) ||
      !IsDate(row.last))
    return std::nullopt;
  return row;
}

// The UTC day of a moment (seconds since 1970), "YYYY-MM-DD": a span of
// messages from several zones must not end before it begins.
std::string UtcDayOf(std::int64_t moment) {
  // Integer division truncates toward zero, so a negative moment is shifted by 86399 first to
  // floor it. For -1 this gives (-1-86399)/86400 = -1, the day before the epoch day, where
  // -1/86400 would give day 0.
  const CivilDate date = CivilFromDays((moment >= 0 ? moment : moment - 86399) / 86400);
  const std::int64_t year = date.year, month = date.month, day = date.day;
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day));
  return text;
}

// Links are percent-encoded and the mailbox escaped; first and last go in as they are, since RowOf
// and UtcDayOf leave them as digits and dashes only.
void AppendRow(std::string& page, const ArchiveRow& row) {
  page += "<tr><td><a href=\"";
  AppendPercentEncoded(page, row.threadsPage);
  page += "\">";
  AppendEscapedForPage(page, row.mailbox);
  page += "</a></td><td><a href=\"";
  AppendPercentEncoded(page, row.datesPage);
  page += "\">by date</a></td><td class=\"count\">";
  page += Plain(row.messages);
  page += "</td><td>";
  page += row.first.empty() ? "(no date)" : row.first;
  // A span within one day, or no date at all (both empty), shows a single value.
  if (row.last != row.first) {
    page += " to ";
    page += row.last;
  }
  page += "</td></tr>";
  page += kLineEnd;
}

}  // namespace

// Rows keep the order they are given, not the table's sorted order. A negative count would be
// written with '-', which RowOf then refuses.
std::string ArchiveBlock(const std::vector<ArchiveRow>& rows) {
  std::string block(kBlockOpen);
  for (const ArchiveRow& row : rows) {
    AppendField(block, row.threadsPage);
    block += ' ';
    AppendField(block, row.datesPage);
    block += ' ';
    AppendField(block, row.mailbox);
    block += ' ';
    block += std::to_string(row.messages);
    block += ' ';
    AppendField(block, row.first);
    block += ' ';
    AppendField(block, row.last);
    block += kLineEnd;
  }
  block += kBlockClose;
  block += kLineEnd;
  return block;
}

bool HoldsArchiveBlock(std::string_view page) {
  // The close is looked for only after the open, so a "-->" earlier in the page does not count.
  const std::size_t open = page.find(kBlockOpen);
  return open != std::string_view::npos &&
         page.find(kBlockClose, open + kBlockOpen.size()) != std::string_view::npos;
}

std::vector<ArchiveRow> ReadArchiveBlock(std::string_view page) {
  std::vector<ArchiveRow> rows;
  if (!HoldsArchiveBlock(page)) return rows;
  const std::size_t start = page.find(kBlockOpen) + kBlockOpen.size();
  // The block ends at the first "-->" after its opening; no field can hold one, because '>' is
  // always escaped.
  const std::string_view block = page.substr(start, page.find(kBlockClose, start) - start);
  for (std::size_t at = 0; at < block.size();) {
    std::size_t end = block.find(kLineEnd, at);
    if (end == std::string_view::npos) end = block.size();
    if (auto row = RowOf(block.substr(at, end - at))) rows.push_back(std::move(*row));
    // A line that fails RowOf is skipped alone, and the rest still reads. A last line without
    // "\r\n" reads up to the block's end.
    at = end + kLineEnd.size();
  }
  return rows;
}

std::vector<ArchiveRow> MergedRows(std::vector<ArchiveRow> rows,
                                   const std::vector<ArchiveRow>& added) {
  // Rows match by threads page. A matching row is replaced in place and keeps its position; an
  // unmatched one goes to the end.
  for (const ArchiveRow& row : added) {
    auto same = std::find_if(rows.begin(), rows.end(), [&row](const ArchiveRow& r) {
      return r.threadsPage == row.threadsPage;
    });
    if (same != rows.end())
      *same = row;
    else
      rows.push_back(row);
  }
  return rows;
}

std::string RenderDestinationIndex(const std::vector<ArchiveRow>& rows,
                                   const std::string& writtenAt) {
  // Sorting pointers leaves `rows`, and so the block's order, untouched; stable_sort keeps rows
  // with the same mailbox name in their given order.
  std::vector<const ArchiveRow*> sorted;
  for (const ArchiveRow& row : rows) sorted.push_back(&row);
  std::stable_sort(sorted.begin(), sorted.end(), [](const ArchiveRow* a, const ArchiveRow* b) {
    return a->mailbox < b->mailbox;
  });
  std::string page;
  auto line = [&page](std::string_view text) {
    page += text;
    page += kLineEnd;
  };
  AppendOwnPageHead(page, "Mailboxes", kStyle);
  line("<h1>Mailboxes</h1>");
  // Example: one row gives "1 mailbox"; zero or several give "N mailboxes".
  line("<p>" + Plain(static_cast<std::int64_t>(rows.size())) +
       (rows.size() == 1 ? " mailbox" : " mailboxes") + ", last written " + writtenAt + ".</p>");
  line("<table>");
  line("<tr><th>Mailbox</th><th></th><th>Messages</th><th>Dates (UTC)</th></tr>");
  for (const ArchiveRow* row : sorted) AppendRow(page, *row);
  line("</table>");
  // The block follows the table inside the body, so the next run reads back every row, including
  // those of mailboxes it does not write.
  page += ArchiveBlock(rows);
  line("</body>");
  line("</html>");
  return page;
}

void NoteArchiveRow(RunContext& ctx, const std::string& mailboxName, const IndexPageNames& names,
                    const std::vector<std::size_t>& byDate) {
  const std::vector<IndexEntry>& entries = ctx.box.indexEntries;
  // A mailbox found in a folder source has its pages in its own output folder.
  const std::string folder = OutputFolderOf(ctx);
  ArchiveRow row{folder + names.threads,
                 folder + names.dates,
                 mailboxName,
                 static_cast<std::int64_t>(entries.size()),
                 "",
                 ""};
  // An entry is dated when its UTC key is not kNoDate. byDate is searched from its end for the
  // last dated entry; if there is none, first and last stay empty and the page shows "(no date)".
  auto dated = [&](std::size_t i) { return UtcKey(entries[i]) != kNoDate; };
  const auto last = std::find_if(byDate.rbegin(), byDate.rend(), dated);
  if (last != byDate.rend()) {
    // The first day is read from byDate's first entry; only the last is searched for.
    row.first = UtcDayOf(UtcKey(entries[byDate.front()]));
    row.last = UtcDayOf(UtcKey(entries[*last]));
  }
  // Merging by threads page means a mailbox noted twice in one run leaves a single row, the later
  // one.
  ctx.archiveRows = MergedRows(std::move(ctx.archiveRows), {row});
}

void WriteDestinationIndex(RunContext& ctx) {
  // With no row noted in this run nothing is written, and any existing page is left as it is.
  if (ctx.archiveRows.empty()) return;
  Platform& platform = ctx.platform;
  const std::string path = ctx.run.destinationDir + std::string(kPageName);
  std::vector<ArchiveRow> rows;
  if (platform.entryExists(ctx.run.destinationDir, std::string(kPageName))) {
    std::string old;
    int error = 0;
    // A failed open or read just leaves `old` short or empty; the block check below then decides.
    if (auto file = platform.openForReading(path, error)) {
      char buffer[65536];
      for (std::ptrdiff_t got; (got = file->read(buffer, sizeof buffer, error)) > 0;)
        old.append(buffer, static_cast<std::size_t>(got));
    }
    // A page of this name without the block is reported with EEXIST and never overwritten.
    if (!HoldsArchiveBlock(old)) {
      ctx.observer.appendStatus(IndexPageFailureLine(path, EEXIST));
      return;
    }
    rows = ReadArchiveBlock(old);
  }
  // Rows read back come first, so this run's rows replace matching ones in place and add the rest
  // after them.
  rows = MergedRows(std::move(rows), ctx.archiveRows);
  const std::string content = RenderDestinationIndex(rows, FormatLocalDateTime(ctx.run.started));
  bool created = false;
  if (int error = StoreFile(platform, path, content, created); error != 0) {
    ctx.observer.appendStatus(IndexPageFailureLine(path, error));
    return;
  }
  // The page takes the run's start time as its file date, like the other files when file dates are
  // on.
  if (ctx.options.isOn(Option::setFileDates)) {
    const LocalDateTime& t = ctx.run.started;
    StampFileWithDate(platform, ctx.observer, path, t.year, t.month, 0, t.day, t.hour, t.minute,
                      t.second);
  }
  if (ctx.options.isOn(Option::readOnlyFiles)) platform.setReadOnly(path, true);
}

}  // namespace parlune
