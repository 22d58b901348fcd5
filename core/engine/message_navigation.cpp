// The neighbours come from the same orders the index pages show: by date
// (DateOrder) and by thread (ThreadOrder, whose depths give each message's
// parent and replies). The line goes after the page's head, where the
// format's prologue ends, and again at the very end, after any reply links.
// Only the program's own texts and percent-encoded file names enter it.
#include "core/engine/message_navigation.h"

#include <optional>
#include <string_view>

#include "core/engine/file_rewrite.h"
#include "core/engine/file_uri.h"
#include "core/engine/index_threads.h"

namespace parlune {
namespace {

constexpr std::string_view kHeadEnd = "</HEAD>\r\n";

void AppendLink(std::string& line, std::string_view fileName, std::string_view rel,
                std::string_view text) {
  line += "<a href=\"";
  AppendPercentEncoded(line, fileName);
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

void AppendEntryLink(std::string& line, const std::vector<IndexEntry>& entries, std::size_t at,
                     std::string_view rel, std::string_view text) {
  if (at == PageNeighbours::kNone) return;
  AppendLink(line, entries[at].fileName, rel, text);
}

// The line after the head, and at the end.
void InsertNavigation(std::string& content, const std::string& line) {
  const std::size_t head = content.find(kHeadEnd);
  if (head != std::string::npos) content.insert(head + kHeadEnd.size(), line);
  content += line;
}

}  // namespace

bool NavigatesMessages(const RunContext& ctx) {
  return ctx.options.isOn(Option::indexPages) && ctx.format().isMarkup();
}

std::vector<PageNeighbours> NeighboursOf(const std::vector<IndexEntry>& entries) {
  std::vector<PageNeighbours> all(entries.size());
  const std::vector<std::size_t> byDate = DateOrder(entries);
  for (std::size_t k = 0; k < byDate.size(); ++k) {
    if (k > 0) all[byDate[k]].earlier = byDate[k - 1];
    if (k + 1 < byDate.size()) all[byDate[k]].later = byDate[k + 1];
  }
  // In thread order a reply follows its thread's earlier messages, and its
  // parent is the last message one level up.
  const std::vector<ThreadedEntry> byThread = ThreadOrder(entries);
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
  std::string line = "<DIV class=\"nav\">";
  AppendLink(line, names.threads, "index", "Index");
  AppendLink(line, names.dates, "", "By date");
  AppendEntryLink(line, entries, n.earlier, "prev", "&larr; Earlier");
  AppendEntryLink(line, entries, n.later, "next", "Later &rarr;");
  AppendEntryLink(line, entries, n.previousInThread, "", "&uarr; Previous in thread");
  AppendEntryLink(line, entries, n.nextInThread, "", "&darr; Next in thread");
  AppendEntryLink(line, entries, n.answers, "", "In reply to");
  if (!n.replies.empty()) {
    line += "<span>Replies:";
    for (std::size_t r = 0; r < n.replies.size(); ++r) {
      line += ' ';
      AppendLink(line, entries[n.replies[r]].fileName, "", std::to_string(r + 1));
    }
    line += "</span>";
  }
  line += "</DIV>\r\n";
  return line;
}

void AddNavigation(RunContext& ctx, const IndexPageNames& names) {
  std::vector<IndexEntry>& entries = ctx.box.indexEntries;
  const std::vector<PageNeighbours> neighbours = NeighboursOf(entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string line = NavigationLine(entries, neighbours[i], names);
    std::int64_t size = -1;
    const int error = RewriteFile(
        ctx.platform, ctx.run.destinationDir + entries[i].fileName,
        [&line](std::string& content) { InsertNavigation(content, line); }, std::nullopt, &size);
    if (error == 0) entries[i].size = size;
  }
}

}  // namespace parlune
