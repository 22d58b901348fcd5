// The index pages of a mailbox: NAME.index.htm in the destination, a table
// of contents of the message files written from the mailbox, grouped into
// threads, and NAME.dates.htm, the same by date. Written after the
// mailbox's summary lines and threading when the option makeindex is on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/index_threads.h"
#include "core/engine/run_context.h"

namespace parlune {

// Notes ctx.message, just written as `fileName`, for its mailbox's index page
// (in ctx.box.indexRecords).
void RecordForIndex(RunContext& ctx, const std::string& fileName);

// Once the mailbox is read: the index entries from the records noted
// (ctx.box.indexRecords, emptied, to ctx.box.indexEntries).
void MakeIndexEntries(RunContext& ctx);

// The page for `entries` (in writing order). `sizes[i]` is the size in bytes
// of entry i's file, negative when unknown; `writtenAt` is the run's date.
// Every text from mail or the file system is shown as UTF-8 and escaped;
// links are relative to the destination and percent-encoded.
// The file names of a mailbox's two pages, each linking the other.
struct IndexPageNames {
  std::string threads;  // NAME.index.htm
  std::string dates;    // NAME.dates.htm
  static IndexPageNames of(const std::string& mailboxName);
};

std::string RenderIndexPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt,
                            const IndexPageNames& names);
std::string RenderIndexPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt);
// The same with the entries' thread order already worked out.
std::string RenderIndexPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt,
                            const IndexPageNames& names,
                            const std::vector<ThreadedEntry>& byThread);

// The same messages by date, oldest first (by the moment each names, its
// zone included), under a heading for each month; undated ones last.
std::string RenderDatesPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt,
                            const IndexPageNames& names);
// The same with the entries' date order already worked out.
std::string RenderDatesPage(const std::string& mailboxName, const std::vector<IndexEntry>& entries,
                            const std::vector<std::int64_t>& sizes, const std::string& writtenAt,
                            const IndexPageNames& names, const std::vector<std::size_t>& byDate);

// EscapedForPage (html_escape.h) escapes every text the pages show.

// Writes the pages of the mailbox `mailboxName` from ctx.box.indexEntries,
// under a free name, dated and made read-only like the message files. A
// failure is not asked about: the page is left out (an incomplete one is
// removed) and a status line says so.
void WriteIndexPage(RunContext& ctx, const std::string& mailboxName);

}  // namespace parlune
