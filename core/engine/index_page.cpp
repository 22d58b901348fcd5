// The index page: one self-contained HTML file per mailbox (no scripts, no
// outside resources), a list of threads nested as the replies go. Nothing
// taken from mail becomes markup: every such text is escaped, and file names
// appear only percent-encoded in links.
#include "core/engine/index_page.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/base/numbers.h"
#include "core/base/text.h"
#include "core/engine/destination_index.h"
#include "core/engine/file_finisher.h"
#include "core/engine/file_uri.h"
#include "core/engine/html_escape.h"
#include "core/engine/index_threads.h"
#include "core/engine/message_navigation.h"
#include "core/engine/page_style.h"
#include "core/engine/run_texts.h"
#include "core/engine/scan_ahead.h"
#include "core/engine/shown_text.h"
#include "core/engine/thread_headers.h"
#include "core/engine/threading.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kStem = ".index";
constexpr std::string_view kExtension = ".htm";

constexpr std::string_view kDatesStem = ".dates";

constexpr std::string_view kPageStyle =
    "ul{list-style:none;margin:0;padding-left:1.6em}\r\n"
    "ul.threads,ul.dates{padding-left:0}\r\n"
    "ul.threads>li{border-top:1px solid #ddd;padding:.3em 0}\r\n"
    "li{margin:.15em 0;display:flex;flex-wrap:wrap;align-items:baseline}\r\n"
    "li>ul{flex-basis:100%}\r\n"
    ".date{font-family:monospace;color:#555;margin-right:1em;white-space:nowrap}\r\n"
    ".sender{width:14em;margin-right:1em;overflow:hidden;text-overflow:ellipsis;"
    "white-space:nowrap}\r\n"
    ".subject{flex:1;min-width:14em;overflow-wrap:anywhere}\r\n"
    ".size,.parts,.labels{color:#777;margin-left:1em;font-size:90%}\r\n"
    "@media (prefers-color-scheme:dark){body{color:#ddd;background:#1b1b1d}a{color:#8ab4f8}"
    ".date{color:#aaa}.size,.parts,.labels{color:#999}ul.threads>li{border-color:#444}}\r\n";

// The whole subject: the file name's text may be cut short.
std::string_view FullSubject(const IndexEntry& entry) {
  std::string_view line = entry.subjectLine;
  if (!line.starts_with("Subject: ")) return entry.subject;
  line.remove_prefix(9);
  const std::size_t first = line.find_first_not_of(' ');
  const std::size_t last = line.find_last_not_of(' ');
  return first == std::string_view::npos ? entry.subject : line.substr(first, last - first + 1);
}

// One list item's line: date, sender, the whole subject as the link, the
// size, the saved parts and the labels.
void AppendItem(std::string& page, const IndexEntry& entry, std::int64_t size) {
  std::string date = IsoDateText(entry.date, ' ');
  page += "<li><span class=\"date\">";
  page += date.empty() ? "(no date)" : date;
  page += "</span><span class=\"sender\">";
  AppendEscapedForPage(page, entry.sender);
  page += "</span><span class=\"subject\"><a href=\"";
  AppendPercentEncoded(page, entry.fileName);
  page += "\">";
  AppendEscapedForPage(page, FullSubject(entry));
  page += "</a></span>";
  if (size >= 0) {
    page += "<span class=\"size\">";
    page += Plain(size);
    page += " bytes</span>";
  }
  if (entry.savedParts > 0) {
    page += "<span class=\"parts\">\xF0\x9F\x93\x8E ";  // U+1F4CE paperclip
    page += Plain(static_cast<std::int64_t>(entry.savedParts));
    page += "</span>";
  }
  if (!entry.labels.empty()) {
    page += "<span class=\"labels\">";
    AppendEscapedForPage(page, entry.labels);
    page += "</span>";
  }
}

// The threads as nested lists: an item stays open while replies follow at
// a greater depth, which open a list of their own inside it.
void AppendThreads(std::string& page, const std::vector<IndexEntry>& entries,
                   const std::vector<std::int64_t>& sizes,
                   const std::vector<ThreadedEntry>& byThread) {
  page += "<ul class=\"threads\">";
  page += kLineEnd;
  std::size_t depth = 0;
  bool itemOpen = false;
  for (const ThreadedEntry& t : byThread) {
    if (itemOpen && t.depth > depth) {
      page += kLineEnd;
      page += "<ul>";
      page += kLineEnd;
    } else if (itemOpen) {
      page += "</li>";
      page += kLineEnd;
      for (; depth > t.depth; --depth) {
        page += "</ul></li>";
        page += kLineEnd;
      }
    }
    depth = t.depth;
    std::int64_t size = t.entry < sizes.size() ? sizes[t.entry] : -1;
    AppendItem(page, entries[t.entry], size);
    itemOpen = true;
  }
  if (itemOpen) {
    page += "</li>";
    page += kLineEnd;
    for (; depth > 0; --depth) {
      page += "</ul></li>";
      page += kLineEnd;
    }
  }
  page += "</ul>";
  page += kLineEnd;
}

std::string CountText(std::size_t count) {
  return Plain(static_cast<std::int64_t>(count)) + (count == 1 ? " message" : " messages");
}

// NAME.index.htm, then NAME.index1.htm, NAME.index2.htm, ... (and so for
// NAME.dates.htm) as message file
// names are numbered, with the same status line for each name found taken.
std::string FreePageName(RunContext& ctx, const std::string& mailboxName, std::string_view kind) {
  const std::string& dir = ctx.run.destinationDir;
  std::string stem = mailboxName + std::string(kind);
  std::string name = stem + std::string(kExtension);
  for (std::uint64_t n = 1; ctx.platform.entryExists(dir, name); ++n) {
    ctx.observer.appendStatus(AlreadyExistsLine(dir + name));
    name = stem + std::to_string(n) + std::string(kExtension);
  }
  return name;
}

// The sizes as written; only files that reply links were appended to are
// looked at again (threading keeps one entry per written file, in the same
// order as the index entries).
std::vector<std::int64_t> FileSizes(RunContext& ctx) {
  const std::vector<IndexEntry>& entries = ctx.box.indexEntries;
  const std::vector<WrittenFile>& written = ctx.box.writtenFiles;
  std::vector<std::int64_t> sizes;
  sizes.reserve(entries.size());
  for (const IndexEntry& entry : entries) sizes.push_back(entry.size);
  // Pages with navigation lines have their sizes noted with the lines.
  if (NavigatesMessages(ctx)) return sizes;
  if (!WillThreadReplies(ctx) || written.size() != entries.size()) return sizes;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i].replyCount == 0) continue;
    int error = 0;
    sizes[i] = ctx.platform.fileLength(written[i].path, error);
  }
  return sizes;
}

void FinishPageFile(RunContext& ctx, const std::string& path) {
  if (ctx.options.isOn(Option::setFileDates)) {
    const LocalDateTime& t = ctx.run.started;
    StampFileWithDate(ctx.platform, ctx.observer, path, t.year, t.month, 0, t.day, t.hour, t.minute,
                      t.second);
  }
  if (ctx.options.isOn(Option::readOnlyFiles)) ctx.platform.setReadOnly(path, true);
}

}  // namespace

void RecordForIndex(RunContext& ctx, const std::string& fileName) {
  const MessageRecord& message = ctx.message;
  const std::vector<WrittenFile>& written = ctx.box.writtenFiles;
  const std::int64_t size = written.empty() ? -1 : written.back().size;
  const ThreadFieldTexts& fields = message.threadFields;
  const int zone = message.dateFromSeparator ? 0 : ZoneMinutesOf(fields.date).value_or(0);
  // The page's room is found in what was written, while it is at hand.
  // It lies in the head, before any text kept in a scratch file.
  const FileBytes& content = ctx.output.content;
  const std::int64_t roomAt =
      NavigatesMessages(ctx) && size == static_cast<std::int64_t>(content.size())
          ? NavigationRoomAt(content.head)
          : -1;
  // Reply links that follow identifiers have the same keys worked out.
  ThreadKeys ownKeys;
  const bool keysWorkedOut = RepliesFollowIdentifiers(ctx) && !written.empty();
  if (!keysWorkedOut) ownKeys = ThreadKeysOf(fields);
  const ThreadKeys& keys = keysWorkedOut ? written.back().threadKeys : ownKeys;
  IndexRecord record{{}, message.messageDate, size, zone, message.parts.size(), roomAt};
  const std::string_view texts[] = {fileName,
                                    message.subjectText,
                                    message.senderName,
                                    message.subjectLine,
                                    TrimBlanks(fields.gmailLabels),
                                    keys.packed()};
  static_assert(std::size(texts) + 1 == std::tuple_size_v<decltype(record.bounds)>);
  std::string& shared = ctx.box.indexTexts;
  record.bounds[0] = shared.size();
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    shared += texts[i];
    record.bounds[i + 1] = shared.size();
  }
  ctx.box.indexRecords.push_back(record);
}

// The records go only once every entry is made: a page whose entry memory
// ran out for still has its record (see FinishPagesWithoutNavigation).
void MakeIndexEntries(RunContext& ctx) {
  const std::vector<IndexRecord>& records = ctx.box.indexRecords;
  const std::string& shared = ctx.box.indexTexts;
  std::vector<IndexEntry>& entries = ctx.box.indexEntries;
  entries.reserve(entries.size() + records.size());
  for (const IndexRecord& r : records) {
    auto text = [&](std::size_t i) { return r.text(shared, i); };
    entries.push_back({std::string(text(0)), std::string(text(1)), std::string(text(2)),
                       std::string(text(3)), r.date, r.size, ThreadKeys::fromPacked(text(5)),
                       r.zoneMinutes, r.savedParts, std::string(text(4)), r.navigationRoomAt});
  }
  // Given back, not just emptied (assigning "{}" keeps the capacity).
  std::vector<IndexRecord>().swap(ctx.box.indexRecords);
  std::string().swap(ctx.box.indexTexts);
}

std::string RenderIndexPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt) {
  return RenderIndexPage(mailboxName, entries, sizes, writtenAt, IndexPageNames::of(mailboxName));
}

IndexPageNames IndexPageNames::of(const std::string& mailboxName) {
  return {mailboxName + std::string(kStem) + std::string(kExtension),
          mailboxName + std::string(kDatesStem) + std::string(kExtension)};
}

namespace {

// The page up to its heading, and the line that leads to the other page.
void AppendPageHead(std::string& page, const std::string& name, std::string_view what,
                    std::string_view otherName, std::string_view otherText) {
  auto line = [&page](std::string_view text) {
    page += text;
    page += kLineEnd;
  };
  AppendOwnPageHead(page, name + ": " + std::string(what), kPageStyle);
  line("<h1>" + name + "</h1>");
  page += "<p class=\"nav\"><a href=\"";
  AppendPercentEncoded(page, std::string(otherName));
  page += "\">";
  page += otherText;
  line("</a></p>");
}

// Room for a page of this many items, more than they usually take (some
// 300 bytes each, names encoded): what stays unused is never touched, so it
// costs nothing, where growing a page of megabytes copies it.
std::size_t PageCapacity(std::size_t items) { return 2048 + items * 512; }

void AppendPageEnd(std::string& page) {
  page += "</body>";
  page += kLineEnd;
  page += "</html>";
  page += kLineEnd;
}

// "1996-03" of a dated entry, "No date" for the others.
std::string MonthOf(const IndexEntry& entry) {
  if (UtcKey(entry) == kNoDate) return "No date";
  return IsoDateText(entry.date, ' ').substr(0, 7);
}

}  // namespace

std::string RenderIndexPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt,
                            const IndexPageNames& names) {
  return RenderIndexPage(mailboxName, entries, sizes, writtenAt, names, ThreadOrder(entries));
}

std::string RenderIndexPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt,
                            const IndexPageNames& names,
                            const std::vector<ThreadedEntry>& byThread) {
  const std::string name = EscapedForPage(mailboxName);
  std::string page;
  page.reserve(PageCapacity(entries.size()));
  AppendPageHead(page, name, "index", names.dates, "Messages by date");
  page += "<p>" + CountText(entries.size()) + ", written " + writtenAt +
          ". Replies stand under the message they answer.</p>";
  page += kLineEnd;
  AppendThreads(page, entries, sizes, byThread);
  AppendPageEnd(page);
  return page;
}

std::string RenderDatesPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt,
                            const IndexPageNames& names) {
  return RenderDatesPage(mailboxName, entries, sizes, writtenAt, names, DateOrder(entries));
}

std::string RenderDatesPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt,
                            const IndexPageNames& names, const std::vector<std::size_t>& byDate) {
  const std::string name = EscapedForPage(mailboxName);
  std::string page;
  page.reserve(PageCapacity(entries.size()));
  AppendPageHead(page, name, "by date", names.threads, "Messages by thread");
  page += "<p>" + CountText(entries.size()) + ", written " + writtenAt +
          ", oldest first; times as each message gives them.</p>";
  page += kLineEnd;
  std::string month;
  for (std::size_t i : byDate) {
    std::string itsMonth = MonthOf(entries[i]);
    if (itsMonth != month) {
      if (!month.empty()) {
        page += "</ul>";
        page += kLineEnd;
      }
      month = std::move(itsMonth);
      page += "<h2>" + month + "</h2>";
      page += kLineEnd;
      page += "<ul class=\"dates\">";
      page += kLineEnd;
    }
    AppendItem(page, entries[i], i < sizes.size() ? sizes[i] : -1);
    page += "</li>";
    page += kLineEnd;
  }
  if (!month.empty()) {
    page += "</ul>";
    page += kLineEnd;
  }
  AppendPageEnd(page);
  return page;
}

namespace {

void WritePage(RunContext& ctx, const std::string& pageName, const std::string& content) {
  const std::string path = ctx.run.destinationDir + pageName;
  std::string saving = SavingText(ctx.run.destinationDir, pageName);
  ctx.observer.setProgressStatus(saving);
  if (ctx.traceAll()) ctx.observer.appendStatus(saving);
  bool created = false;
  if (int error = StoreFile(ctx.platform, path, content, created); error != 0) {
    if (created) ctx.platform.removeFile(path);
    ctx.observer.appendStatus(IndexPageFailureLine(path, error));
    return;
  }
  FinishPageFile(ctx, path);
}

}  // namespace

void WriteIndexPage(RunContext& ctx, const std::string& mailboxName) {
  IndexPageNames names;
  names.threads = FreePageName(ctx, mailboxName, kStem);
  names.dates = FreePageName(ctx, mailboxName, kDatesStem);
  FileFinisher* secondThread = SecondThreadOf(ctx);
  const IndexOrders orders = OrdersOf(ctx.box.indexEntries, secondThread, ctx.box.threadParents);
  if (NavigatesMessages(ctx)) AddNavigation(ctx, names, orders);
  NoteArchiveRow(ctx, mailboxName, names, orders.byDate);
  const std::vector<std::int64_t> sizes = FileSizes(ctx);
  const std::string writtenAt = FormatLocalDateTime(ctx.run.started);
  const std::vector<IndexEntry>& entries = ctx.box.indexEntries;
  // The two pages are made side by side where the run has a second thread
  // (rendering only reads the entries); status lines come from here alone.
  std::string byThread, byDate;
  RunSideBySide(
      secondThread,
      [&] {
        byThread = RenderIndexPage(mailboxName, entries, sizes, writtenAt, names, orders.byThread);
      },
      [&] {
        byDate = RenderDatesPage(mailboxName, entries, sizes, writtenAt, names, orders.byDate);
      });
  WritePage(ctx, names.threads, byThread);
  WritePage(ctx, names.dates, byDate);
}

}  // namespace parlune
