// The neighbours come from the same orders the index pages show: by date
// (DateOrder) and by thread (ThreadOrder, whose depths give each message's
// parent and replies). The line goes after the page's head, where the
// format's prologue ends, and again at the very end, after any reply links.
// Only the program's own texts and percent-encoded file names enter it.
//
// The room is "<!--", blanks and "-->": inert where it stands, and shown as
// nothing by whatever reads the page's text. Filled, it keeps that comment,
// shorter, before the line. The room is filled by one write (of its end,
// where it changes), and the end's links and line go on the end in one
// write: a run ended at any moment leaves the room empty or filled and the
// end as it was or with its line, and the page whole either way.
#include "core/engine/message_navigation.h"

#include <atomic>
#include <optional>
#include <string_view>
#include <utility>

#include "core/engine/file_finisher.h"
#include "core/engine/file_rewrite.h"
#include "core/engine/file_uri.h"
#include "core/engine/index_threads.h"
#include "core/engine/scan_ahead.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

constexpr std::string_view kHeadEnd = "</HEAD>\r\n";

// A link to `href`, which is already percent-encoded.
void AppendLink(std::string& line, std::string_view href, std::string_view rel,
                std::string_view text) {
  line += "<a href=\"";
  line += href;
  line += "\"";
  if (!rel.empty()) {
    line += " rel=\"";
    line += rel;
    line += "\"";
  }
  line += ">";
  line += text;
  line += "</a>";
}

// The line, with `hrefOf(at)` the link target of the entry at `at` and
// `threads` and `dates` those of the index pages.
template <typename HrefOf>
std::string LineOf(const PageNeighbours& n, std::string_view threads, std::string_view dates,
                   const HrefOf& hrefOf) {
  std::string line = "<DIV class=\"nav\">";
  auto entryLink = [&](std::size_t at, std::string_view rel, std::string_view text) {
    if (at != PageNeighbours::kNone) AppendLink(line, hrefOf(at), rel, text);
  };
  AppendLink(line, threads, "index", "Index");
  AppendLink(line, dates, "", "By date");
  entryLink(n.earlier, "prev", "&larr; Earlier");
  entryLink(n.later, "next", "Later &rarr;");
  entryLink(n.previousInThread, "", "&uarr; Previous in thread");
  entryLink(n.nextInThread, "", "&darr; Next in thread");
  entryLink(n.answers, "", "In reply to");
  if (!n.replies.empty()) {
    line += "<span>Replies:";
    for (std::size_t r = 0; r < n.replies.size(); ++r) {
      line += ' ';
      AppendLink(line, hrefOf(n.replies[r]), "", std::to_string(r + 1));
    }
    line += "</span>";
  }
  line += "</DIV>\r\n";
  return line;
}

constexpr std::string_view kRoomOpen = "<!--";
constexpr std::string_view kRoomClose = "-->";
constexpr std::size_t kRoomFrame = kRoomOpen.size() + kRoomClose.size();

std::string EmptyRoom(std::size_t size) {
  std::string room(kRoomOpen);
  room.append(size - kRoomFrame, ' ');
  room += kRoomClose;
  return room;
}

// The room as every page is written with it, compared whole (a look at
// each blank cost more than the rest of the page's record).
bool IsEmptyRoom(std::string_view bytes) {
  static const std::string kEmpty = EmptyRoom(kTopNavigationRoom);
  return bytes == kEmpty;
}

// The rewrite's edit: the top line takes the place of the room, whole, or
// where there is none goes after the head; the end's text goes at the end.
void PlaceNavigation(std::string& content, const std::string& top, const std::string& end) {
  const std::int64_t room = NavigationRoomAt(content);
  if (room >= 0) {
    content.replace(static_cast<std::size_t>(room), kTopNavigationRoom, top);
  } else if (const std::size_t head = content.find(kHeadEnd); head != std::string::npos) {
    content.insert(head + kHeadEnd.size(), top);
  }
  content += end;
}

enum class Filled { Done, NotInPlace, Failed };

// What the message loop left to this pass (see MessageFileJobFor): the
// page's times, and its attribute.
struct PageEnd {
  std::optional<FileTime> time;  // none: the times it had stay
  bool readOnly = false;
};

PageEnd PageEndOf(const OptionSet& options, const DateParts& date) {
  return {MessageFileTimeOf(options, date), options.isOn(Option::readOnlyFiles)};
}

// A page no line could go into still gets its times and attribute.
void DateAndProtectPage(Platform& platform, const std::string& path, const PageEnd& pageEnd) {
  if (pageEnd.time) platform.setFileTimes(path, pageEnd.time, pageEnd.time);
  if (pageEnd.readOnly) platform.setReadOnly(path, true);
}

// The end's text written at the end of the page, then the room filled, each
// in one write. Only the page as it was written is changed (its length
// tells); a page whose top line does not fit its room, or that cannot be
// opened for this, is left to the rewrite. The page is dated and protected
// once, whatever was written. `entry`'s size follows what was written.
Filled FillInPlace(Platform& platform, const std::string& path, IndexEntry& entry,
                   const std::string& top, const std::string& end, const PageEnd& pageEnd) {
  if (entry.navigationRoomAt < 0 || entry.size < 0) return Filled::NotInPlace;
  const std::optional<std::string> room = FilledRoom(top, kTopNavigationRoom);
  if (!room) return Filled::NotInPlace;
  OpenedFileState state;
  int error = 0;
  auto file = platform.openForUpdating(path, state, error);
  if (!file) return Filled::NotInPlace;
  if (state.length != entry.size) return Filled::NotInPlace;
  error = file->writeAt(entry.size, end);
  if (error == 0) {
    entry.size += static_cast<std::int64_t>(end.size());
    // The filled room begins with the blanks the empty one has there:
    // only its end, from the comment's close, is written.
    const std::size_t changed = kRoomClose.size() + top.size();
    error = file->writeAt(
        entry.navigationRoomAt + static_cast<std::int64_t>(kTopNavigationRoom - changed),
        std::string_view(*room).substr(kTopNavigationRoom - changed));
  }
  const int timesError = file->setTimes(pageEnd.time.value_or(state.times.lastAccess),
                                        pageEnd.time.value_or(state.times.lastWritten));
  const int protectError = pageEnd.readOnly ? file->setReadOnly(true) : 0;
  const int closeError = file->close();
  const bool done = error == 0 && timesError == 0 && protectError == 0 && closeError == 0;
  return done ? Filled::Done : Filled::Failed;
}

}  // namespace

bool NavigatesMessages(const OptionSet& options, const OutputFormat& format) {
  return options.isOn(Option::indexPages) && format.isMarkup();
}

bool NavigatesMessages(const RunContext& ctx) {
  return NavigatesMessages(ctx.options, ctx.format());
}

void ReserveNavigationRoom(std::string& page) {
  const std::size_t head = page.find(kHeadEnd);
  if (head == std::string::npos) return;
  page.insert(head + kHeadEnd.size(), EmptyRoom(kTopNavigationRoom));
}

std::int64_t NavigationRoomAt(std::string_view page) {
  const std::size_t head = page.find(kHeadEnd);
  if (head == std::string_view::npos) return -1;
  const std::size_t at = head + kHeadEnd.size();
  if (page.size() < at + kTopNavigationRoom) return -1;
  if (!IsEmptyRoom(page.substr(at, kTopNavigationRoom))) return -1;
  return static_cast<std::int64_t>(at);
}

std::optional<std::string> FilledRoom(std::string_view text, std::size_t size) {
  if (size < kRoomFrame || text.size() > size - kRoomFrame) return std::nullopt;
  std::string room = EmptyRoom(size - text.size());
  room += text;
  return room;
}

std::vector<PageNeighbours> NeighboursOf(const std::vector<IndexEntry>& entries) {
  return NeighboursOf(entries.size(), OrdersOf(entries));
}

std::vector<PageNeighbours> NeighboursOf(std::size_t count, const IndexOrders& orders) {
  std::vector<PageNeighbours> all(count);
  const std::vector<std::size_t>& byDate = orders.byDate;
  for (std::size_t k = 0; k < byDate.size(); ++k) {
    if (k > 0) all[byDate[k]].earlier = byDate[k - 1];
    if (k + 1 < byDate.size()) all[byDate[k]].later = byDate[k + 1];
  }
  // In thread order a reply follows its thread's earlier messages, and its
  // parent is the last message one level up.
  const std::vector<ThreadedEntry>& byThread = orders.byThread;
  std::vector<std::size_t> lastAtDepth;
  for (std::size_t k = 0; k < byThread.size(); ++k) {
    const ThreadedEntry& t = byThread[k];
    PageNeighbours& n = all[t.entry];
    if (t.depth > 0) {
      n.previousInThread = byThread[k - 1].entry;
      all[n.previousInThread].nextInThread = t.entry;
      n.answers = lastAtDepth[t.depth - 1];
      all[n.answers].replies.push_back(t.entry);
    }
    lastAtDepth.resize(t.depth + 1);
    lastAtDepth[t.depth] = t.entry;
  }
  return all;
}

std::string NavigationLine(const std::vector<IndexEntry>& entries, const PageNeighbours& n,
                           const IndexPageNames& names) {
  return LineOf(n, PercentEncoded(names.threads), PercentEncoded(names.dates),
                [&entries](std::size_t at) { return PercentEncoded(entries[at].fileName); });
}

namespace {

// What every page's lines are made from; read by both threads. Each name
// is percent-encoded once: a page is linked from some eight others.
struct Navigation {
  const RunContext& ctx;
  const std::vector<std::vector<std::size_t>>& replies;
  const std::vector<PageNeighbours>& neighbours;
  const std::vector<std::string>& hrefs;  // of the entries, in their order
  std::string threadsHref, datesHref;

  std::string lineOf(std::size_t i) const {
    return LineOf(neighbours[i], threadsHref, datesHref,
                  [this](std::size_t at) -> std::string_view { return hrefs[at]; });
  }
};

// The reply links of the page at `i`, numbered from 1, as threading would
// have appended them.
void AppendReplyLinks(std::string& end, const Navigation& n, std::size_t i) {
  if (i >= n.replies.size()) return;
  const std::vector<WrittenFile>& written = n.ctx.box.writtenFiles;
  int number = 0;
  for (std::size_t reply : n.replies[i])
    n.ctx.format().appendReplyLink(end, ++number, written[reply].path);
}

// One page gets its lines and its reply links (which go in before the line
// at the end, in the same write), in place or else by the rewrite, and its
// times and attribute.
void NavigatePage(const Navigation& n, IndexEntry& entry, std::size_t i) {
  Platform& platform = n.ctx.platform;
  const std::string line = n.lineOf(i);
  std::string end;
  AppendReplyLinks(end, n, i);
  end += line;
  const std::string path = n.ctx.run.destinationDir + entry.fileName;
  const PageEnd pageEnd = PageEndOf(n.ctx.options, entry.date);
  if (FillInPlace(platform, path, entry, line, end, pageEnd) != Filled::NotInPlace) return;
  std::int64_t size = -1;
  const int error = RewriteFile(
      platform, path, [&line, &end](std::string& content) { PlaceNavigation(content, line, end); },
      {.readOnly = pageEnd.readOnly, .time = pageEnd.time}, &size);
  if (error == 0)
    entry.size = size;
  else
    DateAndProtectPage(platform, path, pageEnd);
}

}  // namespace

// A run with a second thread shares the pages out: the time goes in opening
// and writing files, which two cores do side by side. The run's thread
// takes them from the first on, the second thread from the last back, one
// at a time, until they meet, so that neither waits long for the other (a
// page rewritten whole takes some thirty times as long as one filled in
// place). Each page is one entry's alone, and each thread only reads the
// others' names.
void AddNavigation(RunContext& ctx, const IndexPageNames& names, const IndexOrders& orders) {
  std::vector<IndexEntry>& entries = ctx.box.indexEntries;
  const std::vector<std::vector<std::size_t>> replies = std::exchange(ctx.box.replies, {});
  const std::vector<PageNeighbours> neighbours = NeighboursOf(entries.size(), orders);
  std::vector<std::string> hrefs;
  hrefs.reserve(entries.size());
  for (const IndexEntry& entry : entries) hrefs.push_back(PercentEncoded(entry.fileName));
  const Navigation navigation{
      ctx, replies, neighbours, hrefs, PercentEncoded(names.threads), PercentEncoded(names.dates)};
  const std::size_t count = entries.size();
  std::atomic<std::size_t> taken{0};
  auto navigate = [&](bool fromTheEnd) {
    for (std::size_t own = 0; taken.fetch_add(1) < count; ++own) {
      const std::size_t page = fromTheEnd ? count - 1 - own : own;
      NavigatePage(navigation, entries[page], page);
    }
  };
  RunSideBySide(
      SecondThreadOf(ctx), [&] { navigate(false); }, [&] { navigate(true); });
}

void FinishPagesWithoutNavigation(RunContext& ctx) {
  if (!NavigatesMessages(ctx)) return;
  const MailboxValues& box = ctx.box;
  auto finish = [&ctx](std::string_view fileName, const DateParts& date) {
    DateAndProtectPage(ctx.platform, ctx.run.destinationDir + std::string(fileName),
                       PageEndOf(ctx.options, date));
  };
  for (const IndexRecord& r : box.indexRecords) finish(r.text(box.indexTexts, 0), r.date);
  for (const IndexEntry& e : box.indexEntries) finish(e.fileName, e.date);
}

}  // namespace parlune
