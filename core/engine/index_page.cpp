// The index page: one self-contained HTML file per mailbox (no scripts, no
// outside resources), a list of threads nested as the replies go. Nothing
// taken from mail becomes markup: every such text is escaped, and file names
// appear only percent-encoded in links.
#include "core/engine/index_page.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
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

// Where a page's text goes while it is made: given the text so far after
// each message's item, it may take it (written out) and leave it empty.
using PageSpill = std::function<void(std::string& text)>;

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
void AppendThreads(std::string& page, const PageSpill& spill,
                   const std::vector<IndexEntry>& entries, const std::vector<std::int64_t>& sizes,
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
    if (spill) spill(page);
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

// The page by thread, made into `page`, which `spill` may take from as it
// grows (none: it stays whole).
void MakeThreadsPage(std::string& page, const PageSpill& spill, const std::string& mailboxName,
                     const std::vector<IndexEntry>& entries, const std::vector<std::int64_t>& sizes,
                     const std::string& writtenAt, const IndexPageNames& names,
                     const std::vector<ThreadedEntry>& byThread) {
  const std::string name = EscapedForPage(mailboxName);
  AppendPageHead(page, name, "index", names.dates, "Messages by date");
  page += "<p>" + CountText(entries.size()) + ", written " + writtenAt +
          ". Replies stand under the message they answer.</p>";
  page += kLineEnd;
  AppendThreads(page, spill, entries, sizes, byThread);
  AppendPageEnd(page);
}

// The page by date, made as MakeThreadsPage makes its page.
void MakeDatesPage(std::string& page, const PageSpill& spill, const std::string& mailboxName,
                   const std::vector<IndexEntry>& entries, const std::vector<std::int64_t>& sizes,
                   const std::string& writtenAt, const IndexPageNames& names,
                   const std::vector<std::size_t>& byDate) {
  const std::string name = EscapedForPage(mailboxName);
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
    if (spill) spill(page);
  }
  if (!month.empty()) {
    page += "</ul>";
    page += kLineEnd;
  }
  AppendPageEnd(page);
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
  std::string page;
  page.reserve(PageCapacity(entries.size()));
  MakeThreadsPage(page, nullptr, mailboxName, entries, sizes, writtenAt, names, byThread);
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
  std::string page;
  page.reserve(PageCapacity(entries.size()));
  MakeDatesPage(page, nullptr, mailboxName, entries, sizes, writtenAt, names, byDate);
  return page;
}

namespace {

// Text is written out once this much of it is made: a page of many messages
// is never held whole.
constexpr std::size_t kPageChunk = std::size_t{64} * 1024;

// An index page's file, written while the page is made. The two pages are
// made side by side; their writes take turns (`turns`), so that the platform
// is called by one thread at a time. A page that fits one chunk is written
// whole by finish(), on the run's thread.
class PageFile {
 public:
  PageFile(Platform& platform, std::string path, std::mutex& turns)
      : platform_(platform), path_(std::move(path)), turns_(turns) {}

  void create() {
    file_ = platform_.createFile(path_, error_);
    if (!file_ && error_ == 0) error_ = EIO;
  }

  // Called as the page grows: a chunk ready goes out. After a failure the
  // text is dropped, as the page will be.
  void spill(std::string& text) {
    if (text.size() < kPageChunk) return;
    if (error_ == 0) {
      std::lock_guard lock(turns_);
      error_ = file_->write(text);
    }
    text.clear();
  }

  // The rest of the text goes out and the file is closed (which may name
  // it). Returns 0 or the errno of the first failure; a file not written
  // whole is not closed.
  int finish(std::string_view rest) {
    if (error_ == 0) error_ = file_->write(rest);
    if (error_ == 0) error_ = file_->close();
    return error_;
  }

  // The page failed, or memory ran out while it was made: no part of it
  // is left.
  void abandon() {
    const bool named = file_ && file_->named();
    file_.reset();
    if (named) platform_.removeFile(path_);
  }

  const std::string& path() const { return path_; }

 private:
  Platform& platform_;
  std::string path_;
  std::mutex& turns_;
  std::unique_ptr<OutputFile> file_;
  int error_ = 0;
};

// The page's lines, where it always had them: the saving, then a failure
// (the page removed) or its date and attribute.
void EndPage(RunContext& ctx, const std::string& pageName, PageFile& file, std::string_view rest) {
  std::string saving = SavingText(ctx.run.destinationDir, pageName);
  ctx.observer.setProgressStatus(saving);
  if (ctx.traceAll()) ctx.observer.appendStatus(saving);
  if (int error = file.finish(rest); error != 0) {
    file.abandon();
    ctx.observer.appendStatus(IndexPageFailureLine(file.path(), error));
    return;
  }
  FinishPageFile(ctx, file.path());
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
  // (making them only reads the entries); status lines come from here alone.
  std::mutex turns;
  PageFile threadsFile(ctx.platform, ctx.run.destinationDir + names.threads, turns);
  PageFile datesFile(ctx.platform, ctx.run.destinationDir + names.dates, turns);
  threadsFile.create();
  datesFile.create();
  std::string byThread, byDate;
  byThread.reserve(2 * kPageChunk);
  byDate.reserve(2 * kPageChunk);
  try {
    RunSideBySide(
        secondThread,
        [&] {
          MakeThreadsPage(
              byThread, [&](std::string& text) { threadsFile.spill(text); }, mailboxName, entries,
              sizes, writtenAt, names, orders.byThread);
        },
        [&] {
          MakeDatesPage(
              byDate, [&](std::string& text) { datesFile.spill(text); }, mailboxName, entries,
              sizes, writtenAt, names, orders.byDate);
        });
  } catch (...) {
    threadsFile.abandon();
    datesFile.abandon();
    throw;
  }
  EndPage(ctx, names.threads, threadsFile, byThread);
  EndPage(ctx, names.dates, datesFile, byDate);
}

}  // namespace parlune
