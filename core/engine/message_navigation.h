// Navigation lines on the message pages of a mailbox written beside its
// index pages: at the top and at the bottom of each page, relative links to
// both index pages, the messages before and after it by date and in its
// thread, the message it answers and its replies. Pages are written while
// the mailbox is read, before their later neighbours are known: each page is
// written with room for its top line (an empty comment after its head), and
// once the mailbox is done the line goes into that room and, with the page's
// reply links, at its end, each by one write where it stands, the page's
// times kept. A page whose top line does not fit its room, or that has
// none, is rewritten whole instead (see file_rewrite.h). Either way the
// page gets its times and read-only attribute then (the message loop leaves
// them to this pass).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/index_page.h"
#include "core/engine/index_threads.h"
#include "core/engine/output_format.h"
#include "core/engine/run_context.h"

namespace parlune {

// Whether a run's message pages get navigation lines: HTML pages beside an
// index page.
bool NavigatesMessages(const RunContext& ctx);
bool NavigatesMessages(const OptionSet& options, const OutputFormat& format);

// The room at the top of a page, after its head: sized for the usual line
// (seven links, file names of some 70 characters).
inline constexpr std::size_t kTopNavigationRoom = 1152;

// Adds the empty room to a page as rendered. An empty room is a comment:
// the page is whole and shows the same with it.
void ReserveNavigationRoom(std::string& page);

// Where the empty room of a page begins; -1 when it has none.
std::int64_t NavigationRoomAt(std::string_view page);

// The room of `size` bytes filled with `text` (which then ends it), or
// nothing when the text does not fit.
std::optional<std::string> FilledRoom(std::string_view text, std::size_t size);

// The neighbours of one page, as positions in the index entries.
struct PageNeighbours {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t earlier = kNone, later = kNone;                  // by date
  std::size_t previousInThread = kNone, nextInThread = kNone;  // in thread order
  std::size_t answers = kNone;                                 // the message it replies to
  std::vector<std::size_t> replies;                            // by date
};

// Every entry's neighbours, in the orders of the two index pages.
std::vector<PageNeighbours> NeighboursOf(const std::vector<IndexEntry>& entries);
std::vector<PageNeighbours> NeighboursOf(std::size_t count, const IndexOrders& orders);

// The navigation line of a page with these neighbours (one line of HTML,
// ending in CR LF).
std::string NavigationLine(const std::vector<IndexEntry>& entries, const PageNeighbours& neighbours,
                           const IndexPageNames& names);

// Adds the lines, and the links to the replies kept in ctx.box.replies, to every
// page of ctx.box.indexEntries and notes each page's size there. A page
// that cannot be changed keeps what it had, whole.
void AddNavigation(RunContext& ctx, const IndexPageNames& names, const IndexOrders& orders);

// Gives the pages of a mailbox that ended before its navigation lines (the
// run cancelled, a failure) the times and attribute the lines would have
// brought, by their paths.
void FinishPagesWithoutNavigation(RunContext& ctx);

}  // namespace parlune
