// The index page: one self-contained HTML file per mailbox (no scripts, no
// outside resources), a list of threads nested as the replies go. Nothing
// taken from mail becomes markup: every such text is escaped, and file names
// appear only percent-encoded in links.
#include "core/engine/index_page.h"

#include <utility>

#include "core/base/failure_codes.h"
#include "core/base/numbers.h"
#include "core/engine/file_uri.h"
#include "core/engine/index_threads.h"
#include "core/engine/shown_text.h"
#include "core/engine/thread_headers.h"
#include "core/engine/threading.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kStem = ".index";
constexpr std::string_view kExtension = ".htm";

constexpr std::string_view kPageStyle =
    "body{font-family:sans-serif;margin:1em 2em;color:#222}\r\n"
    "ul{list-style:none;margin:0;padding-left:1.6em}\r\n"
    "ul.threads{padding-left:0}\r\n"
    "ul.threads>li{border-top:1px solid #ddd;padding:.3em 0}\r\n"
    "li{margin:.15em 0}\r\n"
    ".date{font-family:monospace;color:#555;margin-right:1em}\r\n"
    ".sender{display:inline-block;min-width:14em;margin-right:1em}\r\n"
    ".size{color:#777;margin-left:1em;font-size:90%}\r\n";

// One byte of text, escaped; `latin1` bytes above 127 become their UTF-8 form.
void AppendEscapedByte(std::string& out, unsigned char byte, bool latin1) {
  switch (byte) {
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '&':
      out += "&amp;";
      return;
    case '"':
      out += "&quot;";
      return;
    case '\'':
      out += "&#39;";
      return;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) {
    out += "\xEF\xBF\xBD";  // U+FFFD: a control character is no text to show
  } else if (latin1 && byte >= 0x80) {
    out += static_cast<char>(0xC0 | (byte >> 6));
    out += static_cast<char>(0x80 | (byte & 0x3F));
  } else {
    out += static_cast<char>(byte);
  }
}

// EscapedForPage, appended to `out` without a copy of the text.
void AppendEscapedForPage(std::string& out, std::string_view text) {
  const bool latin1 = !IsValidUtf8(text);
  for (char c : text) AppendEscapedByte(out, static_cast<unsigned char>(c), latin1);
}

// One list item's line: date, sender, the subject as the link, the size.
void AppendItem(std::string& page, const IndexEntry& entry, std::int64_t size) {
  std::string date = IsoDateText(entry.date, ' ');
  page += "<li><span class=\"date\">";
  page += date.empty() ? "(no date)" : date;
  page += "</span><span class=\"sender\">";
  AppendEscapedForPage(page, entry.sender);
  page += "</span><a href=\"";
  AppendPercentEncoded(page, entry.fileName);
  page += "\">";
  AppendEscapedForPage(page, entry.subject);
  page += "</a>";
  if (size >= 0) {
    page += "<span class=\"size\">";
    page += Plain(size);
    page += " bytes</span>";
  }
}

// The threads as nested lists: an item stays open while replies follow at
// a greater depth, which open a list of their own inside it.
void AppendThreads(std::string& page, const std::vector<IndexEntry>& entries,
                   const std::vector<std::int64_t>& sizes) {
  page += "<ul class=\"threads\">";
  page += kLineEnd;
  std::size_t depth = 0;
  bool itemOpen = false;
  for (const ThreadedEntry& t : ThreadOrder(entries)) {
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

// NAME.index.htm, then NAME.index1.htm, NAME.index2.htm, ... as message file
// names are numbered, with the same status line for each name found taken.
std::string FreePageName(RunContext& ctx, const std::string& mailboxName) {
  const std::string& dir = ctx.run.destinationDir;
  std::string stem = mailboxName + std::string(kStem);
  std::string name = stem + std::string(kExtension);
  for (std::uint64_t n = 1; ctx.platform.entryExists(dir, name); ++n) {
    ctx.observer.appendStatus("File '" + dir + name +
                              "' already exists, creating a unique name ...");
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
  if (!WillThreadReplies(ctx) || written.size() != entries.size()) return sizes;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i].replyCount == 0) continue;
    int error = 0;
    sizes[i] = ctx.platform.fileLength(written[i].path, error);
  }
  return sizes;
}

void FinishPageFile(RunContext& ctx, const std::string& path) {
  if (ctx.options.isOn(Option::chanfiledate)) {
    const LocalDateTime& t = ctx.run.started;
    StampFileWithDate(ctx.platform, ctx.observer, path, t.year, t.month, 0, t.day, t.hour, t.minute,
                      t.second);
  }
  if (ctx.options.isOn(Option::readonly)) ctx.platform.setReadOnly(path, true);
}

}  // namespace

void RecordForIndex(RunContext& ctx, const std::string& fileName) {
  const MessageRecord& message = ctx.message;
  const std::int64_t size = ctx.box.writtenFiles.empty() ? -1 : ctx.box.writtenFiles.back().size;
  ctx.box.indexEntries.push_back({fileName, message.subjectText, message.senderName,
                                  message.subjectLine, message.messageDate, size,
                                  ThreadKeysOf(message.threadFields)});
}

std::string EscapedForPage(const std::string& text) {
  std::string out;
  AppendEscapedForPage(out, text);
  return out;
}

std::string RenderIndexPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt) {
  const std::string name = EscapedForPage(mailboxName);
  std::string page;
  page.reserve(1024 + entries.size() * 256);
  auto line = [&page](std::string_view text) {
    page += text;
    page += kLineEnd;
  };
  line("<!DOCTYPE html>");
  line("<html lang=\"en\">");
  line("<head>");
  line("<meta charset=\"utf-8\">");
  line("<title>" + name + ": index</title>");
  line("<style>");
  page += kPageStyle;
  line("</style>");
  line("</head>");
  line("<body>");
  line("<h1>" + name + "</h1>");
  line("<p>" + CountText(entries.size()) + ", written " + writtenAt +
       ". Replies stand under the message they answer.</p>");
  AppendThreads(page, entries, sizes);
  line("</body>");
  line("</html>");
  return page;
}

void WriteIndexPage(RunContext& ctx, const std::string& mailboxName) {
  std::string path = ctx.run.destinationDir + FreePageName(ctx, mailboxName);
  std::string content = RenderIndexPage(mailboxName, ctx.box.indexEntries, FileSizes(ctx),
                                        FormatLocalDateTime(ctx.run.started));
  std::string saving = "Saving '" + path + "'";
  ctx.observer.setProgressStatus(saving);
  if (ctx.traceAll()) ctx.observer.appendStatus(saving);
  bool created = false;
  if (int error = StoreFile(ctx.platform, path, content, created); error != 0) {
    if (created) ctx.platform.removeFile(path);
    ctx.observer.appendStatus("Could not write index page '" + path + "' (error " +
                              Plain(FailureCode(error)) + ")");
    return;
  }
  FinishPageFile(ctx, path);
}

}  // namespace parlune
