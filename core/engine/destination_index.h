// index.htm in the destination: one list of the mailboxes whose index pages
// stand there, with their counts, date spans and links. Several runs may
// share a destination, so the page carries its rows a second time in a
// comment block of percent-encoded fields; a run reads them back from there
// (never from the page's markup), checks every field, adds or replaces its
// own mailboxes' rows and writes the page again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/index_page.h"
#include "core/engine/run_context.h"

namespace parlune {

// ArchiveRow (run_context.h) is one mailbox's row.

// The rows as the comment block that stands in the page.
std::string ArchiveBlock(const std::vector<ArchiveRow>& rows);
// The rows of the first block in `page` whose every field passes the checks
// (a relative page name ending in ".htm" without ".." or control
// characters, a count of digits, dates of the ISO form); other rows are
// dropped. Nothing when the page holds no block.
std::vector<ArchiveRow> ReadArchiveBlock(std::string_view page);
// Whether `page` holds a block: a page without one is not this program's.
bool HoldsArchiveBlock(std::string_view page);

// `rows` with each of `added` in place of a row for the same page, or after them.
std::vector<ArchiveRow> MergedRows(std::vector<ArchiveRow> rows,
                                   const std::vector<ArchiveRow>& added);

// The whole page: a table of the rows by mailbox name, then the block.
std::string RenderDestinationIndex(const std::vector<ArchiveRow>& rows,
                                   const std::string& writtenAt);

// Notes the mailbox whose pages were just written (from ctx.box.indexEntries,
// in date order `byDate`).
void NoteArchiveRow(RunContext& ctx, const std::string& mailboxName, const IndexPageNames& names,
                    const std::vector<std::size_t>& byDate);

// Writes index.htm with the rows noted in this run and those it held. A
// file of that name that is not this program's page is left alone (with a
// status line); a failure leaves the old page and says so.
void WriteDestinationIndex(RunContext& ctx);

}  // namespace parlune
