// Navigation lines on the message pages of a mailbox written beside its
// index pages: at the top and at the bottom of each page, relative links to
// both index pages, the messages before and after it by date and in its
// thread, the message it answers and its replies. Pages are written while
// the mailbox is read, before their later neighbours are known, so this
// stage adds the lines once the mailbox is done, rewriting each page whole
// (see file_rewrite.h) with its times and read-only attribute kept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/engine/index_page.h"
#include "core/engine/run_context.h"

namespace parlune {

// Whether a run's message pages get navigation lines: HTML pages beside an
// index page.
bool NavigatesMessages(const RunContext& ctx);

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

// The navigation line of a page with these neighbours (one line of HTML,
// ending in CR LF).
std::string NavigationLine(const std::vector<IndexEntry>& entries, const PageNeighbours& neighbours,
                           const IndexPageNames& names);

// Adds the lines to every page of ctx.box.indexEntries and notes each
// page's new size there. A page that cannot be rewritten keeps what it had.
void AddNavigation(RunContext& ctx, const IndexPageNames& names);

}  // namespace parlune
